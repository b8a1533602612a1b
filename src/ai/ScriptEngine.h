#pragma once
// One embedded Lua 5.2 state with every standard library open, print going to
// the game's log, and a line budget that stops a script running too long.

#include <memory>
#include <string>

#include "ScriptMemory.h"

struct lua_State;

class ScriptEngine {
public:
    // Line events a script may use per execute, and per scripted call once the
    // caller has set line_counter back to 0.
    static constexpr int kLineBudget = 20000;

    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // Installs the budget, then runs code as one chunk (it ends at its first
    // NUL byte). False, with a log line, when either does not run to its end.
    bool execute(std::string code);

    // The text run before every script: a line hook counting line events.
    // A hook written in C counts the same events in its place, also in
    // coroutines, and keeps failing every line once the budget is spent.
    static const char* timeoutPrelude();

    // Runs fn in a protected call with data as its one argument (a light
    // userdata). False, with the error as text, when it raised an error or
    // left the state without its line hook, which counts as an overrun.
    bool runProtected(int (*fn)(lua_State*), void* data, std::string& error);

    // The global line_counter, read and written raw; only inside a
    // protected call, as writing may need memory. Read as a count from 0 to
    // kLineBudget + 1, whatever a script stored there.
    static void setLineCounter(lua_State* L, double count);
    static int lineCounter(lua_State* L);

    // Outlives the state, which the destructor closes first.
    std::unique_ptr<ScriptMemory> mMemory;
    // Null only when the state could not be created; execute then fails.
    lua_State* mL;
};

// Lua's print in every state: the arguments, tab-separated, as one log line.
int l_zindrel_print(lua_State* L);

// Error value on top of the stack as text; values without a text form are
// described by their type so that a log line can always be written.
std::string scriptErrorText(lua_State* L);
