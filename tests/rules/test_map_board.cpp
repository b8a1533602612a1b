/*
 * Checks Map's board queries and generation. Cells outside the board read as wall and ignore
 * writes, walkability depends on tile and live bombs, and the collision box is tested at cell
 * edges and for any float position. Spawn corners wrap by slot. generate is compared with fixed
 * golden rows for one seed, then checked for board invariants, determinism and cleared bombs and
 * explosions over many seeds. Finally, a player reset on each spawn corner must be able to walk
 * one cell out in every direction not blocked by a pillar.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "Map.h"
#include "Player.h"
#include "WorldFixtures.h"

namespace {

// Seed 1000 (the first test-mode round), computed by a separate MT19937 + multiply-and-reject
// implementation written in Python, not by the game's code.
const char* const kGoldenSeed1000[kBoardHeight] = {
    "111111111111111111111111111111", "100020222002222222002200020001",
    "101012101012101010121210121011", "100220220200202002202022020001",
    "121210121210101212101212121211", "100222000022220222220002222201",
    "121212101210121212121212121211", "122222222000022222202002222021",
    "121010121210121010121012101211", "120002020222002222022000200221",
    "121212121212101212121010101211", "122022200002222222200222002221",
    "101010121212121012121212121011", "102222200022022022000020222221",
    "121212121210121012121210101011", "122202200222222020202020222221",
    "121210121012121012121212101011", "122222200222222022220022222201",
    "101212121012121212121212121011", "100022222002002222200220000001",
    "101010101012121212101012101001", "111111111111111111111111111111",
};

TEST(MapQueries, OutsideTheBoardIsWallAndWritesAreIgnored) {
    Map map;
    // Each pair lies just past one edge of the 30 by 22 board, or far beyond it, as with 1 << 30.
    const int outside[][2] = {{-1, 0}, {30, 5}, {3, 22}, {-100000, 7}, {5, 1 << 30}};
    for (const auto& cell : outside) {
        EXPECT_EQ(map.getTile(cell[0], cell[1]), WALL);
        EXPECT_FALSE(Map::inBounds(cell[0], cell[1]));
        EXPECT_FALSE(map.isWalkable(cell[0], cell[1]));
        // The write lands nowhere; the all-EMPTY check below shows no cell of a fresh board was
        // changed by it.
        map.setTile(cell[0], cell[1], BRICK);
    }
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            ASSERT_EQ(map.mGrid[y][x], EMPTY);
        }
    }
    EXPECT_TRUE(Map::inBounds(0, 0));
    EXPECT_TRUE(Map::inBounds(29, 21));
}

TEST(MapQueries, WalkabilityByTileAndBomb) {
    Map map;
    const struct {
        int tile;
        bool walkable;
    } cases[] = {{EMPTY, true},         {WALL, false}, {BRICK, false}, {POWERUP_BOMB, true},
                 {POWERUP_RANGE, true}, {7, true},     {-3, true}};
    for (const auto& c : cases) {
        map.setTile(5, 5, c.tile);
        EXPECT_EQ(map.isWalkable(5, 5), c.walkable) << "tile " << c.tile;
    }
    map.setTile(5, 5, EMPTY);
    ASSERT_TRUE(map.placeBomb(5, 5, 0, 2));
    EXPECT_TRUE(map.hasBombAt(5, 5));
    EXPECT_FALSE(map.isWalkable(5, 5));
    // Gone off but not yet removed: no longer an obstacle.
    map.mBombs[0].mExploded = true;
    EXPECT_FALSE(map.hasBombAt(5, 5));
    EXPECT_TRUE(map.isWalkable(5, 5));
    // With cells 32 pixels wide, the box moves from pixel (128, 160) to (160, 160), straight onto
    // the exploded bomb's cell (5, 5).
    EXPECT_TRUE(map.canOccupy(32.0f * 4, 32.0f * 5, 32.0f * 5, 32.0f * 5));
}

TEST(MapQueries, CollisionBoxEdgeAgainstBrick) {
    Map map;
    MakeOpenArena(map);
    map.setTile(2, 1, BRICK);
    // At x = 37 the box spans pixels 42..64 and stays in column 1; at 38 it reaches column 2.
    EXPECT_TRUE(map.canOccupy(32, 32, 37, 32));
    EXPECT_FALSE(map.canOccupy(32, 32, 38, 32));
    // Half a cell into the top border is still allowed: the box starts 5 pixels in.
    EXPECT_TRUE(map.canOccupy(32, 32, 32, 27));
    // With the box starting 5 pixels in, y = 27 puts its top at pixel 32, the first row inside the
    // border, while 26.9 puts it at 31.9, inside the wall row.
    EXPECT_FALSE(map.canOccupy(32, 32, 32, 26.9f));
}

TEST(MapQueries, CollisionIsSafeForAnyPosition) {
    Map map;
    MakeOpenArena(map);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float positions[][2] = {{-1e30f, 32}, {1e30f, 32}, {32, -1e30f}, {32, 1e30f},
                                  {nan, 32},    {32, nan},   {inf, -inf},  {65535, 65535}};
    for (const auto& p : positions) {
        EXPECT_FALSE(map.canOccupy(32, 32, p[0], p[1])) << p[0] << "," << p[1];
    }
}

TEST(MapQueries, SpawnCornersWrapBySlot) {
    const int expected[4][2] = {{1, 1}, {28, 1}, {1, 20}, {28, 20}};
    // Negative indices are included; the expected slot uses a non-negative modulo, so index -1
    // gives ((-1 % 4) + 4) % 4 = 3, the corner (28, 20).
    for (int index = -8; index < 8; ++index) {
        int x = -1;
        int y = -1;
        Map::spawnCorner(index, x, y);
        const int slot = ((index % 4) + 4) % 4;
        EXPECT_EQ(x, expected[slot][0]) << index;
        EXPECT_EQ(y, expected[slot][1]) << index;
    }
}

TEST(MapGeneration, GoldenBoardForSeed1000) {
    Map map;
    map.generate(1000);
    for (int y = 0; y < kBoardHeight; ++y) {
        std::string row;
        for (int x = 0; x < kBoardWidth; ++x) {
            // Each tile is written as the digit '0' plus its code, so the golden rows hold one
            // character per cell.
            row.push_back(static_cast<char>('0' + map.mGrid[y][x]));
        }
        EXPECT_EQ(row, kGoldenSeed1000[y]) << "row " << y;
    }
}

void ExpectBoardInvariants(const Map& map, uint32_t seed) {
    SCOPED_TRACE(seed);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const int tile = map.mGrid[y][x];
            const bool border = x == 0 || y == 0 || x == kBoardWidth - 1 || y == kBoardHeight - 1;
            const bool pillar = x % 2 == 0 && y % 2 == 0;
            // (28, 20) has both coordinates even and would count as a pillar, so the spawn
            // exception has to be checked first.
            if (x == 28 && y == 20) {
                ASSERT_EQ(tile, EMPTY) << "slot 3 spawn";
            } else if (border || pillar) {
                ASSERT_EQ(tile, WALL) << x << "," << y;
            } else {
                ASSERT_TRUE(tile == EMPTY || tile == BRICK) << x << "," << y << " = " << tile;
            }
        }
    }
    for (int slot = 0; slot < 4; ++slot) {
        int cx = 0;
        int cy = 0;
        Map::spawnCorner(slot, cx, cy);
        // Flips the pocket offsets so they point from each corner toward the board's interior:
        // corners past column 14 or row 10 walk in the negative direction.
        const int sx = cx > 14 ? -1 : 1;
        const int sy = cy > 10 ? -1 : 1;
        for (const auto& offset : Map::pocket) {
            const int x = cx + offset[0] * sx;
            const int y = cy + offset[1] * sy;
            // Pocket cells must be empty, except where both coordinates are even, which stay
            // pillars; the corner itself is exempt because slot 3's corner (28, 20) is even-even.
            const bool pillar = x % 2 == 0 && y % 2 == 0 && !(x == cx && y == cy);
            ASSERT_EQ(map.mGrid[y][x], pillar ? WALL : EMPTY)
                << "slot " << slot << " " << x << "," << y;
        }
        ASSERT_TRUE(map.isWalkable(cx, cy)) << "slot " << slot;
    }
}

TEST(MapGeneration, InvariantsAndDeterminismOverManySeeds) {
    for (uint32_t i = 0; i < 400; ++i) {
        // Seeds 0..299, then 100 seeds counting down from 0xFFFFFFFF in steps of 40503, so the top
        // of the range is covered too.
        const uint32_t seed = i < 300 ? i : 0xFFFFFFFFu - (i - 300) * 40503u;
        Map map;
        // A bomb and a burning cell are left on the board first, so the test checks that generate
        // clears both.
        map.placeBomb(3, 3, 0, 2);
        map.mExplosions.emplace_back(4, 4, 500);
        map.generate(seed);
        EXPECT_TRUE(map.mBombs.empty());
        EXPECT_TRUE(map.mExplosions.empty());
        ExpectBoardInvariants(map, seed);

        Map again;
        again.generate(seed);
        // Generating the same seed on a fresh Map must give a byte-identical grid.
        ASSERT_EQ(0, std::memcmp(map.mGrid, again.mGrid, sizeof(map.mGrid))) << seed;
    }
    // Slot 0's corner spelt out: the L of free cells round the pillar at (2, 2).
    Map map;
    map.generate(77);
    for (const auto& c : {std::pair{1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}, {3, 2}, {2, 3}}) {
        EXPECT_EQ(map.getTile(c.first, c.second), EMPTY);
    }
    EXPECT_EQ(map.getTile(2, 2), WALL);
}

TEST(MapGeneration, DifferentSeedsGiveDifferentBoards) {
    Map a;
    Map b;
    a.generate(1);
    b.generate(2);
    // Only requires that the two grids differ in at least one byte.
    EXPECT_NE(0, std::memcmp(a.mGrid, b.mGrid, sizeof(a.mGrid)));
}

// Every slot's ant, reset on its corner, walks out of its spawn cell along the pocket, in each
// direction where no pillar stands next to the corner.
TEST(MapGeneration, EverySlotCanWalkOutOfItsSpawn) {
    for (uint32_t seed = 0; seed < 200; ++seed) {
        Map map;
        // The multiplication wraps in 32-bit unsigned arithmetic, spreading the 200 seeds over the
        // whole range.
        map.generate(seed * 2654435761u);
        for (int slot = 0; slot < 4; ++slot) {
            int cx = 0;
            int cy = 0;
            Map::spawnCorner(slot, cx, cy);
            // One horizontal and one vertical direction, each pointing from the corner toward the
            // interior.
            const int dirs[2][2] = {{cx > 14 ? -1 : 1, 0}, {0, cy > 10 ? -1 : 1}};
            int exits = 0;
            for (const auto& dir : dirs) {
                // A wall next to the corner is no exit and is not counted.
                if (map.getTile(cx + dir[0], cy + dir[1]) == WALL) {
                    continue;
                }
                ++exits;
                Player player;
                player.reset(slot, cx, cy);
                // Twelve 16 ms moves must carry the player exactly one cell over, into the
                // neighbour cell.
                for (int step = 0; step < 12; ++step) {
                    player.tryMove(map, 16, dir[0], dir[1]);
                }
                EXPECT_EQ(player.cellX(), cx + dir[0]) << "seed " << seed << " slot " << slot;
                EXPECT_EQ(player.cellY(), cy + dir[1]) << "seed " << seed << " slot " << slot;
            }
            // Slots 1 and 2 need only one exit because a pillar stands beside them: for slot 1 at
            // (28, 1), the cell below is (28, 2), which has both coordinates even.
            EXPECT_GE(exits, slot == 0 || slot == 3 ? 2 : 1) << "slot " << slot;
        }
    }
}

}  // namespace
