// What the board watch derives from two boards a step apart, without SDL.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "BoardWatch.h"
#include "WorldFixtures.h"

namespace {

constexpr int kStepMs = 16;

class Watch : public ::testing::Test {
protected:
    // Every test starts on an open arena, with the watch reset to that board and no bombs or
    // flames.
    void SetUp() override {
        MakeOpenArena(mMap);
        mWatch.reset(mMap);
    }
    // Returns a reference to the watch's own events, which the next step overwrites; tests read it
    // before stepping again.
    const BoardEvents& step(int dtMs = kStepMs) { return mWatch.step(mMap, mPlayers, dtMs); }
    // Turns reported cells into (x, y) pairs so that whole lists can be compared in the order
    // reported.
    static std::vector<std::pair<int, int>> cells(const std::vector<BoardCell>& list) {
        std::vector<std::pair<int, int>> out;
        for (const BoardCell& c : list) {
            out.emplace_back(c.x, c.y);
        }
        return out;
    }
    using Cells = std::vector<std::pair<int, int>>;

    Map mMap;
    Player mPlayers[kPlayerSlots];
    BoardWatch mWatch;
};

TEST_F(Watch, BombsLaidAndGoneAreReportedOnceInTheirStep) {
    mMap.mBombs.emplace_back(3, 3, 0, 2, Map::kFuseMs);
    mMap.mBombs.emplace_back(5, 3, 0, 2, Map::kFuseMs);
    // Two bombs on (5, 3) must be reported once, and bombs off the board, such as (-3, 40) or x
    // equal to kBoardWidth, not at all.
    mMap.mBombs.emplace_back(5, 3, 1, 2, Map::kFuseMs);  // two on one cell are one
    mMap.mBombs.emplace_back(-3, 40, 0, 2, Map::kFuseMs);
    mMap.mBombs.emplace_back(kBoardWidth, kBoardHeight - 1, 0, 2, Map::kFuseMs);
    EXPECT_EQ(cells(step().bombsLaid), (Cells{{3, 3}, {5, 3}}));
    EXPECT_TRUE(mWatch.events().bombsGone.empty());

    EXPECT_TRUE(step().bombsLaid.empty()) << "a bomb that stays is not new";

    // Removing the first bomb and adding one at (7, 3) must give exactly one laid and one gone in
    // the same step.
    mMap.mBombs.erase(mMap.mBombs.begin());
    mMap.mBombs.emplace_back(7, 3, 0, 2, Map::kFuseMs);
    const BoardEvents& events = step();
    EXPECT_EQ(cells(events.bombsLaid), (Cells{{7, 3}}));
    EXPECT_EQ(cells(events.bombsGone), (Cells{{3, 3}}));
    EXPECT_FALSE(events.powerUpTaken);
}

TEST_F(Watch, FlameAgeCountsUnbrokenBurningAndIgnoresCellsOffTheBoard) {
    auto& flames = mMap.mExplosions;
    flames.emplace_back(4, 5, Map::kBurnMs);
    flames.emplace_back(-1, 5, Map::kBurnMs);
    flames.emplace_back(30, 0, Map::kBurnMs);
    flames.emplace_back(0, 22, Map::kBurnMs);
    // The first step that sees a flame gives it age 0. After steps of 16 and 30 ms its age is 46,
    // so the age adds the dt of each later step.
    step();
    EXPECT_EQ(mWatch.flameAgeMs(4, 5), 0) << "started burning in this step";
    step();
    step(30);
    EXPECT_EQ(mWatch.flameAgeMs(4, 5), kStepMs + 30);
    EXPECT_EQ(mWatch.flameAgeMs(-1, 5), 0);
    EXPECT_EQ(mWatch.flameAgeMs(30, 0), 0);

    // A step without the flame resets its age. A flame that returns starts again from 0, not from
    // the old age.
    flames.erase(flames.begin());
    step();
    EXPECT_EQ(mWatch.flameAgeMs(4, 5), 0);
    flames.emplace_back(4, 5, Map::kBurnMs);
    step();
    EXPECT_EQ(mWatch.flameAgeMs(4, 5), 0) << "a new flame on the cell starts again";
}

TEST_F(Watch, ResetForgetsBombsAndFlamesAndTakesTheBoardAsItIs) {
    mMap.mBombs.emplace_back(3, 3, 0, 2, Map::kFuseMs);
    mMap.mExplosions.emplace_back(4, 4, Map::kBurnMs);
    step();
    step();
    mMap.mGrid[6][6] = POWERUP_BOMB;
    // After reset the watch knows no bombs or flames and takes the current grid as its previous
    // one, so the bomb still on the board is reported as laid again.
    mWatch.reset(mMap);
    EXPECT_FALSE(mWatch.bombCells()[3][3]);
    EXPECT_EQ(mWatch.flameAgeMs(4, 4), 0);
    EXPECT_EQ(mWatch.previousGrid()[6][6], POWERUP_BOMB);
    EXPECT_EQ(cells(step().bombsLaid), (Cells{{3, 3}})) << "the board's bombs are new again";
}

// A loaded world: its live bombs and flames were already there.
TEST_F(Watch, TakeOverCountsNothingAsNewAndAgesFlamesByTheirTimeLeft) {
    mMap.mBombs.emplace_back(3, 3, 0, 2, Map::kFuseMs);
    mMap.mBombs.emplace_back(5, 5, 0, 2, 0);
    mMap.mBombs.back().mExploded = true;
    mMap.mBombs.emplace_back(-1, 5, 0, 2, Map::kFuseMs);
    mMap.mExplosions.emplace_back(7, 1, 450);
    mMap.mExplosions.emplace_back(9, 1, 100);
    mMap.mExplosions.emplace_back(9, 1, 300);  // the last listed decides
    mMap.mExplosions.emplace_back(11, 1, INT_MIN);
    // takeOver marks live bombs as already known but skips exploded and off-board ones. A flame's
    // age is the full burn time minus its time left: 450 left gives 50, 300 gives 200. Where two
    // flames share a cell, the last one listed decides. With INT_MIN left the age stays at
    // INT_MAX.
    mWatch.takeOver(mMap);

    EXPECT_TRUE(mWatch.bombCells()[3][3]);
    EXPECT_FALSE(mWatch.bombCells()[5][5]) << "exploded";
    EXPECT_EQ(mWatch.flameAgeMs(7, 1), 50);
    EXPECT_EQ(mWatch.flameAgeMs(9, 1), 200);
    EXPECT_EQ(mWatch.flameAgeMs(11, 1), INT_MAX);

    mMap.mBombs.pop_back();
    mMap.mBombs.pop_back();  // the exploded one leaves the list
    // Nothing is reported as new or gone after the takeover, and ages keep growing from the taken
    // values, capped at INT_MAX.
    const BoardEvents& events = step();
    EXPECT_TRUE(events.bombsLaid.empty());
    EXPECT_TRUE(events.bombsGone.empty());
    EXPECT_EQ(mWatch.flameAgeMs(7, 1), 50 + kStepMs);
    EXPECT_EQ(mWatch.flameAgeMs(11, 1), INT_MAX) << "burns on without overflowing";
}

TEST_F(Watch, PowerUpIsTakenOnlyWhereALiveAntStands) {
    mMap.mGrid[3][3] = POWERUP_BOMB;
    mMap.mGrid[5][3] = POWERUP_RANGE;
    step();
    // A dead ant stands on (3, 5) when that power-up disappears, so the disappearance must not
    // count as taken.
    mPlayers[2].reset(2, 3, 5);
    mPlayers[2].mAlive = false;
    mMap.mGrid[5][3] = EMPTY;
    EXPECT_FALSE(step().powerUpTaken) << "burnt away under a dead ant";

    mPlayers[0].reset(0, 3, 3);
    mMap.mGrid[3][3] = EMPTY;
    // The grid changes under a live ant at (3, 3). That is reported once; the next step, with no
    // change, reports nothing.
    EXPECT_TRUE(step().powerUpTaken);
    EXPECT_FALSE(step().powerUpTaken) << "once";
}

}  // namespace
