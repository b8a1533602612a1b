// The arena closing in: the spiral order, its timing and what a closing cell
// does to ants, bombs, power-ups and flames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "SuddenDeath.h"
#include "WorldFixtures.h"

namespace {

using Cell = SuddenDeath::Cell;

Cell orderAt(int index) {
    return SuddenDeath::order()[static_cast<size_t>(index)];
}

// The cell of the order that closes at that place, by its coordinates.
int indexOf(int x, int y) {
    for (int i = 0; i < SuddenDeath::kCellCount; ++i) {
        if (orderAt(i).x == x && orderAt(i).y == y) {
            return i;
        }
    }
    return -1;
}

// Steps the clock in frames of 16 ms up to the round time (or until the
// clock stops with the last cell).
void stepTo(SuddenDeath& sd, int roundMs, Map& map, Player* players) {
    while (sd.roundMs() < roundMs && sd.closedCount() < SuddenDeath::kCellCount) {
        sd.step(std::min(16, roundMs - sd.roundMs()), map, players, kPlayerSlots);
    }
}

}  // namespace

TEST(SuddenDeathOrder, SpiralsFromTheOuterRingInwardOverEveryInnerCellOnce) {
    EXPECT_EQ(SuddenDeath::kCellCount, 28 * 20);
    // Clockwise from the top-left inner corner: along the top row first.
    EXPECT_EQ(orderAt(0).x, 1);
    EXPECT_EQ(orderAt(0).y, 1);
    EXPECT_EQ(orderAt(27).x, 28);
    EXPECT_EQ(orderAt(27).y, 1);
    EXPECT_EQ(orderAt(28).x, 28);
    EXPECT_EQ(orderAt(28).y, 2);
    // The outer ring is 92 cells; the second starts one in.
    EXPECT_EQ(orderAt(91).x, 1);
    EXPECT_EQ(orderAt(91).y, 2);
    EXPECT_EQ(orderAt(92).x, 2);
    EXPECT_EQ(orderAt(92).y, 2);
    // The last cell is in the middle.
    EXPECT_EQ(orderAt(SuddenDeath::kCellCount - 1).x, 10);
    EXPECT_EQ(orderAt(SuddenDeath::kCellCount - 1).y, 11);

    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < SuddenDeath::kCellCount; ++i) {
        const Cell c = orderAt(i);
        EXPECT_TRUE(c.x >= 1 && c.x <= kBoardWidth - 2 && c.y >= 1 && c.y <= kBoardHeight - 2)
            << "index " << i;
        EXPECT_TRUE(seen.insert({c.x, c.y}).second) << "twice: " << c.x << "," << c.y;
        if (i > 0) {
            // No jumps: each cell borders the one before it.
            const Cell p = orderAt(i - 1);
            EXPECT_EQ(std::abs(c.x - p.x) + std::abs(c.y - p.y), 1) << "index " << i;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(SuddenDeath::kCellCount));
}

TEST(SuddenDeathClock, OffByDefaultAndClosesTheWholeBoardWithinSixtySeconds) {
    Map map;
    MakeOpenArena(map);
    Player players[kPlayerSlots];
    SuddenDeath sd;
    EXPECT_FALSE(sd.enabled());
    sd.step(100000, map, players, kPlayerSlots);
    EXPECT_EQ(sd.closedCount(), 0);
    EXPECT_EQ(map.getTile(1, 1), EMPTY);

    sd.setStartMs(5000);
    ASSERT_TRUE(sd.enabled());
    stepTo(sd, 4999, map, players);
    EXPECT_EQ(sd.closedCount(), 0);
    EXPECT_EQ(sd.msUntilClosing(), 1);
    stepTo(sd, 5000, map, players);
    EXPECT_EQ(sd.closedCount(), 1);
    EXPECT_EQ(sd.msUntilClosing(), 0);
    EXPECT_EQ(map.getTile(1, 1), WALL);
    EXPECT_EQ(map.getTile(2, 1), EMPTY);

    // One long step closes every cell that fell due in it.
    sd.step(1000, map, players, kPlayerSlots);
    EXPECT_EQ(sd.closedCount(), 11);

    stepTo(sd, 5000 + 60000, map, players);
    EXPECT_EQ(sd.closedCount(), SuddenDeath::kCellCount);
    EXPECT_LE(sd.closingMs(SuddenDeath::kCellCount - 1), 5000 + 60000);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            EXPECT_EQ(map.getTile(x, y), WALL) << x << "," << y;
        }
    }

    sd.resetRound();
    EXPECT_EQ(sd.closedCount(), 0);
    EXPECT_EQ(sd.msUntilClosing(), 5000);
    sd.setStartMs(-3);
    EXPECT_FALSE(sd.enabled());
}

// Slot 0 stands with its centre in the closing cell (5, 1), slot 1 beside it
// (in the next cell of the order) overlapping it with its edge, slot 2 far away.
TEST(SuddenDeathCell, KillsTheAntWhoseCentreCellClosesOnly) {
    Map map;
    MakeOpenArena(map);
    Player players[kPlayerSlots];
    players[0].reset(0, 5, 1);
    players[0].mX += 15.0f;  // centre still in column 5
    players[1].reset(1, 6, 1);
    players[1].mX -= 15.0f;  // edge in column 5, centre in column 6
    players[2].reset(2, 5, 5);
    SuddenDeath sd;
    sd.setStartMs(1000);
    const int index = indexOf(5, 1);
    ASSERT_GT(index, 0);
    stepTo(sd, sd.closingMs(index) - 1, map, players);
    EXPECT_TRUE(players[0].mAlive);
    stepTo(sd, sd.closingMs(index), map, players);
    EXPECT_FALSE(players[0].mAlive);
    EXPECT_TRUE(players[1].mAlive);
    EXPECT_TRUE(players[2].mAlive);
    EXPECT_TRUE(players[0].mActive);  // dead, but still in the round
}

// What lies on the closing cell goes; a bomb neither goes off nor keeps its
// owner from laying the next one, and a bomb beside it stays.
TEST(SuddenDeathCell, TakesBombPowerUpAndFlameAwayWithoutABlast) {
    Map map;
    MakeOpenArena(map);
    Player players[kPlayerSlots];
    players[3].reset(3, 5, 5);
    players[3].mActiveBombs = 3;
    players[3].mMaxBombs = 3;
    ASSERT_TRUE(map.placeBomb(2, 1, 3, 4));
    ASSERT_TRUE(map.placeBomb(3, 1, 3, 4));
    ASSERT_TRUE(map.placeBomb(9, 1, 3, 4));
    map.setTile(4, 1, POWERUP_RANGE);
    map.mExplosions.emplace_back(5, 1, 500);
    map.mExplosions.emplace_back(6, 1, 500);
    map.setTile(7, 1, BRICK);

    SuddenDeath sd;
    sd.setStartMs(1000);
    stepTo(sd, sd.closingMs(indexOf(7, 1)), map, players);
    for (int x = 1; x <= 7; ++x) {
        EXPECT_EQ(map.getTile(x, 1), WALL) << x;
    }
    ASSERT_EQ(map.mBombs.size(), 1u);
    EXPECT_EQ(map.mBombs[0].mX, 9);
    EXPECT_EQ(map.mBombs[0].mTimerMs, Map::kFuseMs);  // the fuse is the world's to burn
    EXPECT_EQ(players[3].mActiveBombs, 1);
    EXPECT_TRUE(map.mExplosions.empty());  // none added, both on closed cells gone
    EXPECT_EQ(map.getTile(8, 1), EMPTY);
    EXPECT_TRUE(players[3].mAlive);
}
