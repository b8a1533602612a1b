// When rounds and matches come without anyone pressing R or Enter: a decided
// round, a match's result and a lone ant out each wait their time; and when
// a match runs fast because only the computers are left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player.h"
#include "RoundFlow.h"
#include "World.h"
#include "WorldFixtures.h"

namespace {

TEST(RoundFlow, NewRoundComesOnlyAfterARoundStaysDecided) {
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
        RoundFlow flow;
        Player players[kPlayerSlots];
        SetSlots(players, c.slots);
        const int almost = RoundFlow::kNewRoundDelayMs - 1;
        EXPECT_FALSE(flow.newRoundDue(players, almost));
        EXPECT_EQ(flow.newRoundDue(players, 1), c.decided);
        // Due once, then the count starts over.
        EXPECT_FALSE(flow.newRoundDue(players, 1));
    }
}

TEST(RoundFlow, AnUndecidedStepStartsTheWaitAgain) {
    RoundFlow flow;
    Player players[kPlayerSlots];
    SetSlots(players, "Ax--");
    EXPECT_FALSE(flow.newRoundDue(players, RoundFlow::kNewRoundDelayMs - 1));
    // A client joins in the meantime: two playing again.
    SetSlots(players, "AxA-");
    EXPECT_FALSE(flow.newRoundDue(players, 1));
    SetSlots(players, "Axx-");
    EXPECT_FALSE(flow.newRoundDue(players, RoundFlow::kNewRoundDelayMs - 1));
    EXPECT_TRUE(flow.newRoundDue(players, 1));
}

TEST(RoundFlow, NewMatchComesAfterTheMatchResultStayedItsTime) {
    RoundFlow flow;
    EXPECT_FALSE(flow.newMatchDue(false, RoundFlow::kNewMatchDelayMs));
    EXPECT_FALSE(flow.newMatchDue(true, RoundFlow::kNewMatchDelayMs - 1));
    EXPECT_TRUE(flow.newMatchDue(true, 1));
    EXPECT_FALSE(flow.newMatchDue(true, 1));
}

TEST(RoundFlow, ALoneAntOutGetsAFreshBoardWhateverTheOtherWaitsDo) {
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
        RoundFlow flow;
        Player players[kPlayerSlots];
        SetSlots(players, c.slots);
        // The match wait runs every step beside it without resetting its count.
        EXPECT_FALSE(flow.newMatchDue(false, RoundFlow::kNewRoundDelayMs - 1));
        EXPECT_FALSE(flow.loneAntOutDue(players, RoundFlow::kNewRoundDelayMs - 1));
        EXPECT_FALSE(flow.newMatchDue(false, 1));
        EXPECT_EQ(flow.loneAntOutDue(players, 1), c.due);
    }
}

// ---- Fast forward once the people are out

// One letter a slot: 'P' a person playing, 'p' a person out, 'C' and 'c' the
// computer, '-' empty.
World worldOf(const std::string& picture) {
    World world;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const char c = picture[slot];
        world.mPlayers[slot].mActive = c != '-';
        world.mPlayers[slot].mAlive = c == 'P' || c == 'C';
        world.mSlotIsAi[slot] = c == 'C' || c == 'c';
    }
    return world;
}

TEST(RoundFlow, AMatchRunsFastOnceEveryPersonIsOut) {
    struct Case {
        std::string slots;
        int winsToTake;
        bool fast;
    };
    const std::vector<Case> cases = {
        {"PCCC", 3, false}, {"pCCC", 3, true},  {"pPCC", 3, false}, {"ppCC", 3, true},
        {"pc-C", 3, true},  {"CCCC", 3, false}, {"cC-C", 3, false}, {"pCCC", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots + " to " + std::to_string(c.winsToTake));
        RoundFlow flow;
        flow.startMatch(c.winsToTake);
        flow.watchPeople(worldOf(c.slots));
        EXPECT_EQ(flow.fastForward(), c.fast);
        EXPECT_EQ(flow.stepsPerFrame(), c.fast ? RoundFlow::kFastForwardSteps : 1);
    }
}

TEST(RoundFlow, AKeyEndsFastForwardForTheRoundOnly) {
    RoundFlow flow;
    flow.startMatch(3);
    flow.slowDown();  // keys of a person still playing don't count
    flow.watchPeople(worldOf("pCCC"));
    EXPECT_TRUE(flow.fastForward());

    flow.slowDown();
    EXPECT_FALSE(flow.fastForward());
    flow.slowDown();
    flow.watchPeople(worldOf("pCCC"));
    EXPECT_FALSE(flow.fastForward()) << "normal speed for the rest of the round";

    flow.roundReset();
    flow.watchPeople(worldOf("PCCC"));
    EXPECT_FALSE(flow.fastForward());
    flow.watchPeople(worldOf("pCCC"));
    EXPECT_TRUE(flow.fastForward()) << "the next round may run fast again";

    // The decided round's result is read at normal speed.
    const World decided = worldOf("pccC");
    flow.afterStep(decided, 16);
    ASSERT_EQ(flow.match().phase(), Match::Phase::kRoundOver);
    flow.watchPeople(decided);
    EXPECT_FALSE(flow.fastForward());
}

}  // namespace
