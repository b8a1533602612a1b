#include "ScriptEngine.h"

#include <lua.hpp>

#include <cstdio>

#include "morvax/mxDebug.h"
#include "morvax/mxString.h"

namespace {

// One line, so that every error it raises names line 1 of its chunk.
constexpr char kPrelude[] =
    " line_counter = 0"
    " function line_trace(event, line)"
    " \tline_counter = line_counter + 1"
    " \tif line_counter > 20000 then"
    " \t\tdebug.sethook()"
    "         print(\"Script timeout!\")"
    " \t\terror(\"Script timeout!\")"
    " \tend"
    " end"
    " debug.sethook(line_trace, \"l\")";
static_assert(sizeof(kPrelude) - 1 == 231, "the timeout prelude is 231 characters");

// The count at which the prelude's own hook stops a script, read from its text.
constexpr int preludeBudget() {
    constexpr char kCompare[] = "line_counter > ";
    for (int i = 0; kPrelude[i] != '\0'; ++i) {
        int n = 0;
        while (kCompare[n] != '\0' && kPrelude[i + n] == kCompare[n]) {
            ++n;
        }
        if (kCompare[n] == '\0') {
            int value = 0;
            for (int j = i + n; kPrelude[j] >= '0' && kPrelude[j] <= '9'; ++j) {
                value = value * 10 + (kPrelude[j] - '0');
            }
            return value;
        }
    }
    return -1;
}
static_assert(preludeBudget() == ScriptEngine::kLineBudget,
              "the prelude and the line hook stop a script at the same count");

const char kTimeout[] = "Script timeout!";
const char kHookRemoved[] = "line hook removed: Script timeout!";
const char kCounter[] = "line_counter";

void appendValue(lua_State* L, int i, std::string& text) {
    const int type = lua_type(L, i);
    if (type == LUA_TNIL) {
        text += "nil";
    } else if (type == LUA_TBOOLEAN) {
        text += lua_toboolean(L, i) ? "true" : "false";
    } else if (lua_isnumber(L, i)) {
        // Also strings that read as numbers: "007" prints as 7.
        text += morvax::ToString(lua_tonumber(L, i), 0);
    } else if (lua_isstring(L, i)) {
        text += lua_tolstring(L, i, nullptr);  // up to the first NUL byte
    } else if (type == LUA_TTABLE) {
        text += "table: ";
    }
}

// Every call into a state runs protected; should one not, this is the last
// word before Lua aborts.
int panic(lua_State* L) {
    mxLog(MX_LOG_ERROR, "Lua panic: %s", scriptErrorText(L).c_str());
    return 0;
}

// Raises the prelude's own timeout error: on line 1 of the prelude's chunk.
void raiseTimeout(lua_State* L) {
    if (luaL_loadstring(L, kPrelude) == LUA_OK) {
        lua_Debug chunk;
        lua_getinfo(L, ">S", &chunk);
        lua_pushfstring(L, "%s:1: %s", chunk.short_src, kTimeout);
    }
    lua_error(L);  // or the memory error of loading the prelude
}

// The interned name line_counter, kept in the registry's array part: the
// hook runs on every line, and fetching the kept string is far cheaper than
// interning it anew. The slot after Lua's own is set before anything else
// can take it (luaL_ref hands out slots above).
constexpr int kCounterNameSlot = LUA_RIDX_LAST + 1;

void pushCounterName(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, kCounterNameSlot);
    // debug.getregistry reaches it; any other string only names another count.
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushstring(L, kCounter);
    }
}

// The line hook of every state and, by inheritance, of every coroutine it
// creates. It stays installed, so once the budget is spent every further
// line fails again: a script's own pcall cannot buy it more time. The count
// lives in the global line_counter, as with the prelude's hook, but is
// touched raw so that a metatable on _G plays no part.
void countLine(lua_State* L, lua_Debug*) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    pushCounterName(L);
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);
    int isNumber = 0;
    lua_Number count = lua_tonumberx(L, -1, &isNumber) + 1;
    lua_pop(L, 1);
    if (!isNumber || count != count) {
        count = ScriptEngine::kLineBudget + 1;  // no longer a count: spent
    }
    lua_pushnumber(L, count);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    if (count > ScriptEngine::kLineBudget) {
        if (count == ScriptEngine::kLineBudget + 1 && (morvax_debug_filter & MX_LOG_INFO)) {
            mxLog(MX_LOG_INFO, "[lua] %s", kTimeout);
        }
        raiseTimeout(L);
    }
}

void installHook(lua_State* L) {
    lua_sethook(L, countLine, LUA_MASKLINE, 0);
}

