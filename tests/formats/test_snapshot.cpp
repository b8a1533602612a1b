// The game as a snapshot and back: rounding of positions, the bomb list and
// the burning cells, and what a client keeps of its own players.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Simulation.h"
#include "Snapshot.h"
#include "WorldFixtures.h"

namespace {

// Reads the snapshot's in-memory bytes at the same offsets the wire layout uses, so the tests
// below can address fields by wire offset.
const std::uint8_t* bytesOf(const NetSnapshot& snap) {
    return reinterpret_cast<const std::uint8_t*>(&snap);
}

// Examples: -0.5 rounds to -1, and -1 kept to 16 bits is 65535. 65537.6 rounds to 65538, which
// wraps to 2. NaN, infinity and -3e20 all give 0.
TEST(SnapshotPixel, RoundsHalvesAwayFromZeroAndKeepsSixteenBits) {
    const struct {
        float in;
        std::uint16_t out;
    } cases[] = {
        {100.5f, 101},
        {100.49f, 100},
        {0.0f, 0},
        {-0.4f, 0},
        {-0.5f, 65535},
        {928.0f, 928},
        {65536.0f, 0},
        {65537.6f, 2},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-3.0e20f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snapshotPixel(c.in), c.out) << c.in;
    }
}

class SnapshotOfAGame : public ::testing::Test {
protected:
    void SetUp() override {
        MakeOpenArena(mMap);
        mMap.setTile(3, 1, BRICK);
        mMap.setTile(29, 21, POWERUP_RANGE);
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            resetAtSpawn(mPlayers[slot], slot);
        }
        // 100.5 rounds up to 101 and 100.49 rounds down to 100, one case for each side of the
        // half.
        mPlayers[2].mX = 100.5f;
        mPlayers[2].mY = 100.49f;
        mPlayers[3].mAlive = false;
        mPlayers[1].mLives = 258;  // travels as its low 8 bits
    }
    Map mMap;
    Player mPlayers[kPlayerSlots];
};

TEST_F(SnapshotOfAGame, BuildsCellsPlayersBombsAndFlamesAtTheirBytes) {
    // The three bombs go into the map's list in this order, and that order is the order of the
    // snapshot's bomb entries.
    ASSERT_TRUE(mMap.placeBomb(1, 1, 0, 2));
    ASSERT_TRUE(mMap.placeBomb(5, 3, 1, 2));
    ASSERT_TRUE(mMap.placeBomb(28, 20, 2, 2));
    // Two flames share cell (4,5). The mask has one flag per cell, so they give a single flag, and
    // the flag sum below is 2.
    mMap.mExplosions.push_back(ExplosionCell(4, 5, 300));
    mMap.mExplosions.push_back(ExplosionCell(4, 5, 100));
    mMap.mExplosions.push_back(ExplosionCell(29, 21, 100));
    mMap.mExplosions.push_back(ExplosionCell(-1, 40, 100));  // off the board: not sent

    NetSnapshot snap;
    std::memset(static_cast<void*>(&snap), 0x5A, sizeof snap);  // every byte is written afresh
    buildSnapshot(mMap, mPlayers, snap);
    const std::uint8_t* b = bytesOf(snap);

    EXPECT_EQ(b[0], 0xBE);
    EXPECT_EQ(b[1], 0xB0);
    // setTile takes x then y, so (3,1) is row 1, column 3: offset 2 + 30 + 3.
    EXPECT_EQ(b[2 + 30 * 1 + 3], BRICK);
    EXPECT_EQ(b[661], POWERUP_RANGE);
    EXPECT_EQ(b[2], WALL);
    // slot 2 at x 100.5, y 100.49: bytes 678/679 and 680/681, low byte first
    EXPECT_EQ(b[678] | (b[679] << 8), 101);
    EXPECT_EQ(b[680] | (b[681] << 8), 100);
    // 258 & 0xFF is 2.
    EXPECT_EQ(b[662 + 7 * 1 + 6], 2);  // lives 258
    EXPECT_EQ(b[662 + 7 * 3 + 0], 1);  // active
    EXPECT_EQ(b[662 + 7 * 3 + 1], 0);  // not alive
    // three bombs in list order, then zero entries
    const std::uint8_t bombs[] = {1, 1, 1, 1, 5, 3, 1, 28, 20};
    // Each bomb entry is a present flag of 1, then x, then y. Owner and range are not sent.
    EXPECT_EQ(std::memcmp(b + 690, bombs, sizeof bombs), 0);
    for (int i = 690 + 9; i < 786; ++i) {
        EXPECT_EQ(b[i], 0) << i;
    }
    int flags = 0;
    // Summing the whole mask shows that only (4,5) and (29,21) are set and that the off-board cell
    // set nothing.
    for (int i = 786; i < 1446; ++i) {
        flags += b[i];
    }
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(b[786 + 30 * 5 + 4], 1);
    EXPECT_EQ(b[1445], 1);
}

