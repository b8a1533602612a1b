#pragma once
// Faults the rules must never produce, looked for after each step by the
// simulator and by the board fuzzer.

#include <cstddef>
#include <string>

#include "Map.h"

class World;

struct WorldCheck {
    // A loaded or received bomb list may start out longer than the limit.
    std::size_t maxBombs = Map::kMaxBombs;
    // Ants in play hold a sane bomb count and stand on the board, not
    // inside a wall or brick; off for ants loaded with any values at all.
    bool players = true;
    // The board writes a text that reads back to the same text. Costs a
    // write and a read per check.
    bool boardText = false;
};

// What broke, or an empty text when every check holds.
std::string worldFault(const World& world, const WorldCheck& check = WorldCheck());
