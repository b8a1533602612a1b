// The head-up line and bar of a replay come from what it recorded: the
// match's rounds and results, who played, where playback stands.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReplayExport.h"
#include "ReplayPlayer.h"
#include "ReplaySlice.h"
#include "ReplayView.h"
#include "ReplayWriter.h"
#include "Simulation.h"
#include "Storage.h"
#include "TempDir.h"
#include "WorkingDirectory.h"

namespace {

std::string pictureName(int k) {
    char name[16];
    // k = 1 gives "000001.png", the names the export writes in order.
    std::snprintf(name, sizeof name, "%06d.png", k);
    return name;
}

// A match to two wins that slot 1 takes in two short rounds, each result
// shown for two held steps.
std::string shortMatch() {
    ReplayHeader header;
    header.gameVersion = "test";
    header.matchWins = 2;
    header.slots[0].controller = SlotController::kKeyboard;
    header.slots[1].controller = SlotController::kComputer;
    ReplayWriter writer(header);
    World world;
    // Each round records 3 plain steps and then 2 held steps after its result, 5 in all, so round
    // 1 is steps 1 to 5 and round 2 is steps 6 to 10.
    for (int round = 1; round <= 2; ++round) {
        world.startRound(static_cast<uint32_t>(round));
        world.seatPerson(0);
        world.seatPerson(1);
        writer.startRound(RoundStart::kSeed, static_cast<uint32_t>(round), "", viewOf(world));
        for (int i = 0; i < 3; ++i) {
            world.step(StepInputs(), 16);
            writer.step(16, AppliedInputs(), false, viewOf(world));
        }
        // Slot 1 has as many wins as the round number, so it ends with 2, the match's target.
        const int wins[kPlayerSlots] = {0, round, 0, 0};
        writer.roundResult(1, round, wins);
        if (round == 2) {
            // The match result is written only after the second round's result, before that
            // round's held steps.
            writer.matchResult(1);
        }
        for (int i = 0; i < 2; ++i) {
            writer.step(16, AppliedInputs(), true, viewOf(world));
        }
    }
    writer.finish(viewOf(world));
    std::string bytes;
    writer.takeBytes(bytes);
    return bytes;
}

TEST(ReplayView, HeadUpBarFollowsTheRecordedMatch) {
    ReplayPlayer player;
    ASSERT_EQ(player.open(shortMatch()), ReplayPlayer::Open::kOk) << player.refusal();
    const std::unique_ptr<Presentation> none = noPresentation();
    ReplayView view(player, *none);
    struct Expect {
        int steps;  // played so far
        const char* info;
        bool held;
    };
    // Step 4 is round 1's first held step, step 6 begins round 2, and step 9 is round 2's first
    // held step; slot 1 is shown as "Spieler 2".
    const Expect expected[] = {
        {1, "Runde 1", false},
        {3, "Runde 1", false},
        {4, "Runde 1 an Spieler 2", true},
        {6, "Runde 2", false},
        {9, "Match an Spieler 2!", true},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.steps);
        // The view follows each step by 16 ms, so it tracks the player's position.
        while (player.steps() < static_cast<uint64_t>(e.steps)) {
            ASSERT_EQ(player.step(), ReplayPlayer::Step::kStepped);
            view.follow(16, false);
        }
        EXPECT_FALSE(player.mismatched());
        EXPECT_EQ(player.held(), e.held);
        // With true as the second argument the info ends in "  PAUSE", and "2x" shows at the
        // line's end.
        const HudView hud = view.hud("2x", true);
        EXPECT_EQ(hud.status.info, std::string(e.info) + "  PAUSE");
        EXPECT_TRUE(hud.status.showWins);
        EXPECT_TRUE(hud.status.chips[0].person) << "the keyboard's slot";
        EXPECT_FALSE(hud.status.chips[1].person) << "the computer's slot";
        EXPECT_EQ(hud.line.find("P1 P2 "), 0u) << hud.line;
        // Ten steps of 16 ms total 160 ms, which the clock shows as 0:00 both now and in total.
        EXPECT_NE(hud.line.find("| REPLAY 0:00 / 0:00 | 2x"), std::string::npos) << hud.line;
    }
    EXPECT_EQ(view.hud().status.chips[1].wins, 2);
    EXPECT_NE(view.hud().line.find(" - Match an Spieler 2!"), std::string::npos);

    // Watched from an English menu, the same in English.
    const ReplayView english(player, *none, Language::kEnglish);
    const HudView hud = english.hud("", true);
    EXPECT_NE(hud.line.find(" - Match to player 2!"), std::string::npos) << hud.line;
    // The English info ends in "PAUSED" where the German one ends in "PAUSE".
    EXPECT_EQ(hud.status.info, "Match to player 2!  PAUSED");
}

