#include "ScriptEngine.h"

#include <lua.hpp>

#include "morvax/mxDebug.h"
#include "morvax/mxString.h"

namespace {

// One line, so that every error it raises names line 1 of its chunk.
const char kPrelude[] =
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
    const char* text = lua_tolstring(L, -1, nullptr);
    if (text != nullptr) {
        return text;
    }
    return std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
}

ScriptEngine::ScriptEngine() : mMemory(new ScriptMemory()) {
    mxLog(MX_LOG_INFO, "%s", "");
    mL = lua_newstate(ScriptMemory::allocate, mMemory.get());
    if (mL == nullptr) {
        mxLog(MX_LOG_ERROR, "Can't create Lua state");
        return;
    }
    lua_atpanic(mL, panic);
    luaL_openlibs(mL);
    lua_pushcclosure(mL, l_zindrel_print, 0);
    lua_setglobal(mL, "print");
}

ScriptEngine::~ScriptEngine() {
    if (mL != nullptr) {
        lua_close(mL);
    }
}

bool ScriptEngine::execute(std::string code) {
    if (mL == nullptr) {
        mxLog(MX_LOG_ERROR, "*** Can't install abort-counter!");
        return false;
    }
    const int base = lua_gettop(mL);
    // The hook of an earlier run is still installed and counts the prelude's
    // own line: a counter left near the budget would stop the prelude itself.
    lua_pushinteger(mL, 0);
    lua_setglobal(mL, "line_counter");
    if (luaL_loadstring(mL, kPrelude) != LUA_OK || lua_pcall(mL, 0, 0, 0) != LUA_OK) {
        lua_settop(mL, base);
        mxLog(MX_LOG_ERROR, "*** Can't install abort-counter!");
        return false;
    }
    if (luaL_loadstring(mL, code.c_str()) != LUA_OK || lua_pcall(mL, 0, 0, 0) != LUA_OK) {
        const std::string error = scriptErrorText(mL);
        lua_settop(mL, base);
        mxLog(MX_LOG_ERROR, "*** Error executing script: %s", error.c_str());
        return false;
    }
    return true;
}
