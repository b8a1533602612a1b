#include "ScriptState.h"

#include <lua.hpp>

#include <array>
#include <cstring>

namespace {

// Registry key of a state's snapshots (its address is the key).
const char kCacheKey = 0;

// Slots of the cache table.
enum CacheSlot { kBoardCopy = 1, kGridMeta, kDangerMeta, kTilesMeta, kKeys, kCacheSlots = kKeys };

// Field names, interned once per state: a field set by a kept string skips
// hashing its name again, and the players' fields are set every call.
enum Key {
    kSelf,
    kLevel,
    kDtMs,
    kBoardW,
    kBoardH,
    kTiles,
    kGrid,
    kDanger,
    kBombs,
    kPlayers,
    kClosing,
    kX,
    kY,
    kOwner,
    kRange,
    kRemainingMs,
    kSlot,
    kCellX,
    kCellY,
    kActive,
    kAlive,
    kLives,
    kBombRange,
    kMaxBombs,
    kActiveBombs,
    kStartMs,
    kCells,
    kKeyCount
};
const char* const kKeyNames[kKeyCount] = {
    "self",   "level",        "dt_ms",     "board_w",      "board_h",  "tiles",  "grid",
    "danger", "bombs",        "players",   "closing",      "x",        "y",      "owner",
    "range",  "remaining_ms", "slot",      "cell_x",       "cell_y",   "active", "alive",
    "lives",  "bomb_range",   "max_bombs", "active_bombs", "start_ms", "cells"};

// The board as its snapshots were last taken.
struct BoardCopy {
    Map::Grid grid;
    DangerGrid danger;
    bool gridTaken;
    bool dangerTaken;
};

// Sets field k of the table below the value pushed by push.
template <typename Push>
void setField(lua_State* L, int keys, Key k, Push push) {
    lua_rawgeti(L, keys, k + 1);
    push();
    lua_rawset(L, -3);
}

void setInt(lua_State* L, int keys, Key k, int value) {
    setField(L, keys, k, [&] { lua_pushinteger(L, value); });
}

void setNumber(lua_State* L, int keys, Key k, double value) {
    setField(L, keys, k, [&] { lua_pushnumber(L, value); });
}

void setBool(lua_State* L, int keys, Key k, bool value) {
    setField(L, keys, k, [&] { lua_pushboolean(L, value ? 1 : 0); });
}

// Moves the table on top into field k of the table below it.
void setTop(lua_State* L, int keys, Key k) {
    lua_rawgeti(L, keys, k + 1);
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

// --- Views -------------------------------------------------------------
// A view's metatable keeps at [1] the table whose keys the view lists: the
// snapshot itself (a row), or the metatables of its rows (a board).

// Pushes that table; false (nothing pushed) for a value that is no view.
bool pushViewKeys(lua_State* L, int view) {
    if (!lua_getmetatable(L, view)) {
        return false;
    }
    lua_rawgeti(L, -1, 1);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

int viewLen(lua_State* L) {
    size_t n = 0;
    if (pushViewKeys(L, 1)) {
        n = lua_rawlen(L, -1);
    }
    lua_pushinteger(L, static_cast<lua_Integer>(n));
    return 1;
}

// next() over the snapshot's keys, with the values read through the view.
int viewNext(lua_State* L) {
    lua_settop(L, 2);
    if (!lua_istable(L, 1) || !pushViewKeys(L, 1)) {
        return 0;
    }
    lua_pushvalue(L, 2);
    if (lua_next(L, 3) == 0) {
        return 0;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_gettable(L, 1);
    return 2;
}

int viewPairs(lua_State* L) {
    lua_pushcfunction(L, viewNext);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

int viewIpairsStep(lua_State* L) {
    const lua_Integer i = luaL_checkinteger(L, 2) + 1;
    lua_pushinteger(L, i);
    lua_pushvalue(L, -1);
    lua_gettable(L, 1);
    return lua_isnil(L, -1) ? 0 : 2;
}

int viewIpairs(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushcfunction(L, viewIpairsStep);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

// A new view with the metatable at metaIdx, room for rows rows made in it.
void pushView(lua_State* L, int metaIdx, int rows = 0) {
    metaIdx = lua_absindex(L, metaIdx);
    lua_createtable(L, 0, rows);
    lua_pushvalue(L, metaIdx);
    lua_setmetatable(L, -2);
}

// A board's row, made when first read and kept in the board's view for the
// rest of the call, so the same row reads as the same table.
int rowOnFirstRead(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    if (!pushViewKeys(L, 1)) {
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, 3);
    if (!lua_istable(L, -1)) {
        return 1;
    }
    pushView(L, -1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, 1);
    return 1;
}

// Replaces the table on top by the metatable of its views. Rows read the
// table itself; a board (index given) makes its rows' views on reading.
void makeViewMeta(lua_State* L, lua_CFunction index) {
    lua_createtable(L, 1, 5);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, 1);
    if (index != nullptr) {
        lua_pushcfunction(L, index);
    } else {
        lua_pushvalue(L, -2);
    }
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, viewLen);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, viewPairs);
    lua_setfield(L, -2, "__pairs");
    lua_pushcfunction(L, viewIpairs);
    lua_setfield(L, -2, "__ipairs");
    // Scripts can neither reach the snapshot by getmetatable nor swap it.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_remove(L, -2);
}

// --- Snapshots ---------------------------------------------------------

// Grid row y: tile codes keyed 0 to 29.
void pushGridRow(lua_State* L, const Map& map, int y) {
    lua_createtable(L, kBoardWidth - 1, 1);
    for (int x = 0; x < kBoardWidth; ++x) {
        lua_pushinteger(L, map.mGrid[y][x]);
        lua_rawseti(L, -2, x);
    }
}

// Danger row y: true at marked cells only; false when no cell is marked.
bool pushDangerRow(lua_State* L, const DangerGrid& danger, int y) {
    bool open = false;
    for (int x = 0; x < kBoardWidth; ++x) {
        if (!danger[y][x]) {
            continue;
        }
        if (!open) {
            lua_createtable(L, 0, 0);
            open = true;
        }
        lua_pushboolean(L, 1);
        lua_rawseti(L, -2, x);
    }
    return open;
}

// Takes a new board snapshot at the cache's slot when a row changed: changed
// rows anew, the others shared with the last snapshot. pushRow pushes row y's
// snapshot and returns true, or returns false for a row that is absent.
template <typename PushRow>
void retake(lua_State* L, int cache, CacheSlot slot, bool taken, const bool* changed, int rowsArray,
            PushRow pushRow) {
    lua_rawgeti(L, cache, slot);
    const int oldMeta = lua_gettop(L);
    const bool reuse = taken && lua_istable(L, oldMeta);
    if (reuse) {
        lua_rawgeti(L, oldMeta, 1);
    } else {
        lua_pushnil(L);
    }
    const int oldRows = lua_gettop(L);
    const bool oldRowsOk = lua_istable(L, oldRows);
    lua_createtable(L, rowsArray, rowsArray > 0 ? 1 : 0);
    for (int y = 0; y < kBoardHeight; ++y) {
        if (!reuse || !oldRowsOk || changed[y]) {
            if (!pushRow(y)) {
                continue;
            }
            makeViewMeta(L, nullptr);
        } else {
            lua_rawgeti(L, oldRows, y);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                continue;
            }
        }
        lua_rawseti(L, -2, y);
    }
    makeViewMeta(L, rowOnFirstRead);
    lua_rawseti(L, cache, slot);
    lua_settop(L, oldMeta - 1);
}

// A board's snapshot at the cache's slot, taken again when a row differs
// from the copy (rowChanged) or the slot holds no snapshot; taken then marks
// the copy as brought up to date by the caller.
template <typename RowChanged, typename PushRow>
bool refreshBoard(lua_State* L, int cache, CacheSlot slot, bool taken, RowChanged rowChanged,
                  int rowsArray, PushRow pushRow) {
    bool changed[kBoardHeight];
    bool any = !taken;
    for (int y = 0; y < kBoardHeight; ++y) {
        changed[y] = rowChanged(y);
        any = any || changed[y];
    }
    lua_rawgeti(L, cache, slot);
    any = any || !lua_istable(L, -1);
    lua_pop(L, 1);
    if (any) {
        retake(L, cache, slot, taken, changed, rowsArray, pushRow);
    }
    return any;
}

void refreshGrid(lua_State* L, int cache, BoardCopy& copy, const Map& map) {
    const auto rowChanged = [&](int y) {
        return std::memcmp(copy.grid[y], map.mGrid[y], sizeof copy.grid[y]) != 0;
    };
    const auto pushRow = [&](int y) {
        pushGridRow(L, map, y);
        return true;
    };
    if (refreshBoard(L, cache, kGridMeta, copy.gridTaken, rowChanged, kBoardHeight - 1, pushRow)) {
        std::memcpy(copy.grid, map.mGrid, sizeof copy.grid);
        copy.gridTaken = true;
    }
}

void refreshDanger(lua_State* L, int cache, BoardCopy& copy, const DangerGrid& danger) {
    const auto rowChanged = [&](int y) { return copy.danger[y] != danger[y]; };
    const auto pushRow = [&](int y) { return pushDangerRow(L, danger, y); };
    if (refreshBoard(L, cache, kDangerMeta, copy.dangerTaken, rowChanged, 0, pushRow)) {
        copy.danger = danger;
        copy.dangerTaken = true;
    }
}

void pushTilesMeta(lua_State* L) {
    lua_createtable(L, 0, 5);
    const std::array<std::pair<const char*, int>, 5> tiles = {{{"EMPTY", EMPTY},
                                                               {"WALL", WALL},
                                                               {"BRICK", BRICK},
                                                               {"POWERUP_BOMB", POWERUP_BOMB},
                                                               {"POWERUP_RANGE", POWERUP_RANGE}}};
    for (const auto& t : tiles) {
        lua_pushinteger(L, t.second);
        lua_setfield(L, -2, t.first);
    }
    makeViewMeta(L, nullptr);
}

// The cache as a script may have left it (debug.getregistry reaches it):
// anything not as built is built again.
bool cacheIntact(lua_State* L, int cache) {
    if (!lua_istable(L, cache)) {
        return false;
    }
    lua_rawgeti(L, cache, kBoardCopy);
    const bool copyOk = lua_type(L, -1) == LUA_TUSERDATA && lua_rawlen(L, -1) == sizeof(BoardCopy);
    lua_rawgeti(L, cache, kTilesMeta);
    const bool tilesOk = lua_istable(L, -1);
    lua_rawgeti(L, cache, kKeys);
    bool keysOk = lua_istable(L, -1) && lua_rawlen(L, -1) == kKeyCount;
    if (keysOk) {
        for (int k = 1; k <= kKeyCount && keysOk; ++k) {
            lua_rawgeti(L, -1, k);
            keysOk = lua_type(L, -1) == LUA_TSTRING;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 3);
    return copyOk && tilesOk && keysOk;
}

// Pushes the state's cache table, built on first use.
int pushCache(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey);
    if (cacheIntact(L, lua_gettop(L))) {
        return lua_gettop(L);
    }
    lua_pop(L, 1);
    lua_createtable(L, kCacheSlots, 0);
    BoardCopy* copy = static_cast<BoardCopy*>(lua_newuserdata(L, sizeof(BoardCopy)));
    std::memset(copy, 0, sizeof *copy);
    lua_rawseti(L, -2, kBoardCopy);
    lua_pushboolean(L, 0);
    lua_rawseti(L, -2, kGridMeta);
    lua_pushboolean(L, 0);
    lua_rawseti(L, -2, kDangerMeta);
    pushTilesMeta(L);
    lua_rawseti(L, -2, kTilesMeta);
    lua_createtable(L, kKeyCount, 0);
    for (int k = 0; k < kKeyCount; ++k) {
        lua_pushstring(L, kKeyNames[k]);
        lua_rawseti(L, -2, k + 1);
    }
    lua_rawseti(L, -2, kKeys);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCacheKey);
    return lua_gettop(L);
}

// --- Plain tables: what changes every step ------------------------------

void pushBombs(lua_State* L, int keys, const Map& map) {
    lua_createtable(L, static_cast<int>(map.mBombs.size()), 0);
    int n = 0;
    for (const Bomb& b : map.mBombs) {
        if (b.mExploded) {
            continue;
        }
        lua_createtable(L, 0, 5);
        setInt(L, keys, kX, b.mX);
        setInt(L, keys, kY, b.mY);
        setInt(L, keys, kOwner, b.mOwner);
        setInt(L, keys, kRange, b.mRange);
        setInt(L, keys, kRemainingMs, b.mTimerMs);
        lua_rawseti(L, -2, ++n);
    }
}

void pushPlayers(lua_State* L, int keys, const Player* players) {
    lua_createtable(L, kPlayerSlots, 0);
    for (int i = 0; i < kPlayerSlots; ++i) {
        const Player& p = players[i];
        lua_createtable(L, 0, 11);
        setInt(L, keys, kSlot, i);
        setNumber(L, keys, kX, p.mX);
        setNumber(L, keys, kY, p.mY);
        setInt(L, keys, kCellX, p.cellX());
        setInt(L, keys, kCellY, p.cellY());
        setBool(L, keys, kActive, p.mActive);
        setBool(L, keys, kAlive, p.mAlive);
        setInt(L, keys, kLives, p.mLives);
        setInt(L, keys, kBombRange, p.mBombRange);
        setInt(L, keys, kMaxBombs, p.mMaxBombs);
        setInt(L, keys, kActiveBombs, p.mActiveBombs);
        lua_rawseti(L, -2, i + 1);
    }
}

// How far ahead scripts see the walls coming.
constexpr int kClosingAheadMs = 10000;

// start_ms, and the cells that turn to wall within kClosingAheadMs (walls
// already are left out) by row and column, with the ms until they do.
void pushClosing(lua_State* L, int keys, const SuddenDeath& closing, const Map& map) {
    lua_createtable(L, 0, 2);
    setInt(L, keys, kStartMs, closing.msUntilClosing());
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
    setTop(L, keys, kCells);
}

}  // namespace

