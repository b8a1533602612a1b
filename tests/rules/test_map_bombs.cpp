#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

#include "Map.h"
#include "Player.h"
#include "WorldFixtures.h"

namespace {

using Cells = std::set<std::pair<int, int>>;

Cells BurningCells(const Map& map) {
    Cells cells;
    for (const ExplosionCell& cell : map.mExplosions) {
        cells.insert({cell.mX, cell.mY});
    }
    return cells;
}

class BombTest : public ::testing::Test {
protected:
    void SetUp() override { MakeOpenArena(map); }
    Map map;
    Player players[4];
};

TEST_F(BombTest, FuseGoesOffInThe157thCallOf16Ms) {
    ASSERT_TRUE(map.placeBomb(3, 3, -1, 2));
    for (int call = 1; call <= 156; ++call) {
        map.update(16, players, 4);
        ASSERT_EQ(map.mBombs.size(), 1u) << "call " << call;
    }
    EXPECT_EQ(map.mBombs[0].mTimerMs, 4);
    map.update(16, players, 4);
    EXPECT_TRUE(map.mBombs.empty());
    EXPECT_EQ(CountBurning(map, 3, 3), 1);
}

TEST_F(BombTest, BurningCellsLastFor500MsOfLaterCalls) {
    map.mExplosions.emplace_back(5, 5, 500);
    for (int call = 1; call <= 31; ++call) {
        map.update(16, players, 4);
    }
    EXPECT_EQ(map.mExplosions.size(), 1u);
    map.update(16, players, 4);
    EXPECT_TRUE(map.mExplosions.empty());
}

TEST_F(BombTest, CrossOfReachTwoInTheCorner) {
    ASSERT_TRUE(map.placeBomb(1, 1, -1, 2));
    map.update(2500, players, 4);
    EXPECT_EQ(BurningCells(map), (Cells{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(map.mExplosions.size(), 5u);
    for (const ExplosionCell& cell : map.mExplosions) {
        EXPECT_EQ(cell.mRemainingMs, 500);
    }
}

TEST_F(BombTest, BrickStopsTheArmAndIsDestroyed) {
    map.setTile(5, 3, BRICK);
    ASSERT_TRUE(map.placeBomb(3, 3, -1, 3));
    map.update(2500, players, 4);
    EXPECT_EQ(CountBurning(map, 4, 3), 1);
    EXPECT_EQ(CountBurning(map, 5, 3), 1);
    EXPECT_EQ(CountBurning(map, 6, 3), 0);
    EXPECT_NE(map.getTile(5, 3), BRICK);
}

// Drop rolls checked against a separate MT19937 + multiply-and-reject computation (Python):
// a bomb at (3, 3) going off at -12 ms draws 41, 36, 12, 94 from seed 31*3 + 17*3 - 12 + 1.
TEST_F(BombTest, DropsFollowTheBombsOwnSeedInArmOrder) {
    map.setTile(4, 3, BRICK);  // right: 41 -> empty
    map.setTile(2, 3, BRICK);  // left: 36 -> range
    map.setTile(3, 4, BRICK);  // down: 12 -> bomb
    map.setTile(3, 2, BRICK);  // up: 94 -> empty
    ASSERT_TRUE(map.placeBomb(3, 3, -1, 1));
    for (int call = 0; call < 157; ++call) {
        map.update(16, players, 4);
    }
    ASSERT_TRUE(map.mBombs.empty());
    EXPECT_EQ(map.getTile(4, 3), EMPTY);
    EXPECT_EQ(map.getTile(2, 3), POWERUP_RANGE);
    EXPECT_EQ(map.getTile(3, 4), POWERUP_BOMB);
    EXPECT_EQ(map.getTile(3, 2), EMPTY);
}

// A bomb set off by a flame seeds with its timer forced to 0: (3, 8) draws 63, 3, 88.
TEST_F(BombTest, ChainedBombSeedsWithTimerZero) {
    map.setTile(4, 8, BRICK);
    map.setTile(3, 9, BRICK);
    map.setTile(3, 7, BRICK);
    map.setTile(2, 8, EMPTY);                 // open the pillar between the two bombs
    ASSERT_TRUE(map.placeBomb(1, 8, -1, 2));  // no brick in reach: draws nothing
    ASSERT_TRUE(map.placeBomb(3, 8, -1, 1));
    map.mBombs[1].mTimerMs = 100000;
    map.update(2500, players, 4);
    ASSERT_TRUE(map.mBombs.empty());
    EXPECT_EQ(map.getTile(4, 8), EMPTY);
    EXPECT_EQ(map.getTile(3, 9), POWERUP_BOMB);
    EXPECT_EQ(map.getTile(3, 7), EMPTY);
}

TEST_F(BombTest, ChainGoesOffInOneCallAndCreditsBothOwners) {
    players[0].reset(0, 1, 1);
    players[1].reset(1, 28, 1);
    players[0].mActiveBombs = 1;
    players[1].mActiveBombs = 1;
    ASSERT_TRUE(map.placeBomb(5, 5, 1, 2));  // index 0: set off by the flame
    ASSERT_TRUE(map.placeBomb(3, 5, 0, 2));  // index 1: its fuse runs out first
    map.mBombs[0].mTimerMs = 5000;
    map.update(2500, players, 4);
    EXPECT_TRUE(map.mBombs.empty());
    ASSERT_FALSE(map.mExplosions.empty());
    EXPECT_EQ(map.mExplosions[0].mX, 3);  // the fused bomb went first
    EXPECT_EQ(players[0].mActiveBombs, 0);
    EXPECT_EQ(players[1].mActiveBombs, 0);
    // The second bomb burns with its own reach from its own cell.
    EXPECT_EQ(CountBurning(map, 7, 5), 1);
    EXPECT_EQ(CountBurning(map, 5, 7), 1);
    EXPECT_EQ(CountBurning(map, 5, 5), 2);  // own cell plus the first bomb's flame
    EXPECT_EQ(CountBurning(map, 8, 5), 0);
}

TEST_F(BombTest, OwnerCreditNeverGoesNegativeNorTouchesStrangers) {
    players[0].reset(0, 1, 1);
    players[0].mActiveBombs = 0;
    players[1].reset(1, 28, 1);
    players[1].mActiveBombs = 3;
    const int owners[] = {0, -1, 4, 7, INT_MIN, INT_MAX};
    int x = 1;
    for (int owner : owners) {
        ASSERT_TRUE(map.placeBomb(x, 9, owner, 0));
        x += 2;
    }
    map.update(2500, players, 4);
    EXPECT_TRUE(map.mBombs.empty());
    EXPECT_EQ(players[0].mActiveBombs, 0);
    EXPECT_EQ(players[1].mActiveBombs, 3);

    // Owner 1 with only one player record passed: no credit, no access beyond the array.
    ASSERT_TRUE(map.placeBomb(5, 5, 1, 1));
    map.update(2500, players, 1);
    EXPECT_EQ(players[1].mActiveBombs, 3);
}

// A brick (7, 5) between two bombs going off in one call: rolled once by the first bomb
// (draw 9 -> bomb power-up; the second bomb's first draw would be 43 -> empty), both arms stop
// there, two burning cells, and the new power-up survives the second flame.
TEST_F(BombTest, FlamesMeetingAtOneBrickRollOnce) {
    map.setTile(7, 5, BRICK);
    ASSERT_TRUE(map.placeBomb(5, 5, -1, 3));
    ASSERT_TRUE(map.placeBomb(9, 5, -1, 3));
    for (int call = 0; call < 157; ++call) {
        map.update(16, players, 4);
    }
    ASSERT_TRUE(map.mBombs.empty());
    EXPECT_EQ(map.getTile(7, 5), POWERUP_BOMB);
    EXPECT_EQ(CountBurning(map, 7, 5), 2);
    EXPECT_EQ(CountBurning(map, 6, 5), 1);
    EXPECT_EQ(CountBurning(map, 8, 5), 1);
}

TEST_F(BombTest, LyingPowerUpIsBurntAndTheFlameTravelsOn) {
    map.setTile(4, 3, POWERUP_RANGE);
    map.setTile(3, 4, POWERUP_BOMB);
    ASSERT_TRUE(map.placeBomb(3, 3, -1, 3));
    map.update(2500, players, 4);
    EXPECT_EQ(map.getTile(4, 3), EMPTY);
    EXPECT_EQ(map.getTile(3, 4), EMPTY);
    EXPECT_EQ(CountBurning(map, 6, 3), 1);
    EXPECT_EQ(CountBurning(map, 3, 6), 1);
}

TEST_F(BombTest, PlacementLimitsAndRefusals) {
    EXPECT_FALSE(map.placeBomb(-1, 3, 0, 2));
    EXPECT_FALSE(map.placeBomb(30, 3, 0, 2));
    EXPECT_FALSE(map.placeBomb(3, 22, 0, 2));
    ASSERT_TRUE(map.placeBomb(1, 1, 0, 2));
    EXPECT_FALSE(map.placeBomb(1, 1, 1, 2));
    // The tile is not examined: a bomb may lie on a wall cell.
    EXPECT_TRUE(map.placeBomb(0, 0, 0, 2));
    for (int k = 0; k < 30; ++k) {
        ASSERT_TRUE(map.placeBomb(1 + k % 28, 5 + 2 * (k / 28), 0, 2)) << k;
    }
    EXPECT_EQ(map.mBombs.size(), 32u);
    EXPECT_FALSE(map.placeBomb(3, 9, 0, 2));
    EXPECT_EQ(map.mBombs.size(), 32u);
    const Bomb& last = map.mBombs.back();
    EXPECT_EQ(last.mTimerMs, 2500);
    EXPECT_FALSE(last.mExploded);
}

TEST_F(BombTest, DamageBoxDecidesWhoDies) {
    const struct {
        float x, y;
        int cellX, cellY;
        bool dies;
    } cases[] = {
        {96, 96, 3, 3, true},   {96, 96, 4, 3, false},  {96, 96, 2, 3, false},
        {96, 96, 3, 2, false},  {96, 96, 4, 4, false},  {112, 96, 3, 3, true},
        {112, 96, 4, 3, true},  {112, 96, 5, 3, false}, {96, 112, 3, 4, true},
        {107, 96, 4, 3, false}, {108, 96, 4, 3, true},
    };
    for (const auto& c : cases) {
        Map board;
        MakeOpenArena(board);
        board.mExplosions.emplace_back(c.cellX, c.cellY, 500);
        Player ant;
        ant.reset(0, 0, 0);
        ant.mX = c.x;
        ant.mY = c.y;
        board.applyExplosionDamage(&ant, 1);
        EXPECT_EQ(!ant.mAlive, c.dies) << c.x << "," << c.y << " vs " << c.cellX << "," << c.cellY;
        EXPECT_EQ(ant.mLives, 1);
    }
}

TEST_F(BombTest, WalkingIntoAStillBurningCellKillsInThatCall) {
    map.mExplosions.emplace_back(4, 3, 500);
    map.update(16, players, 4);
    players[0].reset(0, 3, 3);
    players[1].reset(1, 3, 3);
    players[1].mActive = false;  // out of play: never hit
    while (players[0].cellX() != 4) {
        ASSERT_TRUE(players[0].tryMove(map, 16, 1, 0));
    }
    players[1].mX = players[0].mX;
    map.update(16, players, 4);
    EXPECT_FALSE(players[0].mAlive);
    EXPECT_TRUE(players[1].mAlive);
}

// Loaded boards and bombs may hold anything; nothing may reach outside the grid or the list.
TEST_F(BombTest, HostileBombsAndCodesStayInsideTheBoard) {
    map.setTile(5, 9, 9);
    map.setTile(6, 9, -7);
    map.setTile(7, 9, 255);
    ASSERT_TRUE(map.placeBomb(3, 9, -1, INT_MAX));
    map.mBombs.emplace_back(-5, 100, 2, 3, 0);
    map.mBombs.emplace_back(INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN);
    map.mBombs.emplace_back(INT_MIN, INT_MAX, INT_MIN, -5, 1);
    map.mBombs.emplace_back(9, 11, 0, INT_MIN, INT_MAX);
    map.explodeBomb(-1, players, 4, map.mGrid);
    map.explodeBomb(99, players, 4, map.mGrid);
    map.update(INT_MAX, players, 4);
    map.update(INT_MIN, nullptr, 4);
    map.update(16, players, -3);
    EXPECT_TRUE(map.mBombs.empty());
    for (const ExplosionCell& cell : map.mExplosions) {
        EXPECT_TRUE(Map::inBounds(cell.mX, cell.mY)) << cell.mX << "," << cell.mY;
    }
    // Unknown codes act as floor: the huge-range flame crosses them up to the right border.
    EXPECT_EQ(CountBurning(map, 28, 9), 1);
    EXPECT_EQ(map.getTile(7, 9), 255);
}

}  // namespace
