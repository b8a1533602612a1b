/*
 * Tests whether a size-pixel square overlaps a cell's square with shared area, and applies that
 * test to an ant's damage box, inset from its position.
 */
#include "DamageBox.h"

bool boxOverlapsCell(float x, float y, int cellX, int cellY, float size) {
    const float cell = static_cast<float>(kCellSize);
    const float left = static_cast<float>(cellX) * cell;
    const float top = static_cast<float>(cellY) * cell;
    return x < left + cell && x + size > left && y < top + cell && y + size > top;
}

bool damageBoxTouches(const Player& player, int cellX, int cellY) {
    return boxOverlapsCell(player.mX + kDamageInset, player.mY + kDamageInset, cellX, cellY,
                           kDamageBox);
}
