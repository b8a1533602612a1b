// The server without a window: its loop alone (how SIGINT and SIGTERM reach
// it), and an engine that starts no part of SDL and runs that loop.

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

// Counts calls of the handler installed before the loop; the handler writes it, so it is a
// volatile sig_atomic_t.
volatile sig_atomic_t sEarlierHandlerCalls = 0;
void earlierHandler(int) {
    ++sEarlierHandlerCalls;
}

// For each of SIGINT and SIGTERM: while a HeadlessLoop lives, the signal only marks its stop
// request; once the loop is destroyed, the handler installed before it gets the signal again.
TEST(HeadlessLoop, StopSignalsAskToStopAndTheEarlierHandlersComeBack) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        struct sigaction earlier {};
        earlier.sa_handler = earlierHandler;
        sigemptyset(&earlier.sa_mask);
        struct sigaction saved {};
        // saved keeps the test runner's own handler, which is put back at the end so later tests
        // see it unchanged.
        ASSERT_EQ(sigaction(sig, &earlier, &saved), 0);
        // The counter is shared by both signals, so it starts at zero for each one.
        sEarlierHandlerCalls = 0;
        {
            HeadlessLoop loop;
            EXPECT_FALSE(loop.stopRequested());
            // raise returns only after the handler has run, so the stop request can be checked on
            // the next line.
            ASSERT_EQ(raise(sig), 0);
            EXPECT_TRUE(loop.stopRequested());
            EXPECT_EQ(loop.stopSignal(), sig);
            EXPECT_EQ(sEarlierHandlerCalls, 0);
        }
        // With the loop gone, this raise must reach earlierHandler exactly once, which shows the
        // loop restored it.
        ASSERT_EQ(raise(sig), 0);
        EXPECT_EQ(sEarlierHandlerCalls, 1);
        // A loop made later starts without a stop request.
        EXPECT_FALSE(HeadlessLoop().stopRequested());
        sigaction(sig, &saved, nullptr);
    }
}

TEST(HeadlessEngine, StartsNoSdlPlaysSlotZeroByComputerAndDealsANewBoardItself) {
    // The test can only prove that init starts no SDL if SDL is down before init.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "an earlier test left SDL running";
    nettest::LogCapture log;
    ZindrelEngine engine;
    engine.session().setMode(NET_MODE_SERVER);
    engine.session().setPort(0);  // any free port
    engine.session().setAiFillEmptySlots(true);
    // Called before init, since every check below counts on init having run headless.
    engine.setHeadless();
    engine.init(GlobalScreenWidth, GlobalScreenHeight, nullptr);

    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(GlobalGameWindow, nullptr);
    EXPECT_EQ(GlobalGameRenderer, nullptr);
    EXPECT_EQ(engine.presentation().audio(), nullptr);
    NetInputMsg host;
    EXPECT_FALSE(engine.localInput()->hostInput(host, 16)) << "no keyboard or pad plays here";
    EXPECT_EQ(engine.presentation().scene(), nullptr);
    EXPECT_EQ(engine.presentation().assetErrors(), 0) << "no asset is even tried";
    ASSERT_EQ(engine.session().mode(), NET_MODE_SERVER);
    EXPECT_FALSE(engine.world().mPlayers[0].mActive) << "nobody sits at the server";

    // With empty slots filled by the computer, this first step seats a computer player in every
    // slot, slot 0 included.
    engine.simulateStep(16);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        EXPECT_TRUE(engine.world().mPlayers[slot].isPlaying()) << slot;
        EXPECT_TRUE(engine.world().mSlotIsAi[slot]) << slot;
    }

    // Three ants out: the round is decided, and the loop deals a new board
    // without anyone pressing R. The stop signal ends the loop either way.
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        // Only slot 0 stays alive, so the round is decided as soon as the loop runs.
        engine.world().mPlayers[slot].mAlive = false;
    }
    // run() only returns on a stop signal, so this thread waits for the new round in the log and
    // then sends SIGTERM to the process.
    std::thread stopper([&] {
        nettest::waitUntil([&] { return log.has("New round, board seed "); });
        kill(getpid(), SIGTERM);
    });
    engine.run();
    stopper.join();
    EXPECT_TRUE(log.has("New round, board seed ")) << log.text();
    EXPECT_TRUE(log.has("Server stopping on signal " + std::to_string(SIGTERM))) << log.text();
    EXPECT_TRUE(engine.quitRequested());
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& p = engine.world().mPlayers[slot];
        EXPECT_FALSE(p.mActive && !p.mAlive) << "slot " << slot << " still out";
    }
}

TEST(HeadlessEngine, AMatchGivesALonePlayerWhoIsOutAFreshBoard) {
    nettest::LogCapture log;
    ZindrelEngine engine;
    engine.session().setMode(NET_MODE_SERVER);
    engine.setHeadless();
    engine.rounds().startMatch(3);
    engine.resetGame(7);
    // Slot 2 is the only active slot, and it is out.
    engine.world().mPlayers[2].mActive = true;
    engine.world().mPlayers[2].mAlive = false;
    engine.rounds().afterStep(engine.world(), 16);
    ASSERT_EQ(engine.rounds().match().phase(), Match::Phase::kPlaying)
        << "one ant decides no round";

    // This is one millisecond short of the delay, so no board yet; the next 1 ms reaches it.
    engine.startWhatIsDue(RoundFlow::kNewRoundDelayMs - 1);
    EXPECT_FALSE(log.has("New round, board seed ")) << log.text();
    engine.startWhatIsDue(1);
    EXPECT_TRUE(log.has("New round, board seed ")) << log.text();
    EXPECT_EQ(engine.rounds().match().round(), 1) << "a round nobody could win does not count";
}

}  // namespace
