#pragma once
// Where flames hit an ant: the 10-pixel square in its middle. The world's
// damage, the computer's sense of danger and the simulator's blame all ask
// here, so they agree on every cell.

#include "MapDefs.h"
#include "Player.h"

// Inline: every step asks this for every ant and cell near it.

// A size-pixel square at (x, y) and the cell's square share some area;
// touching edges do not count.
inline bool boxOverlapsCell(float x, float y, int cellX, int cellY, float size) {
    const float cell = static_cast<float>(kCellSize);
    const float left = static_cast<float>(cellX) * cell;
    const float top = static_cast<float>(cellY) * cell;
    return x < left + cell && x + size > left && y < top + cell && y + size > top;
}

// The ant's damage box overlaps the cell.
inline bool damageBoxTouches(const Player& player, int cellX, int cellY) {
    return boxOverlapsCell(player.mX + kDamageInset, player.mY + kDamageInset, cellX, cellY,
                           kDamageBox);
}

// True when pred(x, y) holds for a cell the ant's damage box overlaps: at
// most two by two cells, rows top down. Off the board only -1 and the far
// edge are asked, so pred checks its own bounds.
template <typename Pred>
bool anyDamageCell(const Player& player, Pred pred) {
    const float left = player.mX + kDamageInset;
    const float top = player.mY + kDamageInset;
    const int x0 = pixelToCell(left, kBoardWidth, CellRounding::Down);
    const int x1 = pixelToCell(left + kDamageBox, kBoardWidth, CellRounding::Down);
    const int y0 = pixelToCell(top, kBoardHeight, CellRounding::Down);
    const int y1 = pixelToCell(top + kDamageBox, kBoardHeight, CellRounding::Down);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (damageBoxTouches(player, x, y) && pred(x, y)) {
                return true;
            }
        }
    }
    return false;
}
