// The server without a window: its loop alone (when a decided round gives
// way to a new board, how SIGINT and SIGTERM reach it), and an engine that
// starts no part of SDL and runs that loop.

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "HeadlessLoop.h"
#include "NetTestSupport.h"
#include "Player.h"
#include "WorldFixtures.h"
#include "ZindrelEngine.h"

namespace {

TEST(HeadlessLoop, NewRoundComesOnlyAfterARoundStaysDecided) {
    struct Case {
        std::string slots;
        bool decided;
    };
    const std::vector<Case> cases = {
        {"AAAA", false}, {"AAxx", false}, {"A---", false}, {"----", false},
        {"Axxx", true},  {"xA--", true},  {"xxxx", true},  {"x---", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots);
        HeadlessLoop loop;
        Player players[kPlayerSlots];
        SetSlots(players, c.slots);
        const int almost = HeadlessLoop::kNewRoundDelayMs - 1;
        EXPECT_FALSE(loop.newRoundDue(players, almost));
        EXPECT_EQ(loop.newRoundDue(players, 1), c.decided);
        // Due once, then the count starts over.
        EXPECT_FALSE(loop.newRoundDue(players, 1));
    }
}

TEST(HeadlessLoop, AnUndecidedStepStartsTheWaitAgain) {
    HeadlessLoop loop;
    Player players[kPlayerSlots];
    SetSlots(players, "Ax--");
    EXPECT_FALSE(loop.newRoundDue(players, HeadlessLoop::kNewRoundDelayMs - 1));
    // A client joins in the meantime: two playing again.
    SetSlots(players, "AxA-");
    EXPECT_FALSE(loop.newRoundDue(players, 1));
    SetSlots(players, "Axx-");
    EXPECT_FALSE(loop.newRoundDue(players, HeadlessLoop::kNewRoundDelayMs - 1));
    EXPECT_TRUE(loop.newRoundDue(players, 1));
}

TEST(HeadlessLoop, NewMatchComesAfterTheMatchResultStayedItsTime) {
    HeadlessLoop loop;
    EXPECT_FALSE(loop.newMatchDue(false, HeadlessLoop::kNewMatchDelayMs));
    EXPECT_FALSE(loop.newMatchDue(true, HeadlessLoop::kNewMatchDelayMs - 1));
    EXPECT_TRUE(loop.newMatchDue(true, 1));
    EXPECT_FALSE(loop.newMatchDue(true, 1));
}

TEST(HeadlessLoop, ALoneAntOutGetsAFreshBoardWhateverTheOtherWaitsDo) {
    struct Case {
        std::string slots;
        bool due;
    };
    // Two ants or more: the match decides those rounds itself.
    const std::vector<Case> cases = {
        {"x---", true}, {"--x-", true}, {"A---", false}, {"xx--", false}, {"----", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots);
        HeadlessLoop loop;
        Player players[kPlayerSlots];
        SetSlots(players, c.slots);
        // The match wait runs every step beside it without resetting its count.
        EXPECT_FALSE(loop.newMatchDue(false, HeadlessLoop::kNewRoundDelayMs - 1));
        EXPECT_FALSE(loop.loneAntOutDue(players, HeadlessLoop::kNewRoundDelayMs - 1));
        EXPECT_FALSE(loop.newMatchDue(false, 1));
        EXPECT_EQ(loop.loneAntOutDue(players, 1), c.due);
    }
}

volatile sig_atomic_t sEarlierHandlerCalls = 0;
void earlierHandler(int) {
    ++sEarlierHandlerCalls;
}

TEST(HeadlessLoop, StopSignalsAskToStopAndTheEarlierHandlersComeBack) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        struct sigaction earlier {};
        earlier.sa_handler = earlierHandler;
        sigemptyset(&earlier.sa_mask);
        struct sigaction saved {};
        ASSERT_EQ(sigaction(sig, &earlier, &saved), 0);
        sEarlierHandlerCalls = 0;
        {
            HeadlessLoop loop;
            EXPECT_FALSE(loop.stopRequested());
            ASSERT_EQ(raise(sig), 0);
            EXPECT_TRUE(loop.stopRequested());
            EXPECT_EQ(loop.stopSignal(), sig);
            EXPECT_EQ(sEarlierHandlerCalls, 0);
        }
        ASSERT_EQ(raise(sig), 0);
        EXPECT_EQ(sEarlierHandlerCalls, 1);
        // A loop made later starts without a stop request.
        EXPECT_FALSE(HeadlessLoop().stopRequested());
        sigaction(sig, &saved, nullptr);
    }
}

TEST(HeadlessEngine, StartsNoSdlPlaysSlotZeroByComputerAndDealsANewBoardItself) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "an earlier test left SDL running";
    nettest::LogCapture log;
    ZindrelEngine engine;
    engine.mNetMode = NET_MODE_SERVER;
    engine.mNetPort = 0;  // any free port
    engine.mAiFillEmptySlots = true;
    engine.setHeadless();
    engine.init(GlobalScreenWidth, GlobalScreenHeight, nullptr);

    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(GlobalGameWindow, nullptr);
    EXPECT_EQ(GlobalGameRenderer, nullptr);
    EXPECT_EQ(engine.audio(), nullptr);
    EXPECT_EQ(engine.localInput(), nullptr);
    EXPECT_EQ(engine.scene(), nullptr);
    EXPECT_EQ(engine.assetErrors(), 0) << "no asset is even tried";
    ASSERT_EQ(engine.mNetMode, NET_MODE_SERVER);
    EXPECT_FALSE(engine.world().mPlayers[0].mActive) << "nobody sits at the server";

    engine.simulateStep(16);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        EXPECT_TRUE(engine.world().mPlayers[slot].isPlaying()) << slot;
        EXPECT_TRUE(engine.world().mSlotIsAi[slot]) << slot;
    }

    // Three ants out: the round is decided, and the loop deals a new board
    // without anyone pressing R. The stop signal ends the loop either way.
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        engine.world().mPlayers[slot].mAlive = false;
    }
    std::thread stopper([&] {
        nettest::waitUntil([&] { return log.has("New round, board seed "); });
        kill(getpid(), SIGTERM);
    });
    engine.runHeadless();
    stopper.join();
    EXPECT_TRUE(log.has("New round, board seed ")) << log.text();
    EXPECT_TRUE(log.has("Server stopping on signal " + std::to_string(SIGTERM))) << log.text();
    EXPECT_TRUE(engine.mQuit);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& p = engine.world().mPlayers[slot];
        EXPECT_FALSE(p.mActive && !p.mAlive) << "slot " << slot << " still out";
    }
}

TEST(HeadlessEngine, AMatchGivesALonePlayerWhoIsOutAFreshBoard) {
    nettest::LogCapture log;
    ZindrelEngine engine;
    engine.mNetMode = NET_MODE_SERVER;
    engine.setHeadless();
    engine.mMatch.start(3);
    engine.resetGame(7);
    engine.world().mPlayers[2].mActive = true;
    engine.world().mPlayers[2].mAlive = false;
    engine.mMatch.update(engine.world().mPlayers, false, 16);
    ASSERT_EQ(engine.mMatch.phase(), Match::Phase::kPlaying) << "one ant decides no round";

    engine.startWhatIsDue(HeadlessLoop::kNewRoundDelayMs - 1);
    EXPECT_FALSE(log.has("New round, board seed ")) << log.text();
    engine.startWhatIsDue(1);
    EXPECT_TRUE(log.has("New round, board seed ")) << log.text();
    EXPECT_EQ(engine.mMatch.round(), 1) << "a round nobody could win does not count";
}

}  // namespace
