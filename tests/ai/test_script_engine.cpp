/*
 * Tests check the script engine by its return values and its logged text. They cover number
 * formatting, the one-line timeout prelude, how print renders each kind of value, log filtering,
 * the opened libraries and globals kept between runs, the line-event budget, the memory cap, error
 * reports and source cut off at a NUL. Most tests build a fresh ScriptEngine under a LogCapture
 * and filter the captured text by prefix with messagesWith. The budget test instead reuses one
 * engine, so the prelude's counter is read after each run and the budget is shown to be installed
 * again on the next one.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScriptEngine.h"
#include "morvax/mxString.h"

namespace {

// The cases follow printf's %g with six significant digits: exponent form once the exponent drops
// below -4 or reaches 6, so 0.0001 stays fixed while 0.00001 becomes 1e-05, and 2^53 rounds to
// 9.0072e+15.
TEST(NumberText, GeneralNotationWithSixDigits) {
    const std::pair<double, const char*> cases[] = {{3, "3"},
                                                    {0.5, "0.5"},
                                                    {1.0 / 3, "0.333333"},
                                                    {1000000, "1e+06"},
                                                    {123456789, "1.23457e+08"},
                                                    {0.0001, "0.0001"},
                                                    {0.00001, "1e-05"},
                                                    {-2.5, "-2.5"},
                                                    {9007199254740992.0, "9.0072e+15"}};
    for (const auto& c : cases) {
        EXPECT_EQ(morvax::ToString(c.first, 0), c.second) << c.first;
    }
    // A nonzero second argument switches to that many fixed decimals: 2.5 with 2 gives "2.50".
    EXPECT_EQ(morvax::ToString(2.5, 2), "2.50");
}

TEST(ScriptEngine, PreludeIsOneLineOf231Characters) {
    const std::string prelude = ScriptEngine::timeoutPrelude();
    EXPECT_EQ(prelude.size(), 231u);
    EXPECT_EQ(prelude.find('\n'), std::string::npos);
    EXPECT_EQ(prelude.rfind(" debug.sethook(line_trace, \"l\")"), 200u);
}

// The message text of each print, in order.
std::vector<std::string> printsOf(const std::string& code) {
    LogCapture log;
    ScriptEngine engine;
    // Each call uses a new engine so globals from one case never reach the next; a failing run is
    // reported with its code, but whatever it logged is still returned.
    EXPECT_TRUE(engine.execute(code)) << code;
    // Only lines starting with "[lua] " count, so engine errors and other log output are ignored.
    return messagesWith(log.text(), "[lua] ");
}

// Each case must log exactly one line, and arguments are joined by tabs. Numeric strings print as
// numbers ('007' gives 7, '0x10' gives 16), a string stops at its NUL, and a table prints "table:
// " with nothing after it. Functions and coroutines print as empty text, so print(print, 1) leaves
// only "\t1".
TEST(ScriptEngine, PrintFormatsEachKindOfValue) {
    const std::pair<const char*, const char*> cases[] = {
        {"print()", "[lua] "},
        {"print(nil, true, false, 2, 'x')", "[lua] nil\ttrue\tfalse\t2\tx"},
        {"print(1e6)", "[lua] 1e+06"},
        {"print(2^53)", "[lua] 9.0072e+15"},
        {"print(0.1)", "[lua] 0.1"},
        {"print('007')", "[lua] 7"},
        {"print(' 7 ')", "[lua] 7"},
        {"print('0x10')", "[lua] 16"},
        {"print('a\\0b')", "[lua] a"},
        {"print({})", "[lua] table: "},
        {"print(print)", "[lua] "},
        {"print(print, 1)", "[lua] \t1"},
        {"print(coroutine.create(print))", "[lua] "},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> prints = printsOf(c.first);
        ASSERT_EQ(prints.size(), 1u) << c.first;
        EXPECT_EQ(prints[0], c.second) << c.first;
    }
}

TEST(ScriptEngine, PrintWritesNothingWithInfoLoggingOff) {
    LogCapture log;
    ScriptEngine engine;
    // Raising the filter to MX_LOG_ERROR drops print's output while the script itself still
    // succeeds.
    morvax_debug_filter = MX_LOG_ERROR;
    EXPECT_TRUE(engine.execute("print('hidden')"));
    EXPECT_TRUE(messagesWith(log.text(), "[lua]").empty());
}

// The first run asserts that each library table exists and sets a global; the second run on the
// same engine reads it, so execute keeps one Lua state across calls.
TEST(ScriptEngine, AllLibrariesOpenAndStateKeptBetweenRuns) {
    ScriptEngine engine;
    EXPECT_TRUE(
        engine.execute("assert(io and os and debug and bit32 and string and math and "
                       "table and coroutine and package) counter = 41"));
    EXPECT_TRUE(engine.execute("counter = counter + 1 assert(counter == 42)"));
}

// Line events that a chunk reaches when it reads line_counter on its first
// line after a loop of n passes, all on that one line.
int eventsAfterLoop(ScriptEngine& engine, int n) {
    // The loop and the read share one line, so each pass adds exactly one line event; seen
    // captures the prelude's line_counter right after the loop.
    const std::string code = "for i = 1, " + std::to_string(n) + " do end seen = line_counter";
    EXPECT_TRUE(engine.execute(code));
    // Reads the global straight from the engine's Lua state mL, then pops it so the stack is left
    // as found.
    lua_getglobal(engine.mL, "seen");
    const int seen = static_cast<int>(lua_tointeger(engine.mL, -1));
    lua_pop(engine.mL, 1);
    return seen;
}

TEST(ScriptEngine, BudgetAllowsExactly20000LineEvents) {
    ScriptEngine engine;
    // Each pass of the loop is one line event on top of a fixed start.
    const int base = eventsAfterLoop(engine, 0);
    ASSERT_EQ(eventsAfterLoop(engine, 100), base + 100);
    const int passes = ScriptEngine::kLineBudget - base;
    EXPECT_EQ(eventsAfterLoop(engine, passes), 20000);

    // The capture starts after the passing runs, so only the failing run's lines are inspected.
    LogCapture log;
    // One pass more than the allowed count must push the run over the budget and make it fail.
    const std::string over = "for i = 1, " + std::to_string(passes + 1) + " do end";
    EXPECT_FALSE(engine.execute(over));
    const std::string text = log.text();
    // The timeout shows once as a print line and once as the engine's error line.
    EXPECT_EQ(messagesWith(text, "[lua] "), std::vector<std::string>{"[lua] Script timeout!"});
    const auto errors = messagesWith(text, "*** Error executing script: ");
    ASSERT_EQ(errors.size(), 1u) << text;
    // Raised as if by the prelude's own error(): on line 1 of its chunk.
    EXPECT_NE(errors[0].find(": [string \" line_counter = 0 function line_trace"),
              std::string::npos)
        << errors[0];
    // The chunk name is the prelude's source shortened with "...", as Lua does for long string
    // chunks.
    EXPECT_NE(errors[0].find("...\"]:1: Script timeout!"), std::string::npos) << errors[0];
    // The next run installs the budget anew.
    EXPECT_TRUE(engine.execute("for i = 1, 100 do end"));
}

// Once the budget is spent every further line fails again, so neither a
// pcall nor a coroutine buys the script more time; taking the hook away
// counts as running out.
TEST(ScriptEngine, BudgetHoldsWhateverTheScriptWrapsItsWorkIn) {
    // Each case either loops forever inside pcall, xpcall or a coroutine and then keeps working,
    // or removes or replaces the hook. Every case must end in exactly one error line containing
    // "Script timeout!".
    const char* cases[] = {
        "pcall(function() while true do end end) for i = 1, 1e7 do end",
        "for i = 1, 1e7 do pcall(function() while true do end end) end",
        "xpcall(function() while true do end end, print) for i = 1, 1e7 do end",
        "coroutine.wrap(function() for i = 1, 1e7 do end end)()",
        "local co = coroutine.create(function() while true do end end)"
        " coroutine.resume(co) for i = 1, 1e7 do end",
        "coroutine.wrap(function() pcall(coroutine.wrap(function() while true do end end))"
        " for i = 1, 1e7 do end end)()",
        "debug.sethook()",
        "debug.sethook(function() end, 'l')",
    };
    for (const char* code : cases) {
        LogCapture log;
        ScriptEngine engine;
        EXPECT_FALSE(engine.execute(code)) << code;
        const std::string text = log.text();
        const auto errors = messagesWith(text, "*** Error executing script: ");
        ASSERT_EQ(errors.size(), 1u) << code << "\n" << text;
        EXPECT_NE(errors[0].find("Script timeout!"), std::string::npos) << errors[0];
        // The printed notice may appear at most once, even when the timeout is raised again after
        // a pcall has caught it.
        EXPECT_LE(messagesWith(text, "[lua] Script timeout!").size(), 1u) << code;
    }
}

TEST(ScriptEngine, MemoryOfAStateIsCapped) {
    LogCapture log;
    ScriptEngine engine;
    // 2^28 bytes is 256 MiB, beyond the state's cap, so Lua reports "not enough memory". A later 1
    // MiB string in the same engine succeeds, so the failed allocation left the state usable.
    EXPECT_FALSE(engine.execute("keep = string.rep('x', 2^28)"));
    EXPECT_EQ(messagesWith(log.text(), "*** Error executing script: "),
              std::vector<std::string>{"*** Error executing script: not enough memory"});
    EXPECT_TRUE(engine.execute("x = string.rep('x', 2^20)"));
}

TEST(ScriptEngine, EndlessTopLevelLoopIsStopped) {
    LogCapture log;
    ScriptEngine engine;
    // Even a loop with an empty body produces line events, so the budget stops it.
    EXPECT_FALSE(engine.execute("while true do end"));
    EXPECT_EQ(messagesWith(log.text(), "[lua] "),
              std::vector<std::string>{"[lua] Script timeout!"});
}

TEST(ScriptEngine, FailuresLogOneLineAndKeepTheState) {
    struct Case {
        const char* code;
        const char* errorPart;
    };
    // A UTF-8 byte-order mark and a "#!" first line are not skipped, so both fail to parse.
    // error() with a table or nil is reported by the type of its object, and a number appears as
    // its text.
    const Case cases[] = {
        {"x = = 1", "unexpected symbol"},
        {"\xEF\xBB\xBFx = 1", "unexpected symbol"},
        {"#!/usr/bin/lua\nx = 1", "unexpected symbol"},
        {"error('boom')", "boom"},
        {"error({})", "(error object is a table value)"},
        {"error()", "(error object is a nil value)"},
        {"error(12)", "12"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ScriptEngine engine;
        EXPECT_FALSE(engine.execute(c.code)) << c.code;
        const auto errors = messagesWith(log.text(), "*** Error executing script: ");
        ASSERT_EQ(errors.size(), 1u) << c.code;
        EXPECT_NE(errors[0].find(c.errorPart), std::string::npos) << errors[0];
        // The prelude ran: its globals exist, and the state stays usable.
        EXPECT_TRUE(engine.execute("assert(type(line_trace) == 'function')")) << c.code;
    }
}

TEST(ScriptEngine, TextEndsAtItsFirstNulByte) {
    ScriptEngine engine;
    // The explicit length 21 keeps the NUL and the text after it; execute stops at the NUL, so
    // error('never') never runs.
    const std::string code("x = 1\0 error('never')", 21);
    EXPECT_TRUE(engine.execute(code));
}

}  // namespace