// Scripts are named on the line as the roster and the slot records say,
// long names cut short on a character's boundary.
TEST(ReplayView, HeadUpLineNamesTheScriptsPlaying) {
    ReplayHeader header;
    header.slots[0].controller = SlotController::kKeyboard;
    header.slots[1] = ReplaySlot{SlotController::kScript, "ai_slot1.lua"};
    // This name has fifteen letters and then a two-byte character, so a cut after fifteen bytes
    // ends before that character and does not split it.
    header.slots[2] = ReplaySlot{SlotController::kScript, "abcdefghijklmno\xc3\xa9x.lua"};
    ReplayWriter writer(header);
    World world;
    world.startRound(5);
    for (int slot = 0; slot < 3; ++slot) {
        world.seatPerson(slot);
    }
    writer.startRound(RoundStart::kSeed, 5, "", viewOf(world));
    for (int i = 0; i < 2; ++i) {
        // Before the second step slot 1 goes to the computer, so its script name is gone from the
        // line after that step.
        if (i == 1) {
            writer.slotChanged(1, SlotAction::kSpawn, SlotController::kComputer);
            world.handOver(1, playerAtSpawn(1), true);
        }
        world.step(StepInputs(), 16);
        writer.step(16, AppliedInputs(), false, viewOf(world));
    }
    writer.finish(viewOf(world));
    std::string bytes;
    writer.takeBytes(bytes);

    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk) << player.refusal();
    ASSERT_EQ(player.step(), ReplayPlayer::Step::kStepped);
    // After the first step both scripts show, the long name cut to its first fifteen letters.
    EXPECT_EQ(composeReplayHudLine(player).find("P1 P2(ai_slot1.lua) P3(abcdefghijklmno)  | "), 0u)
        << composeReplayHudLine(player);
    ASSERT_EQ(player.step(), ReplayPlayer::Step::kStepped);
    // Once slot 1 is handed over, P2 shows without a name while P3 is still named.
    EXPECT_EQ(composeReplayHudLine(player).find("P1 P2 P3("), 0u) << composeReplayHudLine(player);
}

// Two rounds of computer players, 2 s each, in 16 ms steps.
std::string twoRounds() {
    ReplayWriter writer{ReplayHeader()};
    Simulation sim;
    for (uint32_t seed : {7u, 8u}) {
        sim.startRound(seed);
        writer.startRound(RoundStart::kSeed, seed, "", viewOf(sim.mWorld));
        // 125 steps of 16 ms make 2000 ms per round, so the second round begins at 2000 ms and the
        // replay ends at 4000 ms.
        for (int i = 0; i < 125; ++i) {
            writer.step(16, sim.play(16).applied, false, viewOf(sim.mWorld));
        }
    }
    writer.finish(viewOf(sim.mWorld));
    std::string bytes;
    writer.takeBytes(bytes);
    return bytes;
}

std::vector<std::string> exportedPictures(const std::string& dir, const std::string& bytes) {
    const std::string path = dir + "/in.zreplay";
    // The bytes are written to a file because the export job reads the replay from a path.
    std::ofstream(path, std::ios::binary) << bytes;
    const ReplayExportJob job{path, dir + "/frames", 10};
    EXPECT_EQ(exportReplayFrames(job, Storage()), 0);
    std::vector<std::string> pictures;
    // Pictures are read from 000001.png upward until the first number that is missing.
    for (int k = 1; std::filesystem::exists(job.dir + "/" + pictureName(k)); ++k) {
        std::ifstream in(job.dir + "/" + pictureName(k), std::ios::binary);
        pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The frames directory is removed, so the second export does not find the first one's
    // pictures.
    std::filesystem::remove_all(job.dir);
    return pictures;
}

// A slice from where the second round begins to the end: its pictures are
// the original's, byte for byte, head-up line and bar included.
TEST(ReplaySliceExport, ThePicturesOfASliceAreTheOriginalsOverItsSpan) {
    const WorkingDirectory build(ZINDREL_BUILD_DIR);
    ASSERT_TRUE(build.ok());
    const TempDir dir("zindrel_slice");
    const std::string bytes = twoRounds();
    ReplayPlayer original;
    ASSERT_EQ(original.open(bytes), ReplayPlayer::Open::kOk);
    // The slice runs from 2000 ms, where round two begins, to the end at 4000 ms.
    const ReplaySlice slice = sliceReplay(original, 2000, 4000);
    ASSERT_TRUE(slice.ok) << slice.message;

    const std::vector<std::string> whole = exportedPictures(dir.path(), bytes);
    const std::vector<std::string> part = exportedPictures(dir.path(), slice.bytes);
    // 40 pictures over 4000 ms is one every 100 ms, so the 2000 ms slice gives 20.
    ASSERT_EQ(whole.size(), 40u);
    ASSERT_EQ(part.size(), 20u);
    for (size_t i = 0; i < part.size(); ++i) {
        // The slice starts 2000 ms in, so its picture i matches the whole replay's picture 20 + i.
        EXPECT_TRUE(part[i] == whole[20 + i]) << "picture " << i + 1 << " of the slice";
    }
}

TEST(ReplayView, ClockShowsMinutesAndSeconds) {
    EXPECT_EQ(replayClock(0), "0:00");
    // Seconds are cut off, not rounded, so 59999 ms shows 0:59, and minutes go past 59 without an
    // hours field.
    EXPECT_EQ(replayClock(59999), "0:59");
    EXPECT_EQ(replayClock(61000), "1:01");
    EXPECT_EQ(replayClock(3600000), "60:00");
}

}  // namespace
