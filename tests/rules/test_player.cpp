/*
 * Tests Player: the fields set by construction and reset, tryMove's collision with walls, bricks
 * and bombs on a board of 32-pixel cells, picking up power-ups, and tryPlaceBomb's limit and cell
 * choice. Positions are the pixel coordinates of the top-left of the ant's cell-sized square, and
 * its collision box starts 5 pixels in and is 22 wide, so horizontally it spans x + 5 to x + 27.
 * Most tests start from MakeOpenArena through the fixture and move in 16 ms updates.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "Map.h"
#include "Player.h"
#include "WorldFixtures.h"

namespace {

// Distance an ant is expected to cover in one 16 ms update; positions are checked against it.
constexpr float kStep16 = 16 * 0.21333334f;

class PlayerTest : public ::testing::Test {
protected:
    // Each test gets a fresh open arena, and ant starts default-constructed.
    void SetUp() override { MakeOpenArena(map); }
    Map map;
    Player ant;
};

TEST(PlayerRecord, ConstructionAndReset) {
    Player p;
    EXPECT_EQ(p.mId, -1);
    EXPECT_FALSE(p.mActive);
    EXPECT_FALSE(p.mAlive);
    EXPECT_EQ(p.mLives, 1);
    EXPECT_EQ(p.mBombRange, 2);
    EXPECT_EQ(p.mMaxBombs, 1);
    EXPECT_EQ(p.mActiveBombs, 0);
    p.mBombRange = 7;
    p.mActiveBombs = 3;
    // reset places the ant at cell (28, 20), 28 × 32 = 896 and 20 × 32 = 640, and puts range back
    // to 2 and active bombs back to 0.
    p.reset(3, 28, 20);
    EXPECT_EQ(p.mId, 3);
    EXPECT_EQ(p.mX, 896.0f);
    EXPECT_EQ(p.mY, 640.0f);
    EXPECT_TRUE(p.mActive && p.mAlive);
    EXPECT_EQ(p.mBombRange, 2);
    EXPECT_EQ(p.mActiveBombs, 0);
    EXPECT_EQ(p.cellX(), 28);
    EXPECT_EQ(p.cellY(), 20);
}

TEST_F(PlayerTest, AlignedAntAdvancesInFourSubstepsAndKeepsItsLane) {
    ant.reset(0, 1, 3);
    ASSERT_TRUE(ant.tryMove(map, 16, 1, 0));
    // Aligned on row 3 (y = 96), the whole step goes into x and y stays exact.
    EXPECT_NEAR(ant.mX, 32 + kStep16, 1e-4);
    EXPECT_EQ(ant.mY, 96.0f);
}

TEST_F(PlayerTest, AntOffTheLaneDriftsOntoItWhileMakingFullDistance) {
    ant.reset(0, 1, 3);
    // Three pixels below its lane; one step pulls y back to 96 while x still advances a full step.
    ant.mY = 99.0f;
    ASSERT_TRUE(ant.tryMove(map, 16, 1, 0));
    EXPECT_EQ(ant.mY, 96.0f);
    EXPECT_NEAR(ant.mX, 32 + kStep16, 1e-3);
}

TEST_F(PlayerTest, BrickInColumnTwoStopsTheBoxAtItsEdge) {
    map.setTile(2, 1, BRICK);
    ant.reset(0, 1, 1);
    for (int i = 0; i < 5; ++i) {
        ant.tryMove(map, 16, 1, 0);
    }
    // The brick starts at x = 64, so the box edge x + 27 stops at 64 and x ends just under 37.
    EXPECT_LT(ant.mX, 37.01f);
    EXPECT_GT(ant.mX, 36.0f);
    const float stuck = ant.mX;
    // Against the brick a move fails and leaves x where it was.
    EXPECT_FALSE(ant.tryMove(map, 16, 1, 0));
    EXPECT_EQ(ant.mX, stuck);
}

// From (52, 96) going up: lane 64 leads into the pillar (2, 2), column 1 is free. The ant drifts
// towards 64 until its box meets row 2, then slides left without forward progress, then goes up
// column 1 and ends on x = 32.
TEST_F(PlayerTest, SlidesRoundThePillarIntoTheFreeColumn) {
    ant.mX = 52.0f;
    ant.mY = 96.0f;
    ant.mAlive = true;
    // The first step both nudges x towards lane 64 and moves up.
    ASSERT_TRUE(ant.tryMove(map, 16, 0, -1));
    EXPECT_GT(ant.mX, 52.0f);
    EXPECT_LT(ant.mY, 96.0f);

    bool slid = false;
    for (int i = 0; i < 40; ++i) {
        const float beforeX = ant.mX;
        const float beforeY = ant.mY;
        ASSERT_TRUE(ant.tryMove(map, 16, 0, -1)) << "step " << i;
        // A step with y unchanged and x smaller is the slide; it must be a full step long.
        if (ant.mY == beforeY && ant.mX < beforeX) {
            EXPECT_NEAR(beforeX - ant.mX, kStep16, 1e-3) << "full step sideways";
            slid = true;
        }
        if (ant.mY < 64.0f) {
            break;
        }
    }
    EXPECT_TRUE(slid);
    EXPECT_EQ(ant.mX, 32.0f);
    EXPECT_LT(ant.mY, 64.0f);
    for (int i = 0; i < 20; ++i) {
        ant.tryMove(map, 16, 0, -1);
    }
    EXPECT_EQ(ant.mX, 32.0f);
    // The box top y + 5 cannot pass 32, the bottom of border row 0, so y settles between 27 and
    // 28.
    EXPECT_GE(ant.mY, 27.0f);  // box against the top border
    EXPECT_LT(ant.mY, 28.0f);
}

TEST_F(PlayerTest, WallAcrossBothLanesHoldsTheAnt) {
    const float offsets[] = {0.0f, 1.0f, 15.0f, 16.0f, 31.0f};
    for (float offset : offsets) {
        ant.reset(0, 3, 1);
        ant.mX += offset;
        // y = 27 puts the box top exactly on the lower edge of row 0, which is wall for every x
        // offset, so each upward move fails and nothing changes.
        ant.mY = 27.0f;
        EXPECT_FALSE(ant.tryMove(map, 16, 0, -1)) << offset;
        EXPECT_EQ(ant.mX, 96.0f + offset);
        EXPECT_EQ(ant.mY, 27.0f);
    }
}

// Leaves its fresh bomb in every free direction, then cannot walk back onto it.
TEST_F(PlayerTest, WalksOffOwnBombAndNotBackOn) {
    const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& dir : dirs) {
        Map board;
        MakeOpenArena(board);
        ant.reset(0, 3, 3);
        ASSERT_TRUE(ant.tryPlaceBomb(board));
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(ant.tryMove(board, 16, dir[0], dir[1]));
        }
        EXPECT_EQ(ant.cellX(), 3 + dir[0]);
        EXPECT_EQ(ant.cellY(), 3 + dir[1]);
        for (int i = 0; i < 10; ++i) {
            ant.tryMove(board, 16, -dir[0], -dir[1]);
        }
        // The box (5 pixels in, 22 wide) never re-enters the bomb's cell 96..128.
        const float boxLow = (dir[0] != 0 ? ant.mX : ant.mY) + 5.0f;
        if (dir[0] + dir[1] > 0) {
            EXPECT_GE(boxLow, 128.0f);
        } else {
            EXPECT_LE(boxLow + 22.0f, 96.0f);
        }
    }
}

TEST_F(PlayerTest, OtherAntCannotStepOntoABomb) {
    ASSERT_TRUE(map.placeBomb(3, 3, 1, 2));
    ant.reset(0, 5, 3);
    for (int i = 0; i < 20; ++i) {
        ant.tryMove(map, 16, -1, 0);
    }
    // Walking left from cell 5, the box's left edge x + 5 stops at 128, the right side of the
    // bomb's cell 3.
    EXPECT_GE(ant.mX + 5.0f, 128.0f);
}

TEST_F(PlayerTest, PickUpRaisesReachAndTheNextBombCarriesIt) {
    map.setTile(4, 3, POWERUP_RANGE);
    ant.reset(0, 3, 3);
    // The range changes only once the ant's cell becomes column 4, and the power-up tile then
    // turns EMPTY.
    while (ant.cellX() == 3) {
        ASSERT_TRUE(ant.tryMove(map, 16, 1, 0));
        if (ant.cellX() == 3) {
            EXPECT_EQ(ant.mBombRange, 2);
        }
    }
    EXPECT_EQ(ant.mBombRange, 3);
    EXPECT_EQ(map.getTile(4, 3), EMPTY);
    ASSERT_TRUE(ant.tryPlaceBomb(map));
    // The new bomb goes on cell 4 and carries the raised range 3.
    EXPECT_EQ(map.mBombs.back().mRange, 3);
    EXPECT_EQ(map.mBombs.back().mX, 4);
}

TEST_F(PlayerTest, StandingStillWithZeroTimeStillPicksUp) {
    map.setTile(3, 3, POWERUP_BOMB);
    ant.reset(0, 3, 3);
    // With no direction the move fails and the power-up under the ant stays.
    EXPECT_FALSE(ant.tryMove(map, 16, 0, 0));
    EXPECT_EQ(map.getTile(3, 3), POWERUP_BOMB);
    // Zero time with a direction still counts as a move: x stays 96, but the power-up is taken and
    // the limit rises to 2.
    EXPECT_TRUE(ant.tryMove(map, 0, 1, 0));
    EXPECT_EQ(ant.mX, 96.0f);
    EXPECT_EQ(ant.mMaxBombs, 2);
    EXPECT_EQ(map.getTile(3, 3), EMPTY);
}

TEST_F(PlayerTest, BombLimitFollowsPickedUpBombs) {
    ant.reset(0, 3, 3);
    ASSERT_TRUE(ant.tryPlaceBomb(map));
    EXPECT_FALSE(ant.tryPlaceBomb(map));
    ant.mActive = false;  // keep it out of its own flame
    // 2500 ms of map update lets the bomb go off, and its count is handed back to the owner
    // through the players passed in.
    map.update(2500, &ant, 1);
    EXPECT_EQ(ant.mActiveBombs, 0);
    EXPECT_TRUE(ant.tryPlaceBomb(map));
}

TEST_F(PlayerTest, ThreeBombsAtOnceAfterTwoPickUps) {
    map.setTile(3, 5, POWERUP_BOMB);
    map.setTile(3, 7, POWERUP_BOMB);
    ant.reset(0, 3, 3);
    ASSERT_TRUE(ant.tryPlaceBomb(map));
    EXPECT_FALSE(ant.tryPlaceBomb(map));
    int placed = 1;
    // Walking down over rows 5 and 7 raises the limit to 3; a bomb is tried after every step, yet
    // exactly three are laid in all.
    for (int i = 0; i < 60; ++i) {
        ant.tryMove(map, 16, 0, 1);
        if (ant.tryPlaceBomb(map)) {
            ++placed;
        }
    }
    EXPECT_EQ(ant.mMaxBombs, 3);
    EXPECT_EQ(placed, 3);
    EXPECT_EQ(ant.mActiveBombs, 3);
    EXPECT_EQ(map.mBombs.size(), 3u);
}

TEST_F(PlayerTest, BombGoesOnTheCellOfTheAntsCentre) {
    const struct {
        float x;
        int column;
    } cases[] = {{47.0f, 1}, {47.99f, 1}, {48.0f, 2}, {32.0f, 1}, {15.0f, 0}, {16.0f, 1}};
    for (const auto& c : cases) {
        Map board;
        Player p;
        p.reset(0, 0, 1);
        p.mX = c.x;
        ASSERT_TRUE(p.tryPlaceBomb(board)) << c.x;
        EXPECT_EQ(board.mBombs[0].mX, c.column) << c.x;
        EXPECT_EQ(board.mBombs[0].mOwner, 0);
        EXPECT_EQ(p.mActiveBombs, 1);
    }
}

TEST_F(PlayerTest, DeadAntNeitherMovesNorLaysBombs) {
    ant.reset(0, 3, 3);
    ant.mAlive = false;
    EXPECT_FALSE(ant.tryMove(map, 16, 1, 0));
    EXPECT_FALSE(ant.tryPlaceBomb(map));
    EXPECT_EQ(ant.mX, 96.0f);
    EXPECT_TRUE(map.mBombs.empty());
}

TEST_F(PlayerTest, HostileValuesStayDefined) {
    // Far-off, NaN and huge positions, plus an INT_MAX time step, must leave any bombs or flames
    // made on cells inside the board.
    const float positions[][2] = {{-1e30f, 96}, {1e30f, 96}, {96, NAN}, {65535, 65535}};
    for (const auto& pos : positions) {
        ant.reset(0, 3, 3);
        ant.mX = pos[0];
        ant.mY = pos[1];
        ant.tryMove(map, 16, 1, 0);
        ant.tryMove(map, INT_MAX, 0, -1);
        ant.tryPlaceBomb(map);
        (void)ant.cellX();
        (void)ant.cellY();
    }
    for (const ExplosionCell& cell : map.mExplosions) {
        EXPECT_TRUE(Map::inBounds(cell.mX, cell.mY));
    }
    for (const Bomb& bomb : map.mBombs) {
        EXPECT_TRUE(Map::inBounds(bomb.mX, bomb.mY));
    }
    ant.reset(0, 3, 3);
    // From cell 3 a 100000 ms step still stops below x = 928, the left edge of column 29.
    EXPECT_TRUE(ant.tryMove(map, 100000, 1, 0));  // a huge step stays on the board
    EXPECT_LT(ant.mX, 29 * 32.0f);
}

}  // namespace