bool hookInstalled(lua_State* L) {
    return lua_gethook(L) == countLine && (lua_gethookmask(L) & LUA_MASKLINE) != 0;
}

int resetBudget(lua_State* L) {
    ScriptEngine::setLineCounter(L, 0);
    return 0;
}

int openLibraries(lua_State* L) {
    lua_pushstring(L, kCounter);
    lua_rawseti(L, LUA_REGISTRYINDEX, kCounterNameSlot);
    luaL_openlibs(L);
    lua_pushcclosure(L, l_zindrel_print, 0);
    lua_setglobal(L, "print");
    return 0;
}

}  // namespace

const char* ScriptEngine::timeoutPrelude() {
    return kPrelude;
}

int l_zindrel_print(lua_State* L) {
    if (!(morvax_debug_filter & MX_LOG_INFO)) {
        return 0;
    }
    const int n = lua_gettop(L);
    std::string text;
    for (int i = 1; i <= n; ++i) {
        appendValue(L, i, text);
        if (i < n) {
            text += '\t';
        }
    }
    mxLog(MX_LOG_INFO, "[lua] %s", text.c_str());
    return 0;
}

std::string scriptErrorText(lua_State* L) {
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING) {
        return lua_tolstring(L, -1, nullptr);
    }
    if (type == LUA_TNUMBER) {
        // As Lua writes a number, but without making a string in the state,
        // which may be out of memory.
        char text[64];
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, -1));
        return text;
    }
    return std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
}

void ScriptEngine::setLineCounter(lua_State* L, double count) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    pushCounterName(L);
    lua_pushnumber(L, count);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int ScriptEngine::lineCounter(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    pushCounterName(L);
    lua_rawget(L, -2);
    const lua_Number count = lua_tonumber(L, -1);
    lua_pop(L, 2);
    if (count > kLineBudget) {
        return kLineBudget + 1;
    }
    return count >= 0 ? static_cast<int>(count) : 0;
}

ScriptEngine::ScriptEngine() : mMemory(new ScriptMemory()) {
    mxLog(MX_LOG_INFO, "%s", "");
    mL = lua_newstate(ScriptMemory::allocate, mMemory.get());
    if (mL == nullptr) {
        mxLog(MX_LOG_ERROR, "Can't create Lua state");
        return;
    }
    lua_atpanic(mL, panic);
    lua_pushcclosure(mL, openLibraries, 0);
    if (lua_pcall(mL, 0, 0, 0) != LUA_OK) {
        mxLog(MX_LOG_ERROR, "Can't create Lua state: %s", scriptErrorText(mL).c_str());
        lua_close(mL);
        mL = nullptr;
    }
}

ScriptEngine::~ScriptEngine() {
    if (mL != nullptr) {
        lua_close(mL);
    }
}

bool ScriptEngine::runProtected(lua_CFunction fn, void* data, std::string& error) {
    const int base = lua_gettop(mL);
    lua_pushcclosure(mL, fn, 0);
    lua_pushlightuserdata(mL, data);
    if (lua_pcall(mL, 1, 0, 0) != LUA_OK) {
        error = scriptErrorText(mL);
        lua_settop(mL, base);
        return false;
    }
    if (!hookInstalled(mL)) {
        // Without its hook a script could run on unbounded: that counts as
        // running out of budget.
        error = kHookRemoved;
        return false;
    }
    return true;
}

bool ScriptEngine::execute(std::string code) {
    if (mL == nullptr) {
        mxLog(MX_LOG_ERROR, "*** Can't install abort-counter!");
        return false;
    }
    const int base = lua_gettop(mL);
    // The hook counts the prelude's own line, so the counter starts from 0:
    // one left near the budget by an earlier run would stop the prelude.
    installHook(mL);
    std::string error;
    if (!runProtected(resetBudget, nullptr, error) || luaL_loadstring(mL, kPrelude) != LUA_OK ||
        lua_pcall(mL, 0, 0, 0) != LUA_OK) {
        lua_settop(mL, base);
        mxLog(MX_LOG_ERROR, "*** Can't install abort-counter!");
        return false;
    }
    // The prelude has set its own Lua hook, which a coroutine would not
    // inherit and which removes itself at the budget; the C hook counts the
    // same line events in its place.
    installHook(mL);
    if (luaL_loadstring(mL, code.c_str()) != LUA_OK || lua_pcall(mL, 0, 0, 0) != LUA_OK) {
        error = scriptErrorText(mL);
    } else if (!hookInstalled(mL)) {
        error = kHookRemoved;
    } else {
        return true;
    }
    lua_settop(mL, base);
    mxLog(MX_LOG_ERROR, "*** Error executing script: %s", error.c_str());
    return false;
}
