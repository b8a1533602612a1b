// When rounds and matches come without anyone pressing R or Enter: a decided
// round, a match's result and a lone ant out each wait their time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player.h"
#include "RoundFlow.h"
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

}  // namespace
