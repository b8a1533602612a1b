// Conversion between the game and its snapshot, see Snapshot.h.

#include "Snapshot.h"

#include <algorithm>
#include <cmath>

// std::lround rounds halves away from zero, and the cast through uint32 keeps the low 16 bits
// modulo 2^16. So 12.5 travels as 13, and -0.6 becomes -1 and then 65535.
std::uint16_t snapshotPixel(float position) {
    // Far outside any board, and not a number, there is nothing to round.
    constexpr float kLimit = 1.0e9f;
    // NaN fails both comparisons, so it lands here too.
    if (!(position > -kLimit && position < kLimit)) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::lround(position)) & 0xFFFFu);
}

void buildSnapshot(const Map& map, const Player* players, NetSnapshot& snap) {
    // Starts from a value-initialised snapshot, so bomb slots past the last bomb stay inactive and
    // the flame mask starts all zero.
    snap = NetSnapshot();
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            snap.grid[y][x] = static_cast<std::uint8_t>(map.mGrid[y][x]);
        }
    }
    for (int slot = 0; slot < kNetPlayerSlots; ++slot) {
        const Player& p = players[slot];
        NetPlayerState& out = snap.players[slot];
        out.active = p.mActive ? 1 : 0;
        out.alive = p.mAlive ? 1 : 0;
        out.x = snapshotPixel(p.mX);
        out.y = snapshotPixel(p.mY);
        out.lives = static_cast<std::uint8_t>(p.mLives);
    }
    // Bombs past kNetBombSlots are not sent at all.
    const std::size_t bombs = std::min<std::size_t>(map.mBombs.size(), kNetBombSlots);
    for (std::size_t i = 0; i < bombs; ++i) {
        const Bomb& bomb = map.mBombs[i];
        snap.bombs[i].active = 1;
        snap.bombs[i].x = static_cast<std::uint8_t>(bomb.mX);
        snap.bombs[i].y = static_cast<std::uint8_t>(bomb.mY);
    }
    for (const ExplosionCell& cell : map.mExplosions) {
        // The mask is indexed by cell, so flames off the board are dropped rather than written out
        // of range.
        if (Map::inBounds(cell.mX, cell.mY)) {
            snap.explosionMask[cell.mY][cell.mX] = 1;
        }
    }
}

void applySnapshot(const NetSnapshot& snap, Map& map, Player* players) {
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            map.mGrid[y][x] = snap.grid[y][x];
        }
    }
    map.mBombs.clear();
    for (const NetBombState& bomb : snap.bombs) {
        if (bomb.active != 0) {
            // Only the position is carried, so the other three constructor arguments are rebuilt
            // as zero.
            map.mBombs.push_back(Bomb(bomb.x, bomb.y, 0, 0, 0));
        }
    }
    map.mExplosions.clear();
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            if (snap.explosionMask[y][x] != 0) {
                // Every flame gets the same kSnapshotFlameMs, whatever time it really had left.
                map.mExplosions.push_back(ExplosionCell(x, y, kSnapshotFlameMs));
            }
        }
    }
    for (int slot = 0; slot < kNetPlayerSlots; ++slot) {
        const NetPlayerState& in = snap.players[slot];
        Player& p = players[slot];
        // The id is taken from the slot index, not from the snapshot.
        p.mId = slot;
        p.mActive = in.active != 0;
        p.mAlive = in.alive != 0;
        p.mX = static_cast<float>(in.x);
        p.mY = static_cast<float>(in.y);
        p.mLives = in.lives;
    }
}
