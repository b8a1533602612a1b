/*
 * Records games with the simulator through a ReplayWriter while keeping the world's hash after
 * every step, then plays the bytes back through ReplayPlayer, ReplayControl, ReplayPictures,
 * sliceReplay and verifyReplay and holds each world against those hashes. RecordedGame is the
 * shared recorder: a round begins with startRound, loadGame or loadBoard, step or steps advance
 * it, and finish must come last to get the bytes. Damage tests copy a good file, change or cut one
 * byte and check the verdict's exit code, message and last good step. They find that byte with
 * recordOffset and hashMarks, which read the header and then walk the records with ReplayReader.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameSave.h"
#include "Match.h"
#include "ReplayControl.h"
#include "ReplayPictures.h"
#include "ReplayPlayer.h"
#include "ReplayReader.h"
#include "ReplaySlice.h"
#include "ReplayWriter.h"
#include "Simulation.h"

namespace {

// The view refers to the simulator's own map and sudden-death state by pointer, so it must not
// outlive the simulation. The writer's input and every hash on both sides go through this one
// function, so recording and playback hash the same fields.
ReplayWorldView viewOf(const Simulation& sim) {
    return ReplayWorldView{&sim.mWorld.mMap, sim.mWorld.mPlayers, sim.mWorld.mPrevBombFlag,
                           sim.mWorld.mSlotIsAi, &sim.mWorld.mSuddenDeath};
}

// A game played by the simulator's computer players while a writer records
// it, with the world's hash after every step to hold the playback against.
class RecordedGame {
public:
    // With the defaults the arena never closes and no match count goes into the header.
    // formatVersion lets a test write an older format, down to 1.
    explicit RecordedGame(int suddenDeathMs = 0, int matchWins = 0,
                          int formatVersion = kReplayFormatVersion) {
        ReplayHeader header;
        header.formatVersion = formatVersion;
        header.gameVersion = "test";
        header.suddenDeathMs = suddenDeathMs;
        header.matchWins = matchWins;
        mWriter = std::make_unique<ReplayWriter>(header);
        // The simulator gets the same sudden-death start as the header, so the world recorded here
        // closes in at the time the player will replay.
        mSim.mWorld.mSuddenDeath.setStartMs(suddenDeathMs);
    }

    // The simulator rolls the round before the writer is told, so the seed round start carries the
    // fresh world; the hash of that world is kept apart from the per-step hashes.
    void startRound(uint32_t seed) {
        mSim.startRound(seed);
        mWriter->startRound(RoundStart::kSeed, seed, std::string(), viewOf(mSim));
        mStartHashes.push_back(worldHash(viewOf(mSim)));
    }

    // A loaded game, as F10 puts it in place.
    void loadGame(const std::string& text) {
        // ASSERT_TRUE returns from this void method on a failed parse, so nothing is written for a
        // save that does not read.
        SavedGame saved;
        ASSERT_TRUE(parseGameSave(text, saved));
        std::memcpy(mSim.mWorld.mMap.mGrid, saved.grid, sizeof saved.grid);
        mSim.mWorld.mMap.mBombs = saved.bombs;
        mSim.mWorld.mMap.mExplosions = saved.explosions;
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            mSim.mWorld.mPlayers[slot] = saved.players[slot];
            mSim.mWorld.mSlotIsAi[slot] = saved.slotIsAi[slot];
            // The previous bomb flag is part of the view the writer records, so it is cleared in
            // every slot rather than carried over from the game before.
            mSim.mWorld.mPrevBombFlag[slot] = false;
        }
        mSim.mWorld.mSuddenDeath.resetRound();
        mWriter->startRound(RoundStart::kGame, 0, text, viewOf(mSim));
    }

    // A loaded board, as F9 puts it in place: a fresh round on it.
    void loadBoard(const std::string& text) {
        // Only the map comes from the text: every slot is reset to a default Player that is not
        // AI, and only slot 0 is placed at its spawn before the board round start is written.
        ASSERT_TRUE(mSim.mWorld.mMap.deserialize(text));
        mSim.mWorld.mSuddenDeath.resetRound();
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            mSim.mWorld.mPlayers[slot] = Player();
            mSim.mWorld.mSlotIsAi[slot] = false;
            mSim.mWorld.mPrevBombFlag[slot] = false;
        }
        resetAtSpawn(mSim.mWorld.mPlayers[0], 0);
        mWriter->startRound(RoundStart::kBoard, 0, text, viewOf(mSim));
    }

    // held means the world stands still: the writer gets an empty set of inputs with the held flag
    // and the simulator is not played. Either way one hash is pushed, so mHashes[i] is the world
    // after step i + 1.
    void step(int dtMs, bool held = false) {
        if (held) {
            mWriter->step(dtMs, AppliedInputs(), true, viewOf(mSim));
        } else {
            mWriter->stepped(dtMs, mSim.play(dtMs), mSim.mAi, viewOf(mSim));
        }
        mHashes.push_back(worldHash(viewOf(mSim)));
    }

    // dtOf gets the index of the step within this call, counting from 0, and gives its length in
    // ms.
    void steps(
        int count, const std::function<int(int)>& dtOf = [](int) { return 16; }) {
        for (int i = 0; i < count; ++i) {
            step(dtOf(i));
        }
    }

    // Writes the closing record with the final world and hands over the bytes; the writer is not
    // stepped after this.
    std::string finish() {
        mWriter->finish(viewOf(mSim));
        std::string bytes;
        mWriter->takeBytes(bytes);
        return bytes;
    }

    // Public so tests can reach into the world, the AI and the writer directly.
    Simulation mSim;
    std::unique_ptr<ReplayWriter> mWriter;
    // One entry per step over all rounds, including held steps, in the order played.
    std::vector<uint64_t> mHashes;  // after each step
    std::vector<uint64_t> mStartHashes;
};

// Plays the whole file and holds every step's world against the recording.
void expectPlaysBack(const std::string& bytes, const std::vector<uint64_t>& hashes, int rounds) {
    // totalSteps must equal the recorded count before any step is played, and after the last step
    // the player must report kEnd with no mismatch. verifyReplay's message must name the same step
    // count and the number of round starts given as rounds.
    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk) << player.refusal();
    EXPECT_EQ(player.totalSteps(), hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i) {
        ASSERT_EQ(player.step(), ReplayPlayer::Step::kStepped) << "step " << i;
        ASSERT_EQ(worldHash(viewOf(player.world())), hashes[i]) << "step " << i + 1;
    }
    EXPECT_EQ(player.step(), ReplayPlayer::Step::kEnd);
    EXPECT_FALSE(player.mismatched());
    const ReplayVerdict verdict = verifyReplay(bytes);
    EXPECT_EQ(verdict.exitCode, 0) << verdict.message;
    EXPECT_EQ(verdict.message, "replay ok: " + std::to_string(hashes.size()) + " steps, " +
                                   std::to_string(rounds) + " rounds");
}

// Two seed rounds of 1500 steps each; in the second, i = 0 gives 33 ms, i = 1 gives 17 ms and i =
// 2 gives 16 ms.
TEST(ReplayRoundTrip, SimulatorRoundsPlayBackStepForStep) {
    RecordedGame game;
    game.startRound(11);
    game.steps(1500);
    game.startRound(12);
    // Frames of uneven length, as the window's clock gives them.
    game.steps(1500, [](int i) { return i % 7 == 0 ? 33 : 16 + i % 2; });
    expectPlaysBack(game.finish(), game.mHashes, 2);
}

// Slots 1 and 3 are given the shipped Lua script; the player is given none, so the recording alone
// must carry what those slots did.
TEST(ReplayRoundTrip, ScriptedSlotsPlayBackWithoutTheScript) {
    RecordedGame game;
    for (int slot : {1, 3}) {
        game.mSim.mAi.setScriptCandidates(slot, {ZINDREL_SOURCE_DIR "/data/ai.lua"});
    }
    game.startRound(5);
    game.steps(2500);
    // Checks that slot 1 really ran the script, so the round trip is not passed by built-in
    // players alone.
    ASSERT_TRUE(game.mSim.mAi.usesLua(1));
    expectPlaysBack(game.finish(), game.mHashes, 1);
}

// Closing starts after 3000 ms; 2000 steps of 16 ms reach 32000 ms, so more than 100 cells must
// have closed for the playback to check.
TEST(ReplayRoundTrip, SuddenDeathClosesTheArenaAlike) {
    RecordedGame game(3000);
    game.startRound(21);
    game.steps(2000);
    ASSERT_GT(game.mSim.mWorld.mSuddenDeath.closedCount(), 100);
    expectPlaysBack(game.finish(), game.mHashes, 1);
}

TEST(ReplayRoundTrip, MatchWithHeldResultsAndNextRounds) {
    // The arena closing in makes sure every round ends.
    RecordedGame game(5000, 2);
    // The match is won at two round wins; the loop ends when the match is over or after 60000
    // steps.
    Match match;
    match.start(2);
    uint32_t seed = 40;
    game.startRound(seed);
    int rounds = 1;
    for (int i = 0; i < 60000 && match.phase() != Match::Phase::kMatchOver; ++i) {
        game.step(16, match.holdsWorld());
        // Read before update, which may move the match on to the next round.
        const int roundBefore = match.round();
        const bool next =
            match.update(game.mSim.mWorld.mPlayers, !game.mSim.mWorld.mMap.mExplosions.empty(), 16);
        if (next) {
            int wins[kPlayerSlots];
            for (int s = 0; s < kPlayerSlots; ++s) {
                wins[s] = match.wins(s);
            }
            game.mWriter->roundResult(match.roundWinner(), roundBefore, wins);
            game.startRound(++seed);
            ++rounds;
        }
    }
    // At least one round result must have been written, so the file holds more than one round
    // start.
    ASSERT_GE(rounds, 2);
    const std::string bytes = game.finish();
    expectPlaysBack(bytes, game.mHashes, rounds);

    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk);
    player.seekToStep(game.mHashes.size());
    // After the last step the player's match round is one less than the number of round starts
    // counted here.
    EXPECT_EQ(player.matchRound(), rounds - 1);
}

// Three rounds: the seed round, a loaded game and a loaded board. Both texts are taken at step 700
// but put in place 300 steps later, so each load really changes the world; 2400 steps in all.
TEST(ReplayRoundTrip, LoadedGameAndBoardStartRoundsOfTheirOwn) {
    RecordedGame game;
    game.startRound(3);
    game.steps(700);
    const std::string saved = composeGameSave(game.mSim.mWorld.mMap, game.mSim.mWorld.mPlayers,
                                              game.mSim.mWorld.mSlotIsAi);
    const std::string board = game.mSim.mWorld.mMap.serialize();
    game.steps(300);
    game.loadGame(saved);
    game.steps(700);
    game.loadBoard(board);
    game.steps(700);
    expectPlaysBack(game.finish(), game.mHashes, 3);
}

// Sudden death at 20 s falls inside both rounds of 48 s each, so keyframes are taken while cells
// close.
TEST(ReplaySeek, AnyKeyframeGivesTheWorldOfPlayingFromTheStart) {
    RecordedGame game(20000);
    game.startRound(77);
    game.steps(3000);
    game.startRound(78);
    game.steps(3000, [](int i) { return 16 + i % 3; });
    const std::string bytes = game.finish();

    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk);
    ASSERT_GE(player.keyframeCount(), 8u);
    // Backwards from the end, so every seek goes through a keyframe.
    for (size_t k = player.keyframeCount(); k-- > 0;) {
        // Each keyframe is checked at itself, one step after it and 250 steps after it; hashes are
        // indexed target - 1 because mHashes[0] is the world after step 1.
        for (uint64_t past : {0, 1, 250}) {
            const uint64_t target = player.keyframeStep(k) + past;
            player.seekToStep(target);
            ASSERT_EQ(player.steps(), target);
            EXPECT_EQ(worldHash(viewOf(player.world())), game.mHashes[target - 1])
                << "keyframe " << k << " + " << past;
        }
    }
    // By time, forward and back; playing on from there still checks out.
    player.seekToTime(25000);
    // A seek by time lands on a step at or past that time, so the hash is looked up by the step
    // count it landed on.
    EXPECT_GE(player.timeMs(), 25000u);
    EXPECT_EQ(worldHash(viewOf(player.world())), game.mHashes[player.steps() - 1]);
    // Seeking back to 3 s and playing on to the end must still match every recorded hash.
    player.seekToTime(3000);
    EXPECT_EQ(worldHash(viewOf(player.world())), game.mHashes[player.steps() - 1]);
    while (player.step() == ReplayPlayer::Step::kStepped) {
    }
    EXPECT_FALSE(player.mismatched());
    EXPECT_EQ(player.steps(), game.mHashes.size());
}

// Each case restarts from home; six presses of slower hold the speed at its floor whatever it was,
// and two presses of faster bring it back to 1x before the case's own presses.
TEST(ReplayControl, SpeedPauseStepAndSeekFollowTheReplaysOwnClock) {
    RecordedGame game;
    game.startRound(64);
    game.steps(2000, [](int i) { return 16 + i % 2; });
    ReplayPlayer player;
    ASSERT_EQ(player.open(game.finish()), ReplayPlayer::Open::kOk);
    ReplayControl control(player);

    // A second of 16 ms frames at each speed, from the start.
    struct Case {
        // Negative counts press nothing: for -5 the loop runs while i < -3, so the speed stays at
        // its floor of 0.25.
        int presses;  // of Up (+) or Down (-) from 1x
        double speed;
    };
    // The speeds double per press from 1x and stop at 8x: three presses give 1 to 2 to 4 to 8,
    // nine presses still give 8.
    for (const Case& c :
         {Case{0, 1.0}, Case{3, 8.0}, Case{9, 8.0}, Case{-2, 0.25}, Case{-5, 0.25}}) {
        control.home();
        for (int i = 0; i < 6; ++i) {
            control.slower();
        }
        for (int i = 0; i < 2 + c.presses; ++i) {
            control.faster();
        }
        EXPECT_EQ(control.speed(), c.speed);
        for (int frame = 0; frame < 1000 / 16; ++frame) {
            control.advance(16);
        }
        // 1000 / 16 is 62 frames, 992 ms of window time; at 8x that is 7936 ms of replay time,
        // allowed to miss by one step.
        const double expected = 992 * c.speed;
        EXPECT_NEAR(static_cast<double>(player.timeMs()), expected, 17.0) << c.speed;
    }

    // Back to 1x from the start before pausing.
    control.home();
    for (int i = 0; i < 6; ++i) {
        control.slower();
    }
    control.faster();
    control.faster();
    control.togglePause();
    // While paused, window time plays nothing, but stepOnce still plays one step; once playback
    // runs again, stepOnce plays none.
    EXPECT_EQ(control.advance(500), 0);
    control.stepOnce();
    EXPECT_EQ(player.steps(), 1u);
    control.togglePause();
    control.stepOnce();
    EXPECT_EQ(player.steps(), 1u);

    // From 12 s a seek back lands in [7000, 7017), inside one step of 7 s, and counts as a jump.
    player.seekToTime(12000);
    control.seekBy(-ReplayControl::kSeekMs);
    EXPECT_TRUE(control.jumped());
    EXPECT_GE(player.timeMs(), 7000u);
    EXPECT_LT(player.timeMs(), 7017u);
    EXPECT_EQ(worldHash(viewOf(player.world())), game.mHashes[player.steps() - 1]);
    // A seek back past the start stops at step 0.
    control.seekBy(-60000);
    EXPECT_EQ(player.steps(), 0u);
}

// Every command from one place: paused at 12 s, 1x.
TEST(ReplayControl, CommandsOfKeysPadsAndMouseDoWhatTheirKeysDo) {
    // Each case gets a fresh control, pauses it and stands at 12 s at 1x. Pause lets it run,
    // faster and slower give 2x and 0.5x, back and forward land at 7 s and 17 s, step plays one 16
    // ms step, start goes to 0, and none and quit change nothing here.
    RecordedGame game;
    game.startRound(64);
    game.steps(2000);
    ReplayPlayer player;
    ASSERT_EQ(player.open(game.finish()), ReplayPlayer::Open::kOk);
    struct Case {
        ReplayCommand command;
        bool paused;
        double speed;
        uint64_t timeMs;  // where playback stands afterwards, to a step
    };
    const Case cases[] = {
        {ReplayCommand::kNone, true, 1.0, 12000},    {ReplayCommand::kQuit, true, 1.0, 12000},
        {ReplayCommand::kPause, false, 1.0, 12000},  {ReplayCommand::kFaster, true, 2.0, 12000},
        {ReplayCommand::kSlower, true, 0.5, 12000},  {ReplayCommand::kBack, true, 1.0, 7000},
        {ReplayCommand::kForward, true, 1.0, 17000}, {ReplayCommand::kStep, true, 1.0, 12016},
        {ReplayCommand::kStart, true, 1.0, 0},
    };
    // Positions are checked to within one 16 ms step of each case's time.
    for (const Case& c : cases) {
        ReplayControl control(player);
        control.togglePause();
        player.seekToTime(12000);
        control.apply(c.command);
        SCOPED_TRACE(static_cast<int>(c.command));
        EXPECT_EQ(control.paused(), c.paused);
        EXPECT_EQ(control.speed(), c.speed);
        EXPECT_GE(player.timeMs(), c.timeMs);
        EXPECT_LT(player.timeMs(), c.timeMs + 16);
    }
}

// 3000 steps of 16, 17 and 18 ms, but the timeline maps steps, not time: x = 480 of 960 gives step
// 1500.
TEST(ReplayControl, AClickOnTheTimelineGoesToTheStepDrawnThere) {
    RecordedGame game;
    game.startRound(64);
    game.steps(3000, [](int i) { return 16 + i % 3; });
    ReplayPlayer player;
    ASSERT_EQ(player.open(game.finish()), ReplayPlayer::Open::kOk);
    ReplayControl control(player);
    // The cases agree with rounding x * 3000 / 960 up for a click: x = 1 gives 3.125, so step 4.
    // Back the other way, 4 * 960 / 3000 = 1.28 gives x = 1.
    constexpr int kWidth = 960;
    struct Case {
        int x;
        uint64_t step;
    };
    // Clicks beside the timeline go to its ends; a click back comes back.
    for (const Case& c : {Case{480, 1500}, Case{959, 2997}, Case{1200, 3000}, Case{1, 4},
                          Case{-4, 0}, Case{720, 2250}, Case{96, 300}}) {
        // Clicks left of 0 or right of the width land on step 0 or the last step, and timelineX
        // gives the clamped x back.
        control.seekToTimeline(c.x, kWidth);
        EXPECT_TRUE(control.jumped());
        ASSERT_EQ(player.steps(), c.step) << c.x;
        EXPECT_EQ(control.timelineX(c.step, kWidth), std::clamp(c.x, 0, kWidth));
        if (c.step > 0) {
            EXPECT_EQ(worldHash(viewOf(player.world())), game.mHashes[c.step - 1]) << c.x;
        }
    }
    EXPECT_FALSE(player.mismatched());
}

// Export pictures come at their times whatever the steps' lengths: a step
// longer than a picture's time shows in several pictures.
TEST(ReplayPictures, EveryPictureOfTheRecordingWhateverTheStepLengths) {
    // Each recording is exported at 1, 30 and 60 pictures per second.
    struct Case {
        const char* name;
        int steps;
        std::function<int(int)> dtOf;
    };
    // The 100 ms steps are longer than a picture's time at 30 and 60 fps; the stall case has 30
    // such steps in a row.
    const Case cases[] = {
        {"16 ms", 300, [](int) { return 16; }},
        {"50 ms", 100, [](int) { return 50; }},
        {"100 ms", 50, [](int) { return 100; }},
        {"mixed", 160, [](int i) { return (i % 4 == 0)   ? 100
                                          : (i % 4 == 1) ? 16
                                                         : 33 + i % 3; }},
        {"a stall of 3 s", 160, [](int i) { return i >= 60 && i < 90 ? 100 : 16; }},
        {"one step", 1, [](int) { return 7; }},
    };
    for (const Case& c : cases) {
        RecordedGame game;
        game.startRound(3);
        game.steps(c.steps, c.dtOf);
        const std::string bytes = game.finish();
        for (int fps : {1, 30, 60}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(fps));
            ReplayPlayer player;
            ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk);
            ReplayPictures pictures(player, fps);
            uint64_t played = 0;
            // Sums the length of every step played for the pictures; a jump would skip steps and
            // break the sum, so none may happen.
            const auto onStep = [&played](int dtMs, bool jumped) {
                played += static_cast<uint64_t>(dtMs);
                EXPECT_FALSE(jumped);
            };
            // Only the last picture may stand at a time the recording never reaches, and only once
            // the player has finished.
            while (pictures.next(onStep)) {
                if (player.timeMs() < pictures.timeOf(pictures.count())) {
                    EXPECT_TRUE(player.finished()) << "only the last picture falls short";
                }
            }
            // One picture per started 1000 / fps ms: 300 steps of 16 ms are 4800 ms, giving 144
            // pictures at 30 fps; the single 7 ms step gives 1 picture at every rate.
            const uint64_t expected = (player.totalMs() * fps + 999) / 1000;
            EXPECT_EQ(pictures.count(), expected) << player.totalMs() << " ms";
            EXPECT_EQ(played, player.totalMs());
        }
    }
}

// One short recorded round to damage.
std::string shortReplay(int formatVersion = kReplayFormatVersion) {
    // 900 steps of 16 ms in one seed round, with no sudden death and no match.
    RecordedGame game(0, 0, formatVersion);
    game.startRound(9);
    game.steps(900);
    return game.finish();
}

// Offset of the first record with the tag after skipping `skip` of them.
size_t recordOffset(const std::string& bytes, ReplayTag tag, int skip) {
    // The header is read first to know where records start and which version the reader must
    // follow.
    ByteIn in(bytes.data(), bytes.size());
    ReplayHeader header;
    EXPECT_EQ(readReplayHeader(in, header), HeaderResult::kOk);
    ReplayReader reader(bytes, in.pos(), header.formatVersion);
    ReplayRecord r;
    while (reader.next(r) == ReplayReader::Status::kRecord) {
        // skip-- compares before it counts down, so skip 0 returns the first record with the tag.
        // When none is found, the test fails and 0 is returned.
        if (r.tag == tag && skip-- == 0) {
            return r.offset;
        }
    }
    ADD_FAILURE() << "no such record";
    return 0;
}

// A joined player's worlds: whole after a keyframe, then only the bytes that
// changed, read back bit for bit; what no writer makes is refused.
TEST(JoinedWorlds, ReadBackWholeOrChangedAndWhatNoWriterMakesIsRefused) {
    // Two seated persons in slots 0 and 2; the second world differs only in one life of slot 2 and
    // a quarter cell of x in slot 0.
    World first;
    first.startRound(3);
    first.seatPerson(0);
    first.seatPerson(2);
    World second = first;
    second.mPlayers[2].mLives -= 1;
    second.mPlayers[0].mX += 0.25f;
    // Hashes are compared on decoded worlds, the encoded strings only feed the records.
    const std::string a = encodeRecordedWorld(first);
    const std::string b = encodeRecordedWorld(second);
    std::string bytes;
    ByteOut out(bytes);
    // The first record is whole, against an empty base, so it reads back as starting a new round.
    writeWorldRecord(std::string(), a, true, out);
    const size_t changeAt = bytes.size();
    writeWorldRecord(a, b, false, out);
    // The change record must stay under 20 bytes, far smaller than a whole world.
    EXPECT_LT(bytes.size() - changeAt, 20u) << "a change costs its bytes, not the world";

    ByteIn in(bytes.data(), bytes.size());
    // Carries the last world read from one call to the next; the change record is applied to it.
    std::string base;
    bool newRound = false;
    World read;
    ASSERT_TRUE(readWorldRecord(in, base, newRound, read));
    EXPECT_TRUE(newRound);
    EXPECT_EQ(worldHash(viewOf(read)), worldHash(viewOf(first)));
    ASSERT_TRUE(readWorldRecord(in, base, newRound, read));
    EXPECT_FALSE(newRound);
    EXPECT_EQ(worldHash(viewOf(read)), worldHash(viewOf(second)));

    const std::string change = bytes.substr(changeAt);
    struct Case {
        const char* what;
        std::string record;
        std::string base;
    };
    // Each record is fed with its own base: a change without one, a change whose first byte is
    // replaced, a base too short for the change, a whole world cut after 200 bytes, and a whole
    // record that does not decode.
    const Case refused[] = {
        {"a change without a world before it", change, ""},
        {"flags no writer sets", "\x04" + change.substr(1), a},
        {"same bytes beyond the last world", change, a.substr(0, 10)},
        {"a world cut short", bytes.substr(0, 200), ""},
        {"a whole world that does not decode", std::string("\x01\x05", 2) + std::string(5, '\xff'),
         ""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        ByteIn damaged(c.record.data(), c.record.size());
        std::string keep = c.base;
        // On refusal the base must come back unchanged, so a reader can keep the last good world.
        EXPECT_FALSE(readWorldRecord(damaged, keep, newRound, read));
        EXPECT_EQ(keep, c.base) << "the last world stays";
    }
}

// Files of every version written so far play, and say they were played.
TEST(ReplayVersions, FilesOfEachVersionVerifyAsRecordingsPlayedHere) {
    // Files are written in every format from 1 up to the current one, and each must read as played
    // and verify with the same counts.
    for (int version = 1; version <= kReplayFormatVersion; ++version) {
        SCOPED_TRACE(version);
        const std::string bytes = shortReplay(version);
        ByteIn in(bytes.data(), bytes.size());
        ReplayHeader header;
        ASSERT_EQ(readReplayHeader(in, header), HeaderResult::kOk);
        EXPECT_EQ(header.formatVersion, version);
        EXPECT_EQ(header.kind, ReplayKind::kPlayed);
        EXPECT_EQ(verifyReplay(bytes).message, "replay ok: 900 steps, 1 rounds");
    }
}

// Files of format version 1 (records without blocks) play as they always did.
TEST(ReplayDamage, EveryDamagedFileOfVersionOneIsRefusedOrStoppedWithItsPlace) {
    // Version-1 files; the damage is placed at the 21st step record, the 4th hash record and the
    // 6th run record.
    const std::string good = shortReplay(1);
    ASSERT_EQ(verifyReplay(good).exitCode, 0);
    const size_t aStep = recordOffset(good, kTagStep, 20);
    const size_t aHash = recordOffset(good, kTagHash, 3);
    const size_t aRun = recordOffset(good, kTagRun, 5);

    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        int exitCode;
        const char* says;
    };
    // Exit code 2 marks a file refused at its header, 1 one that opens but fails later. A cut
    // inside the magic counts as not a replay, a cut later as ending early. The header cases write
    // into bytes by position, so they follow that format's layout.
    const Case cases[] = {
        {"cut in the magic", [](std::string& b) { b.resize(5); }, 2, "not a replay"},
        {"cut in the header", [](std::string& b) { b.resize(12); }, 1, "ends early"},
        {"cut after the header", [](std::string& b) { b.resize(40); }, 1, "ends early"},
        {"cut in the middle", [](std::string& b) { b.resize(b.size() / 2); }, 1, "ends early"},
        {"cut before the end mark", [](std::string& b) { b.resize(b.size() - 9); }, 1,
         "ends early"},
        {"a step a millisecond longer",
         [&](std::string& b) { b[aStep] = static_cast<char>(b[aStep] + 1); }, 1, "differs"},
        {"a flipped bit in a hash", [&](std::string& b) { b[aHash + 3] ^= 0x10; }, 1, "differs"},
        {"wrong magic", [](std::string& b) { b[0] = 'X'; }, 2, "not a replay"},
        {"newer version",
         [](std::string& b) { b[8] = static_cast<char>(kReplayFormatVersion + 1); }, 2, "is newer"},
        {"a wider board", [](std::string& b) { b[15] = 31; }, 2, "another world"},
        {"a step of 0 ms", [&](std::string& b) { b[aStep] = static_cast<char>(0x80); }, 1,
         "damaged"},
        {"a run of a billion steps",
         [&](std::string& b) { b.replace(aRun + 1, 1, std::string("\xff\xff\xff\xff\x03", 5)); }, 1,
         "damaged"},
        {"a record no writer makes", [&](std::string& b) { b[aHash] = 0x7f; }, 1, "damaged"},
        {"a text longer than the file",
         [&](std::string& b) { b.insert(aHash, std::string("\x07\x01\x00\x03\xff\xff\x7f", 7)); },
         1, "damaged"},
    };
    // Each case damages its own copy of the good file, and the verdict's message must contain the
    // expected phrase.
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        const ReplayVerdict verdict = verifyReplay(bytes);
        EXPECT_EQ(verdict.exitCode, c.exitCode) << c.name << ": " << verdict.message;
        EXPECT_NE(verdict.message.find(c.says), std::string::npos)
            << c.name << ": " << verdict.message;
    }
}

TEST(ReplayDamage, ACutFileOfVersionOnePlaysUpToTheCutAndSaysWhere) {
    const std::string good = shortReplay(1);
    // Cutting 4 bytes into the 9th hash record leaves a file that still opens; the player plays
    // every step it can read.
    const size_t cut = recordOffset(good, kTagHash, 8);
    ReplayPlayer player;
    ASSERT_EQ(player.open(good.substr(0, cut + 4)), ReplayPlayer::Open::kOk);
    uint64_t played = 0;
    while (player.step() == ReplayPlayer::Step::kStepped) {
        ++played;
    }
    EXPECT_EQ(played, player.totalSteps());
    EXPECT_GT(played, 400u);
    // The message names the byte where the file was cut, the file's length and the last step
    // played.
    EXPECT_EQ(player.endMessage(), "replay ends early: cut at byte " + std::to_string(cut) +
                                       " of " + std::to_string(cut + 4) + ", after step " +
                                       std::to_string(played));
}

TEST(ReplayDamage, ABoardTheWorldCannotHoldIsRefused) {
    RecordedGame game;
    game.startRound(9);
    game.steps(10);
    std::string board = game.mSim.mWorld.mMap.serialize();
    // The board text is written as a round start without going through the map, so only the
    // verdict catches it.
    board[5] = 'x';
    game.mWriter->startRound(RoundStart::kBoard, 0, board, viewOf(game.mSim));
    const ReplayVerdict verdict = verifyReplay(game.finish());
    EXPECT_EQ(verdict.exitCode, 2);
    EXPECT_NE(verdict.message.find("outside the world's limits"), std::string::npos)
        << verdict.message;
}

// Where each hash record ends, with the steps played up to it: a block ends
// after every hash, so a damaged byte costs the block after the last hash
// that ends at or before it.
struct HashMark {
    // Reader position just after the hash record.
    size_t end;
    uint64_t steps;
};
// A step record counts one step, a run record its count and any other record none; the total so
// far is kept at each hash.
std::vector<HashMark> hashMarks(const std::string& bytes) {
    ByteIn in(bytes.data(), bytes.size());
    ReplayHeader header;
    EXPECT_EQ(readReplayHeader(in, header), HeaderResult::kOk);
    ReplayReader reader(bytes, in.pos(), header.formatVersion);
    ReplayRecord r;
    std::vector<HashMark> marks;
    uint64_t steps = 0;
    while (reader.next(r) == ReplayReader::Status::kRecord) {
        steps += r.tag == kTagStep ? 1 : r.tag == kTagRun ? r.count : 0;
        if (r.tag == kTagHash) {
            marks.push_back(HashMark{reader.pos(), steps});
        }
    }
    return marks;
}

// Marks are in file order, so the last one ending at or before the damaged byte wins; with none,
// no step is good.
uint64_t lastGoodBefore(const std::vector<HashMark>& marks, size_t damagedAt) {
    uint64_t steps = 0;
    for (const HashMark& m : marks) {
        if (m.end <= damagedAt) {
            steps = m.steps;
        }
    }
    return steps;
}

// 30 s in blocks: keyframes after 10, 20 and 30 s (steps 625, 1250, 1875).
class DamagedBlocks : public ::testing::Test {
protected:
    // One recording of 1900 steps of 16 ms, made once for every test in the suite and freed in
    // TearDownTestSuite; tests damage copies, never sGood itself.
    static void SetUpTestSuite() {
        sGame = new RecordedGame();
        sGame->startRound(9);
        sGame->steps(1900);
        sGood = new std::string(sGame->finish());
    }
    static void TearDownTestSuite() {
        delete sGame;
        delete sGood;
    }
    static RecordedGame* sGame;
    static std::string* sGood;
};
// Static members of the fixture need these definitions outside the class.
RecordedGame* DamagedBlocks::sGame = nullptr;
std::string* DamagedBlocks::sGood = nullptr;

TEST_F(DamagedBlocks, ADamagedByteCostsItsBlockAndTheStretchToTheNextKeyframe) {
    // The keyframes at steps 625 and 1250 set where playback can pick up after damage.
    const std::string& good = *sGood;
    ASSERT_EQ(verifyReplay(good).exitCode, 0);
    const std::vector<HashMark> marks = hashMarks(good);
    const size_t keyframe = recordOffset(good, kTagKeyframe, 0);
    const size_t input = recordOffset(good, kTagInput, 40);
    const size_t hash = recordOffset(good, kTagHash, 14);
    // The end of the 5th hash record, where the next block's mark begins.
    const size_t blockAfterHash = marks[4].end;
    struct Case {
        const char* name;
        size_t at;  // the byte changed, or where the file is cut
        bool cut;
        const char* says;
        uint64_t playsOnFrom;  // 0: nothing after the fault
    };
    // Damage before the keyframe at step 625 plays on from it; damage in the first keyframe or in
    // the 15th hash plays on only from step 1250. Damage in the end mark and any cut leave nothing
    // after it.
    const Case cases[] = {
        {"a flip in a keyframe's saved game", keyframe + 40, false, "damaged", 1250},
        {"a flip in the inputs", input + 1, false, "damaged", 625},
        {"a flip in a block's length", blockAfterHash + 5, false, "damaged", 625},
        {"a flip in a block's mark", blockAfterHash, false, "damaged", 625},
        {"a flip in a hash", hash + 3, false, "damaged", 1250},
        {"a flip in the end mark", good.size() - 3, false, "damaged", 0},
        {"a cut inside a block", input + 1, true, "ends early", 0},
        {"a cut between blocks", blockAfterHash, true, "ends early", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        if (c.cut) {
            bytes.resize(c.at);
        } else {
            // XOR with 0x24 changes two bits of the byte.
            bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x24);
        }
        const ReplayVerdict verdict = verifyReplay(bytes);
        EXPECT_EQ(verdict.exitCode, 1) << verdict.message;
        EXPECT_NE(verdict.message.find(c.says), std::string::npos) << verdict.message;
        // The last good step must be the step count of the last hash ending at or before the
        // damaged byte.
        EXPECT_EQ(verdict.lastGoodStep, lastGoodBefore(marks, c.at)) << verdict.message;
        if (c.playsOnFrom > 0) {
            EXPECT_NE(verdict.message.find("plays on from step " + std::to_string(c.playsOnFrom)),
                      std::string::npos)
                << verdict.message;
        }
    }
}

TEST_F(DamagedBlocks, PlaybackGoesOverTheStretchAndMatchesTheGameAfterIt) {
    // A copy, so the shared good file stays intact for the other tests.
    std::string bytes = *sGood;
    const size_t input = recordOffset(bytes, kTagInput, 40);
    // A single low bit in the inputs of the 41st input record gives exactly one gap.
    bytes[input + 1] = static_cast<char>(bytes[input + 1] ^ 0x01);
    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk) << player.refusal();
    // The damaged stretch still counts in totalSteps, so the step count matches the recording.
    ASSERT_EQ(player.gapCount(), 1u);
    EXPECT_EQ(player.totalSteps(), sGame->mHashes.size());
    int skipped = 0;
    ReplayPlayer::Step step;
    // The whole stretch is passed in one call that returns kSkipped; afterwards every world must
    // match the recorded hash at the player's step count.
    while ((step = player.step()) != ReplayPlayer::Step::kEnd) {
        ASSERT_NE(step, ReplayPlayer::Step::kCut);
        skipped += step == ReplayPlayer::Step::kSkipped ? 1 : 0;
        if (player.steps() > 0) {
            ASSERT_EQ(worldHash(viewOf(player.world())), sGame->mHashes[player.steps() - 1])
                << "step " << player.steps();
        }
    }
    EXPECT_EQ(skipped, 1);
    EXPECT_FALSE(player.mismatched());
    // Seeking across the damage lands where playing does.
    player.seekToStep(300);
    // A seek from before the gap to after it lands on the same world as playing across it.
    player.seekToStep(700);
    EXPECT_EQ(player.steps(), 700u);
    EXPECT_EQ(worldHash(viewOf(player.world())), sGame->mHashes[699]);
}

TEST_F(DamagedBlocks, AnyFlippedByteAfterTheHeaderCostsNoMoreThanItsStretch) {
    // Every 89th byte after the header is inverted, each in its own copy, so many record kinds get
    // hit.
    const std::string& good = *sGood;
    const std::vector<HashMark> marks = hashMarks(good);
    ByteIn in(good.data(), good.size());
    ReplayHeader header;
    ASSERT_EQ(readReplayHeader(in, header), HeaderResult::kOk);
    // Each damaged copy must fail with code 1 and keep every step up to the last hash ending
    // before the byte.
    for (size_t at = in.pos(); at < good.size(); at += 89) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(~bytes[at]);
        const ReplayVerdict verdict = verifyReplay(bytes);
        ASSERT_EQ(verdict.exitCode, 1) << at << ": " << verdict.message;
        ASSERT_EQ(verdict.lastGoodStep, lastGoodBefore(marks, at)) << at << ": " << verdict.message;
    }
}

// A slice from the middle of a round with bombs lying and the arena closing
// in: it verifies, and plays step for step as the original over its span.
TEST(ReplaySlices, ASliceBeginsWithTheWholeWorldAndPlaysAsTheOriginal) {
    // The first round runs 700 steps of 16 ms, 11200 ms, so the slice from 5 s to 14 s crosses
    // into the second round.
    RecordedGame game(3000);
    game.startRound(44);
    game.steps(700);
    game.startRound(45);
    game.steps(700, [](int i) { return 16 + i % 3; });
    ReplayPlayer original;
    ASSERT_EQ(original.open(game.finish()), ReplayPlayer::Open::kOk);

    struct Case {
        uint64_t fromMs, toMs;
    };
    // The last case asks for more than the recording holds and must run to its end.
    for (const Case& c : {Case{5000, 14000}, Case{0, 800}, Case{9000, 999999}}) {
        SCOPED_TRACE(std::to_string(c.fromMs) + " to " + std::to_string(c.toMs));
        const ReplaySlice slice = sliceReplay(original, c.fromMs, c.toMs);
        ASSERT_TRUE(slice.ok) << slice.message;
        EXPECT_EQ(verifyReplay(slice.bytes).exitCode, 0) << verifyReplay(slice.bytes).message;
        ReplayPlayer player;
        ASSERT_EQ(player.open(slice.bytes), ReplayPlayer::Open::kOk) << player.refusal();
        // A slice starts at the first step at or past fromMs, less than 20 ms later since no step
        // here exceeds 18 ms.
        EXPECT_GE(player.firstTimeMs(), c.fromMs);
        EXPECT_LT(player.firstTimeMs(), c.fromMs + 20);
        EXPECT_GE(player.totalMs(), std::min<uint64_t>(c.toMs, original.totalMs()));
        // The slice's steps count from the original's start, so its hashes index the original's
        // list directly.
        while (player.step() == ReplayPlayer::Step::kStepped) {
            ASSERT_EQ(worldHash(viewOf(player.world())), game.mHashes[player.steps() - 1])
                << "step " << player.steps();
        }
        EXPECT_FALSE(player.mismatched());
    }
    // In the middle of the first round the arena is closing and bombs lie.
    original.seekToTime(5000);
    // Confirms the 5 s slice begins with cells closed and bombs lying, so the slice's opening
    // world really carries them.
    EXPECT_GT(original.world().mSuddenDeath.closedCount(), 0);
    EXPECT_FALSE(original.world().mMap.mBombs.empty());
    // A slice starting at the recording's end has nothing to hold and is refused.
    EXPECT_FALSE(sliceReplay(original, original.totalMs(), original.totalMs() + 1).ok);
}

TEST(ReplayVersions, AFileOfVersionOnePlaysAndSeeksAsBefore) {
    // Records without blocks and keyframes without slots, as writers made them.
    RecordedGame game(0, 0, 1);
    // 1500 steps of 16 ms make 24000 ms, enough for two keyframes in this format.
    game.startRound(31);
    game.steps(1500);
    const std::string old = game.finish();
    // No block mark appears anywhere in a version-1 file.
    EXPECT_EQ(old.find(std::string(kReplayBlockMark, 4)), std::string::npos);
    ReplayPlayer player;
    ASSERT_EQ(player.open(old), ReplayPlayer::Open::kOk);
    EXPECT_EQ(player.keyframeCount(), 2u);
    player.seekToStep(1400);
    EXPECT_EQ(worldHash(viewOf(player.world())), game.mHashes[1399]);
    EXPECT_EQ(verifyReplay(old).exitCode, 0);
}

}  // namespace