TEST_F(SnapshotOfAGame, ApplyRebuildsBoardBombsFlamesAndPlayers) {
    ASSERT_TRUE(mMap.placeBomb(5, 3, 1, 4));
    mMap.mExplosions.push_back(ExplosionCell(4, 5, 300));
    mMap.mExplosions.push_back(ExplosionCell(4, 5, 100));
    NetSnapshot snap;
    buildSnapshot(mMap, mPlayers, snap);

    Map client;
    // The client starts from a different generated board, so the grid comparison shows
    // applySnapshot overwrote every cell.
    client.generate(7);
    Player shown[kPlayerSlots];
    shown[2].mBombRange = 5;
    shown[2].mMaxBombs = 3;
    shown[2].mActiveBombs = 1;
    applySnapshot(snap, client, shown);

    EXPECT_EQ(std::memcmp(client.mGrid, mMap.mGrid, sizeof client.mGrid), 0);
    ASSERT_EQ(client.mBombs.size(), 1u);
    const Bomb& bomb = client.mBombs[0];
    EXPECT_EQ(bomb.mX, 5);
    EXPECT_EQ(bomb.mY, 3);
    EXPECT_EQ(bomb.mOwner, 0);
    // The snapshot carries no owner, range or fuse, so an applied bomb has them as zero.
    EXPECT_EQ(bomb.mRange, 0);
    EXPECT_EQ(bomb.mTimerMs, 0);
    EXPECT_FALSE(bomb.mExploded);
    ASSERT_EQ(client.mExplosions.size(), 1u);  // two cells on one cell arrive as one
    EXPECT_EQ(client.mExplosions[0].mX, 4);
    EXPECT_EQ(client.mExplosions[0].mY, 5);
    // A mask flag carries no remaining time. Each applied flame gets 500 ms, whatever time the
    // server's flame had left.
    EXPECT_EQ(client.mExplosions[0].mRemainingMs, 500);

    EXPECT_EQ(shown[2].mId, 2);
    // The client gets the rounded pixels, not the server's 100.5 and 100.49.
    EXPECT_FLOAT_EQ(shown[2].mX, 101.0f);
    EXPECT_FLOAT_EQ(shown[2].mY, 100.0f);
    EXPECT_TRUE(shown[2].mActive);
    EXPECT_FALSE(shown[3].mAlive);
    EXPECT_EQ(shown[1].mLives, 2);
    // Only the simulation uses these, and a client runs none.
    EXPECT_EQ(shown[2].mBombRange, 5);
    EXPECT_EQ(shown[2].mMaxBombs, 3);
    EXPECT_EQ(shown[2].mActiveBombs, 1);

    // Built again from the client's picture, the same bytes travel.
    NetSnapshot again;
    buildSnapshot(client, shown, again);
    // Applying and rebuilding is lossless for everything the snapshot carries, because fields it
    // does not carry are dropped on both trips.
    EXPECT_EQ(std::memcmp(&again, &snap, sizeof snap), 0);
}

TEST(SnapshotBytes, AnyBytesApplyWithinTheBoardsLimits) {
    NetSnapshot snap;
    // With every byte 0xFF, every bomb slot counts as present and every mask cell as burning. The
    // lists can still grow no larger than the slot count and the board size.
    std::memset(static_cast<void*>(&snap), 0xFF, sizeof snap);
    Map map;
    Player players[kPlayerSlots];
    applySnapshot(snap, map, players);
    EXPECT_EQ(map.mBombs.size(), static_cast<std::size_t>(kNetBombSlots));
    EXPECT_EQ(map.mExplosions.size(), static_cast<std::size_t>(kBoardWidth * kBoardHeight));
    EXPECT_EQ(map.getTile(0, 0), 255);
    // Positions are taken as raw 16-bit pixels, so 0xFFFF becomes 65535.0.
    EXPECT_FLOAT_EQ(players[0].mX, 65535.0f);
    EXPECT_EQ(players[3].mLives, 255);
}

}  // namespace
