// The headless server's loop alone: when a decided round gives way to a new
// board, and how SIGINT and SIGTERM reach it.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "HeadlessLoop.h"
#include "Player.h"

namespace {

// One letter per slot: '-' empty, 'A' playing, 'x' out.
void setSlots(Player* players, const std::string& slots) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        players[slot] = Player();
        players[slot].mActive = slots[slot] != '-';
        players[slot].mAlive = slots[slot] == 'A';
    }
}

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
        setSlots(players, c.slots);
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
    setSlots(players, "Ax--");
    EXPECT_FALSE(loop.newRoundDue(players, HeadlessLoop::kNewRoundDelayMs - 1));
    // A client joins in the meantime: two playing again.
    setSlots(players, "AxA-");
    EXPECT_FALSE(loop.newRoundDue(players, 1));
    setSlots(players, "Axx-");
    EXPECT_FALSE(loop.newRoundDue(players, HeadlessLoop::kNewRoundDelayMs - 1));
    EXPECT_TRUE(loop.newRoundDue(players, 1));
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

}  // namespace
