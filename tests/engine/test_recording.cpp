// Recording in the engine: whatever the game does to its world (rounds by
// seed, R, loaded boards and games, pads and clients taking and leaving
// slots, a match holding its results), the replay plays back to the same
// world, step for step as its hashes check.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RenderFixture.h"
#include "ReplayPlayer.h"
#include "WholeFile.h"
#include "ZindrelEngine.h"

namespace {

const char* const kReplayFile = "game.zreplay";

void steps(ZindrelEngine& engine, int count) {
    for (int i = 0; i < count; ++i) {
        // Frames of uneven length, as the window's clock gives them.
        engine.simulateStep(16 + (i % 5 == 0 ? 1 : 0) + (i % 97 == 0 ? 40 : 0));
    }
}

// Plays the file to its end and holds the last world against the engine's.
void expectReplayEndsAt(const ZindrelEngine& engine, int rounds) {
    const ReplayVerdict verdict = verifyReplayFile(kReplayFile);
    EXPECT_EQ(verdict.exitCode, 0) << verdict.message;
    EXPECT_NE(verdict.message.find(", " + std::to_string(rounds) + " rounds"), std::string::npos)
        << verdict.message;
    std::string bytes;
    ASSERT_TRUE(readWholeFile(kReplayFile, bytes));
    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk);
    player.seekToStep(player.totalSteps());
    EXPECT_EQ(worldHash(viewOf(player.world())), worldHash(viewOf(engine.world())));
}

class Recording : public ::testing::TestWithParam<NetMode> {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.ok());
        mEngine.session().setMode(GetParam());
        mEngine.session().setAiFillEmptySlots(true);
    }

    WorkingDirectory mDir = WorkingDirectory::scratch();
    ZindrelEngine mEngine;
};

TEST_P(Recording, EveryKindOfRoundAndSlotChangePlaysBack) {
    ASSERT_TRUE(mEngine.startRecording(kReplayFile, "test"));
    mEngine.resetGame(4242);
    steps(mEngine, 400);
    mEngine.handleKeyDown(SDLK_F4);  // save the game
    mEngine.handleKeyDown(SDLK_F2);  // and the board
    steps(mEngine, 300);
    mEngine.seatPerson(2);
    steps(mEngine, 200);
    mEngine.emptySlot(2);
    steps(mEngine, 100);
    mEngine.handleKeyDown(SDLK_F10);
    steps(mEngine, 300);
    mEngine.handleKeyDown(SDLK_F9);
    steps(mEngine, 300);
    mEngine.handleKeyDown(SDLK_r);
    steps(mEngine, 700);
    mEngine.close();
    expectReplayEndsAt(mEngine, 4);
}

TEST_P(Recording, AMatchWithItsHeldResultsPlaysBack) {
    mEngine.rounds().startMatch(2);
    // Steps run far faster than the clock: its seconds would deal one board
    // to every round, and a board that ends in a draw would never end the match.
    mEngine.rounds().fixSeeds(100);
    mEngine.world().mSuddenDeath.setStartMs(3000);
    ASSERT_TRUE(mEngine.startRecording(kReplayFile, "test"));
    mEngine.resetGame(99);
    for (int i = 0; i < 40000 && mEngine.rounds().match().phase() != Match::Phase::kMatchOver;
         ++i) {
        mEngine.simulateStep(16);
    }
    ASSERT_EQ(mEngine.rounds().match().phase(), Match::Phase::kMatchOver);
    steps(mEngine, 100);
    mEngine.close();
    expectReplayEndsAt(mEngine, mEngine.rounds().match().round());

    std::string bytes;
    ASSERT_TRUE(readWholeFile(kReplayFile, bytes));
    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk);
    EXPECT_EQ(player.header().matchWins, 2);
    player.seekToStep(player.totalSteps());
    EXPECT_EQ(player.matchWinner(), mEngine.rounds().match().roundWinner());
    EXPECT_EQ(player.wins(player.matchWinner()), 2);
}

// Slot 1 runs its own script; slot 3's own is broken, so it runs the shared
// one like slot 2. The roster and every take-over name the file, and the
// replay plays the same once no script is left to run.
TEST_P(Recording, ScriptsAreNamedByTheirFilesAndNotRunOnPlayback) {
    const std::string walker =
        "function compute_input(s)\n"
        "  return {right = true, bomb = s.players[s.self + 1].active_bombs == 0}\n"
        "end\n";
    std::filesystem::create_directory("data");
    ASSERT_TRUE(writeFileReplacing("data/ai.lua", walker));
    ASSERT_TRUE(writeFileReplacing("data/ai_slot1.lua", walker));
    ASSERT_TRUE(writeFileReplacing("data/ai_slot3.lua", "function compute_input("));
    ASSERT_TRUE(mEngine.startRecording(kReplayFile, "test"));
    mEngine.resetGame(4242);
    steps(mEngine, 200);
    mEngine.handleKeyDown(SDLK_r);
    steps(mEngine, 200);
    mEngine.close();
    std::filesystem::remove_all("data");
    expectReplayEndsAt(mEngine, 2);

    std::string bytes;
    ASSERT_TRUE(readWholeFile(kReplayFile, bytes));
    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk);
    EXPECT_EQ(player.header().slots[0].controller, SlotController::kKeyboard);
    const char* const names[] = {"", "ai_slot1.lua", "ai.lua", "ai.lua"};
    for (const uint64_t step : {uint64_t{0}, uint64_t{1}, player.totalSteps()}) {
        player.seekToStep(step);
        for (int slot = 1; slot < kPlayerSlots; ++slot) {
            SCOPED_TRACE("slot " + std::to_string(slot) + " at step " + std::to_string(step));
            EXPECT_EQ(player.slot(slot).controller, SlotController::kScript);
            EXPECT_EQ(player.slot(slot).script, names[slot]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LocalAndServer, Recording,
                         ::testing::Values(NET_MODE_LOCAL, NET_MODE_SERVER));

TEST(RecordingOff, TheGameWithoutRecordingWritesNothing) {
    const auto dir = WorkingDirectory::scratch();
    ASSERT_TRUE(dir.ok());
    ZindrelEngine engine;
    engine.session().setAiFillEmptySlots(true);
    engine.resetGame(7);
    steps(engine, 100);
    engine.close();
    EXPECT_FALSE(std::filesystem::exists(kReplayFile));
    EXPECT_FALSE(engine.recorder().recording());
}

}  // namespace
