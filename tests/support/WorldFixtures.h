#pragma once
// Small boards for the world tests.

#include <string>

#include "Map.h"
#include "Player.h"

// Border walls and pillars, every other cell free floor: the generated layout without bricks.
inline void MakeOpenArena(Map& map) {
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const bool border = x == 0 || y == 0 || x == kBoardWidth - 1 || y == kBoardHeight - 1;
            const bool pillar = x % 2 == 0 && y % 2 == 0;
            map.mGrid[y][x] = (border || pillar) ? WALL : EMPTY;
        }
    }
    map.mBombs.clear();
    map.mExplosions.clear();
}

inline int CountBurning(const Map& map, int x, int y) {
    int count = 0;
    for (const ExplosionCell& cell : map.mExplosions) {
        if (cell.mX == x && cell.mY == y) {
            ++count;
        }
    }
    return count;
}

// The four slots from a picture, one letter each: '-' empty, 'A' playing,
// any other letter out.
inline void SetSlots(Player* players, const std::string& picture) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        players[slot] = Player();
        players[slot].mActive = picture[slot] != '-';
        players[slot].mAlive = picture[slot] == 'A';
    }
}
