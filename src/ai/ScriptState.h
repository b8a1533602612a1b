#pragma once
// The game state a script's compute_input reads, pushed as one new table per
// call. Its board tables (tiles, grid, danger and their rows) are views: new
// empty tables each call that read a snapshot of the board through their
// metatable. A snapshot is built again only where the board changed and is
// never changed afterwards, so a state a script keeps from an earlier call
// still reads as it did then, and what a script writes into a view stays in
// that call's view.

#include "Ai.h"
#include "AiLevel.h"
#include "SuddenDeath.h"

struct lua_State;

struct ScriptStepState {
    const Map* map;
    const Player* players;
    int slot;
    int dtMs;
    const DangerGrid* danger;
    const SuddenDeath* closing;
    AiLevel level;
};

// Pushes the state table; only inside a protected call, as it needs memory.
void pushScriptState(lua_State* L, const ScriptStepState& step);