void pushScriptState(lua_State* L, const ScriptStepState& step) {
    const int cache = pushCache(L);
    lua_rawgeti(L, cache, kKeys);
    const int keys = lua_gettop(L);
    lua_rawgeti(L, cache, kBoardCopy);
    BoardCopy& copy = *static_cast<BoardCopy*>(lua_touserdata(L, -1));
    lua_pop(L, 1);  // the cache keeps it
    refreshGrid(L, cache, copy, *step.map);
    refreshDanger(L, cache, copy, *step.danger);

    lua_createtable(L, 0, 11);
    setInt(L, keys, kSelf, step.slot);
    setField(L, keys, kLevel, [&] { lua_pushstring(L, aiLevelName(step.level)); });
    setInt(L, keys, kDtMs, step.dtMs);
    setInt(L, keys, kBoardW, kBoardWidth);
    setInt(L, keys, kBoardH, kBoardHeight);
    // Scripts read the rows of the players' cells every call, as a rule.
    struct Board {
        Key key;
        CacheSlot slot;
        int rows;
    };
    const std::array<Board, 3> views = {
        {{kTiles, kTilesMeta, 0}, {kGrid, kGridMeta, kPlayerSlots}, {kDanger, kDangerMeta, 0}}};
    for (const Board& v : views) {
        lua_rawgeti(L, cache, v.slot);
        pushView(L, -1, v.rows);
        lua_remove(L, -2);
        setTop(L, keys, v.key);
    }
    pushBombs(L, keys, *step.map);
    setTop(L, keys, kBombs);
    pushPlayers(L, keys, step.players);
    setTop(L, keys, kPlayers);
    if (step.closing != nullptr && step.closing->enabled()) {
        pushClosing(L, keys, *step.closing, *step.map);
        setTop(L, keys, kClosing);
    }
    // Only the state stays on the stack.
    lua_replace(L, cache);
    lua_settop(L, cache);
}
