#pragma once
// Board units, cell codes and the cell geometry shared by the board, players,
// AI, drawing and the wire format.

#include <cmath>

constexpr int kBoardWidth = 30;
constexpr int kBoardHeight = 22;
constexpr int kCellSize = 32;

// Cell codes as stored in Map::mGrid (and sent over the wire as their low byte).
enum : int {
    EMPTY = 0,
    WALL = 1,
    BRICK = 2,
    POWERUP_BOMB = 3,
    POWERUP_RANGE = 4,
};

constexpr bool onBoard(int x, int y) {
    return x >= 0 && x < kBoardWidth && y >= 0 && y < kBoardHeight;
}

// Walls and bricks stop ants and flames; every other code is floor to them.
constexpr bool isBlockingTile(int tile) {
    return tile == WALL || tile == BRICK;
}

// Neighbour directions right, left, down, up. Flames burn their arms and
// every search visits neighbours in this order, so it decides every tie.
struct CellDir {
    int dx;
    int dy;
};
inline constexpr CellDir kDirs[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// The 10-pixel square in the middle of an ant that flames hit, from the
// top-left corner of its 32-pixel square.
constexpr float kDamageInset = 11.0f;
constexpr float kDamageBox = 10.0f;

// Movement tests the covered cells rounding down; an ant's own cell and the
// computer's damage-box cells round toward zero.
enum class CellRounding { Down, TowardZero };

// Cell index of a pixel coordinate. Loaded games may hold any float, even
// one that is not a number: the result is pinned to -1..cellCount, which
// read as off the board, so the conversion never overflows.
inline int pixelToCell(float pixel, int cellCount, CellRounding rounding) {
    float cell = pixel / static_cast<float>(kCellSize);
    if (rounding == CellRounding::Down) {
        cell = std::floor(cell);
    }
    if (!(cell > -1.0f)) {
        return -1;
    }
    if (cell >= static_cast<float>(cellCount)) {
        return cellCount;
    }
    return static_cast<int>(cell);
}
