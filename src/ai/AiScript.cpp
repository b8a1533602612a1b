// Scripted computer players: the script search for a slot, the game state as
// a Lua table, and one protected call of the script's compute_input per step.

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "Ai.h"
#include "ScriptEngine.h"
#include "WholeFile.h"
#include "morvax/mxDebug.h"

namespace {

void pushNumberField(lua_State* L, const char* name, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

void pushIntField(lua_State* L, const char* name, int value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

void pushBoolField(lua_State* L, const char* name, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    lua_setfield(L, -2, name);
}

// Field name of the table at tableIdx by Lua's truth rule; pops it again.
bool getBoolField(lua_State* L, int tableIdx, const char* name) {
    lua_getfield(L, tableIdx, name);
    const bool pressed = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return pressed;
}

void pushTiles(lua_State* L) {
    lua_createtable(L, 0, 5);
    pushIntField(L, "EMPTY", EMPTY);
    pushIntField(L, "WALL", WALL);
    pushIntField(L, "BRICK", BRICK);
    pushIntField(L, "POWERUP_BOMB", POWERUP_BOMB);
    pushIntField(L, "POWERUP_RANGE", POWERUP_RANGE);
}

// Rows and columns keyed from 0, like the board's cells.
void pushGrid(lua_State* L, const Map& map) {
    lua_createtable(L, kBoardHeight - 1, 1);
    for (int y = 0; y < kBoardHeight; ++y) {
        lua_createtable(L, kBoardWidth - 1, 1);
        for (int x = 0; x < kBoardWidth; ++x) {
            lua_pushinteger(L, map.mGrid[y][x]);
            lua_rawseti(L, -2, x);
        }
        lua_rawseti(L, -2, y);
    }
}

// Only marked cells, and only rows that hold one: no value is ever false.
void pushDangerGrid(lua_State* L, const DangerGrid& danger) {
    lua_createtable(L, 0, 0);
    for (int y = 0; y < kBoardHeight; ++y) {
        bool rowOpen = false;
        for (int x = 0; x < kBoardWidth; ++x) {
            if (!danger[y][x]) {
                continue;
            }
            if (!rowOpen) {
                lua_createtable(L, 0, 0);
                rowOpen = true;
            }
            lua_pushboolean(L, 1);
            lua_rawseti(L, -2, x);
        }
        if (rowOpen) {
            lua_rawseti(L, -2, y);
        }
    }
}

void pushBombs(lua_State* L, const Map& map) {
    lua_createtable(L, static_cast<int>(map.mBombs.size()), 0);
    int key = 0;
    for (const Bomb& b : map.mBombs) {
        if (b.mExploded) {
            continue;
        }
        lua_createtable(L, 0, 5);
        pushIntField(L, "x", b.mX);
        pushIntField(L, "y", b.mY);
        pushIntField(L, "owner", b.mOwner);
        pushIntField(L, "range", b.mRange);
        pushIntField(L, "remaining_ms", b.mTimerMs);
        lua_rawseti(L, -2, ++key);
    }
}

void pushPlayers(lua_State* L, const Player* players) {
    lua_createtable(L, kPlayerSlots, 0);
    for (int i = 0; i < kPlayerSlots; ++i) {
        const Player& p = players[i];
        lua_createtable(L, 0, 11);
        pushIntField(L, "slot", i);
        pushNumberField(L, "x", p.mX);
        pushNumberField(L, "y", p.mY);
        pushIntField(L, "cell_x", p.cellX());
        pushIntField(L, "cell_y", p.cellY());
        pushBoolField(L, "active", p.mActive);
        pushBoolField(L, "alive", p.mAlive);
        pushIntField(L, "lives", p.mLives);
        pushIntField(L, "bomb_range", p.mBombRange);
        pushIntField(L, "max_bombs", p.mMaxBombs);
        pushIntField(L, "active_bombs", p.mActiveBombs);
        lua_rawseti(L, -2, i + 1);
    }
}

// How far ahead scripts see the walls coming.
constexpr int kClosingAheadMs = 10000;

// start_ms, and the cells that turn to wall within kClosingAheadMs (walls
// already are left out) by row and column, with the ms until they do.
void pushClosing(lua_State* L, const SuddenDeath& closing, const Map& map) {
    lua_createtable(L, 0, 2);
    pushIntField(L, "start_ms", closing.msUntilClosing());
    lua_createtable(L, 0, 0);
    const std::array<SuddenDeath::Cell, SuddenDeath::kCellCount>& order = SuddenDeath::order();
    for (int i = closing.closedCount(); i < SuddenDeath::kCellCount; ++i) {
        const int inMs = closing.closingMs(i) - closing.roundMs();
        if (inMs > kClosingAheadMs) {
            break;
        }
        const SuddenDeath::Cell& c = order[static_cast<size_t>(i)];
        if (map.getTile(c.x, c.y) == WALL) {
            continue;
        }
        lua_rawgeti(L, -1, c.y);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_createtable(L, 0, 0);
            lua_pushvalue(L, -1);
            lua_rawseti(L, -3, c.y);
        }
        lua_pushinteger(L, inMs);
        lua_rawseti(L, -2, c.x);
        lua_pop(L, 1);
    }
    lua_setfield(L, -2, "cells");
}

void pushGameState(lua_State* L, const Map& map, const Player* players, int aiSlot, int dtMs,
                   const DangerGrid& danger, const SuddenDeath* closing, AiLevel level) {
    lua_createtable(L, 0, 11);
    pushIntField(L, "self", aiSlot);
    lua_pushstring(L, aiLevelName(level));
    lua_setfield(L, -2, "level");
    pushIntField(L, "dt_ms", dtMs);
    pushIntField(L, "board_w", kBoardWidth);
    pushIntField(L, "board_h", kBoardHeight);
    pushTiles(L);
    lua_setfield(L, -2, "tiles");
    pushGrid(L, map);
    lua_setfield(L, -2, "grid");
    pushDangerGrid(L, danger);
    lua_setfield(L, -2, "danger");
    pushBombs(L, map);
    lua_setfield(L, -2, "bombs");
    pushPlayers(L, players);
    lua_setfield(L, -2, "players");
    if (closing != nullptr && closing->enabled()) {
        pushClosing(L, *closing, map);
        lua_setfield(L, -2, "closing");
    }
}

// Everything one scripted step touches in the state runs inside one protected
// call: the budget's reset, the lookup of compute_input (a metatable on _G may
// raise), building the table (out of memory), the script itself, reading the
// result (whose metatable may raise or loop) and what the call cost can then
// only fail the step, never take the game down.
struct StepCall {
    const Map* map;
    const Player* players;
    int slot;
    int dtMs;
    const DangerGrid* danger;
    NetInputMsg* out;
    const SuddenDeath* closing;
    AiLevel level;
    int lineEvents;
};

int runStep(lua_State* L) {
    StepCall* call = static_cast<StepCall*>(lua_touserdata(L, 1));
    ScriptEngine::setLineCounter(L, 0);
    lua_getglobal(L, "compute_input");
    pushGameState(L, *call->map, call->players, call->slot, call->dtMs, *call->danger,
                  call->closing, call->level);
    lua_call(L, 1, 1);
    if (lua_istable(L, -1)) {
        const int result = lua_gettop(L);
        NetInputMsg& out = *call->out;
        out.up = getBoolField(L, result, "up") ? 1 : 0;
        out.down = getBoolField(L, result, "down") ? 1 : 0;
        out.left = getBoolField(L, result, "left") ? 1 : 0;
        out.right = getBoolField(L, result, "right") ? 1 : 0;
        out.bomb = getBoolField(L, result, "bomb") ? 1 : 0;
    }
    // The hook counted up from 0 during the call.
    call->lineEvents = ScriptEngine::lineCounter(L);
    return 0;
}

int lookUpComputeInput(lua_State* L) {
    bool* isFunction = static_cast<bool*>(lua_touserdata(L, 1));
    lua_getglobal(L, "compute_input");
    *isFunction = lua_type(L, -1) == LUA_TFUNCTION;
    return 0;
}

enum class ScriptOpen { kNoFile, kBroken, kNoComputeInput, kOk };

// Runs the script in path once in a fresh state; out gets it when it
// defines compute_input.
ScriptOpen openScript(const std::string& path, std::unique_ptr<ScriptEngine>& out) {
    std::string code;
    if (!readWholeFile(path, code)) {
        return ScriptOpen::kNoFile;
    }
    std::unique_ptr<ScriptEngine> engine(new ScriptEngine());
    if (!engine->execute(std::move(code))) {
        return ScriptOpen::kBroken;
    }
    bool isFunction = false;
    std::string error;
    if (!engine->runProtected(lookUpComputeInput, &isFunction, error) || !isFunction) {
        return ScriptOpen::kNoComputeInput;
    }
    out = std::move(engine);
    return ScriptOpen::kOk;
}

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

void noteLineEvents(int events, AiController::ScriptStats& stats) {
    ++stats.calls;
    stats.lineEvents += events;
    stats.maxLineEvents = std::max(stats.maxLineEvents, events);
}

}  // namespace

void AiController::setScriptCandidates(int slot, std::vector<std::string> paths) {
    if (isPlayerSlot(slot)) {
        mScriptCandidates[slot] = std::move(paths);
    }
}

bool AiController::tryLoadSlotScript(int slot) {
    if (!isPlayerSlot(slot)) {
        return false;
    }
    mSlotScript[slot].reset();
    mSlotUsesLua[slot] = false;
    for (const std::string& path : mScriptCandidates[slot]) {
        if (loadScriptFile(slot, path)) {
            return true;
        }
    }
    return false;
}

bool AiController::loadScriptFile(int slot, const std::string& path) {
    std::unique_ptr<ScriptEngine> engine;
    switch (openScript(path, engine)) {
        case ScriptOpen::kNoFile:
            return false;
        case ScriptOpen::kBroken:
            mxLog(MX_LOG_ERROR, "AI slot %d: %s enthaelt einen Fehler, versuche naechste Quelle",
                  slot, path.c_str());
            return false;
        case ScriptOpen::kNoComputeInput:
            mxLog(MX_LOG_ERROR,
                  "AI slot %d: %s definiert keine compute_input()-Funktion, versuche naechste "
                  "Quelle",
                  slot, path.c_str());
            return false;
        case ScriptOpen::kOk:
            break;
    }
    mxLog(MX_LOG_INFO, "AI slot %d: gesteuert per %s", slot, path.c_str());
    mSlotScript[slot] = std::move(engine);
    mSlotUsesLua[slot] = true;
    mScriptFile[slot] = path;
    return true;
}

std::string scriptFileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string AiController::scriptName(int slot) const {
    return usesLua(slot) ? scriptFileName(mScriptFile[slot]) : std::string();
}

std::string AiController::scriptToLoad(int slot) const {
    if (!isPlayerSlot(slot)) {
        return std::string();
    }
    for (const std::string& path : mScriptCandidates[slot]) {
        std::unique_ptr<ScriptEngine> probe;
        if (openScript(path, probe) == ScriptOpen::kOk) {
            return scriptFileName(path);
        }
    }
    return std::string();
}

bool AiController::computeInputViaLua(int slot, const Map& map, const Player* players, int dtMs,
                                      const DangerGrid& danger, NetInputMsg& out,
                                      const SuddenDeath* closing) {
    if (!isPlayerSlot(slot) || !mSlotScript[slot] || mSlotScript[slot]->mL == nullptr) {
        return false;
    }
    NetInputMsg result = out;
    StepCall call{&map, players, slot, dtMs, &danger, &result, closing, mLevel[slot], 0};
    std::string error;
    if (!mSlotScript[slot]->runProtected(runStep, &call, error)) {
        mxLog(MX_LOG_ERROR,
              "AI slot %d: Laufzeitfehler in compute_input(): %s - schalte auf eingebaute KI um",
              slot, error.c_str());
        ++mScriptStats[slot].fallbacks;
        if (endsWith(error, "Script timeout!")) {
            ++mScriptStats[slot].overruns;
        }
        return false;
    }
    noteLineEvents(call.lineEvents, mScriptStats[slot]);
    out = result;
    return true;
}
