#pragma once
// Board units and cell codes shared by the board, players, AI, drawing and the wire format.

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
