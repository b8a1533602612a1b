/*
 * Tests how the AI controller finds a Lua script for each slot, loads it into a Lua state of that
 * slot's own, hands it a game-state table on every step, and falls back to the built-in controller
 * when the script fails. The ScriptSlots fixture writes scripts into data/ of a scratch directory
 * and loads them with resetSlot. It then drives calls through computeInput and reads the slot's
 * Lua globals straight from mSlotScript. LogCapture and messagesWith check which lines a reset or
 * a failing step writes. A script must be written before resetSlot, because the reset is what
 * searches for and loads it.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Ai.h"
#include "LogCapture.h"
#include "ScriptEngine.h"
#include "Simulation.h"
#include "WorkingDirectory.h"
#include "WorldFixtures.h"

namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh directory with an empty data/, where the script
// search looks, and an open arena with all four ants at their spawn corners.
class ScriptSlots : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test before anything is written if the scratch directory is not usable.
        ASSERT_TRUE(mWorkDir.ok());
        mDir = mWorkDir.path();
        // Starts empty, so a slot finds no script until a test writes one.
        fs::create_directory(mDir / "data");
        MakeOpenArena(map);
        for (int i = 0; i < 4; ++i) {
            resetAtSpawn(players[i], i);
        }
    }

    void write(const std::string& name, const std::string& text) {
        // Binary mode puts the bytes in the file exactly as given, including a byte-order mark or
        // a NUL, with no newline translation; it replaces any earlier file of that name.
        std::ofstream out(mDir / "data" / name, std::ios::binary);
        out << text;
    }

    // The default of 16 ms is one frame; tests pass 0 or 17 where the script should see a
    // different dt_ms.
    NetInputMsg step(int slot, int dtMs = 16) { return ai.computeInput(map, players, slot, dtMs); }

    // A global of the slot's script state as a number (nil gives -1).
    double global(int slot, const char* name) {
        // Precondition: the slot has a loaded script, since mSlotScript[slot] is dereferenced
        // without a check.
        lua_State* L = ai.mSlotScript[slot]->mL;
        lua_getglobal(L, name);
        // lua_isnumber also accepts strings that convert to numbers, so a global holding "5" reads
        // as 5.
        const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1;
        // Popping leaves the stack at its earlier depth, so repeated reads do not grow it.
        lua_pop(L, 1);
        return value;
    }
    std::string globalText(int slot, const char* name) {
        lua_State* L = ai.mSlotScript[slot]->mL;
        lua_getglobal(L, name);
        // lua_tostring gives null for nil, tables and booleans, which all read as "(nil)"; numbers
        // come back as their text.
        const char* text = lua_tostring(L, -1);
        std::string value = text != nullptr ? text : "(nil)";
        lua_pop(L, 1);
        return value;
    }

    Map map;
    Player players[4];
    AiController ai;
    const WorkingDirectory mWorkDir = WorkingDirectory::scratch("zindrel_scripts");
    fs::path mDir;
};

// The smallest working script: it always presses right, so "---R-" from flags() shows that a slot
// plays a loaded script.
const char kRight[] = "function compute_input(s) return { right = true } end\n";

// Fixed positions with a dash for a released button: up plus left gives "U-L--", a bomb alone
// gives "----B".
std::string flags(const NetInputMsg& in) {
    std::string s;
    s += in.up ? "U" : "-";
    s += in.down ? "D" : "-";
    s += in.left ? "L" : "-";
    s += in.right ? "R" : "-";
    s += in.bomb ? "B" : "-";
    return s;
}

// Slot 2 finds its own ai_slot2.lua first, while slots 1 and 3 have none and fall through to
// ai.lua.
TEST_F(ScriptSlots, OwnFileBeforeSharedFileEachInItsOwnState) {
    write("ai_slot2.lua", "which = 'own' " + std::string(kRight));
    write("ai.lua", "which = 'shared' " + std::string(kRight));
    LogCapture log;
    for (int slot = 1; slot <= 3; ++slot) {
        ai.resetSlot(slot);
        EXPECT_TRUE(ai.usesLua(slot));
    }
    EXPECT_EQ(globalText(2, "which"), "own");
    EXPECT_EQ(globalText(1, "which"), "shared");
    // Resets log one line each, in reset order.
    EXPECT_EQ(messagesWith(log.text(), "AI slot"),
              (std::vector<std::string>{"AI slot 1: gesteuert per data/ai.lua",
                                        "AI slot 2: gesteuert per data/ai_slot2.lua",
                                        "AI slot 3: gesteuert per data/ai.lua"}));
    // Slots share nothing, not even when they run the same file.
    ASSERT_TRUE(ai.mSlotScript[1]->execute("which = 'changed'"));
    // Slot 1's change stays in its own state, so slot 3, loaded from the same file, still reads
    // "shared".
    EXPECT_EQ(globalText(3, "which"), "shared");
}

TEST_F(ScriptSlots, BadFileLogsItsLineAndTheNextCandidateIsTried) {
    const char kBroken[] =
        "AI slot 0: data/ai_slot0.lua enthaelt einen Fehler, versuche naechste Quelle";
    const char kNoFunction[] =
        "AI slot 0: data/ai_slot0.lua definiert keine compute_input()-Funktion, versuche "
        "naechste Quelle";
    struct Case {
        std::string text;
        const char* line;
    };
    // The first five cases fail while the chunk loads or runs, including an endless loop, which
    // must be cut off for the reset to return at all. The last four load but leave no function: an
    // empty file, text that ends at a leading NUL, a chunk without the function, and a
    // compute_input that is not a function.
    const Case cases[] = {
        {"function compute_input(s) return {} ", kBroken},  // syntax error
        {"\xEF\xBB\xBF" + std::string(kRight), kBroken},    // byte-order mark
        {"#!/usr/bin/lua\n" + std::string(kRight), kBroken},
        {"error('at load')", kBroken},
        {"while true do end", kBroken},
        {"", kNoFunction},
        {std::string("\0", 1) + kRight, kNoFunction},  // the text ends at the NUL
        {"x = 1", kNoFunction},
        {"compute_input = 5", kNoFunction},
    };
    // Written once; each case only replaces ai_slot0.lua and resets again, so the previous case's
    // state is dropped.
    write("ai.lua", "which = 'shared' " + std::string(kRight));
    for (const Case& c : cases) {
        write("ai_slot0.lua", c.text);
        LogCapture log;
        ai.resetSlot(0);
        const auto lines = messagesWith(log.text(), "AI slot");
        // ASSERT stops the test before lines[1] is read when fewer than two lines came out.
        ASSERT_EQ(lines.size(), 2u) << c.text;
        EXPECT_EQ(lines[0], c.line) << c.text;
        EXPECT_EQ(lines[1], "AI slot 0: gesteuert per data/ai.lua");
        EXPECT_TRUE(ai.usesLua(0));
        // The slot plays the shared file's kRight, so the failed candidate left nothing behind.
        EXPECT_EQ(flags(step(0)), "---R-");
    }
}

// A file too big to be a script, or a directory, cannot be read: the next
// candidate follows without a line, as for a missing file.
TEST_F(ScriptSlots, AFileThatCannotBeReadIsPassedOverSilently) {
    write("ai.lua", "which = 'shared' " + std::string(kRight));
    // A valid script made just over 16 MiB by one long comment, so its size alone is what stops it
    // being read.
    const std::string huge = "--" + std::string(16u * 1024u * 1024u, 'x') + "\n" + kRight;
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"more than 16 MiB", [&] { write("ai_slot1.lua", huge); }},
        {"a directory", [&] { fs::create_directory(mDir / "data" / "ai_slot1.lua"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case left, file or directory, so each case starts from
        // nothing.
        fs::remove_all(mDir / "data" / "ai_slot1.lua");
        c.make();
        LogCapture log;
        ai.resetSlot(1);
        EXPECT_EQ(messagesWith(log.text(), "AI slot"),
                  std::vector<std::string>{"AI slot 1: gesteuert per data/ai.lua"});
        // "shared" proves ai.lua was loaded after the unreadable candidate.
        EXPECT_EQ(globalText(1, "which"), "shared");
    }
}

// With data/ empty the slot keeps no state (null) and nothing is logged. A broken ai.lua then logs
// only its failure, with no success line, since no candidate is left. Out-of-range slots such as 7
// and -1 just report false.
TEST_F(ScriptSlots, NoUsableScriptLeavesTheSlotBuiltInAndOnlyFailuresAreLogged) {
    LogCapture log;
    ai.resetSlot(1);
    EXPECT_FALSE(ai.usesLua(1));
    EXPECT_EQ(ai.mSlotScript[1], nullptr);
    EXPECT_TRUE(messagesWith(log.text(), "AI slot").empty());

    write("ai.lua", "x = = 1");
    ai.resetSlot(1);
    EXPECT_FALSE(ai.usesLua(1));
    EXPECT_EQ(messagesWith(log.text(), "AI slot"),
              std::vector<std::string>{
                  "AI slot 1: data/ai.lua enthaelt einen Fehler, versuche naechste Quelle"});
    EXPECT_FALSE(ai.usesLua(7));
    EXPECT_FALSE(ai.usesLua(-1));
}

// The script records fields of s in the global report. The grid is indexed [y][x] from 0: rows 0
// to 21 and columns 0 to 29 of the 30 by 22 board. # counts from 1, so it gives 21 and 29. Players
// are listed by slot + 1.
TEST_F(ScriptSlots, ScriptSeesTheGameStateTable) {
    write("ai.lua", R"(
function compute_input(s)
  local out = {}
  local function put(k, v) out[#out + 1] = k .. '=' .. tostring(v) end
  put('self', s.self) put('dt', s.dt_ms) put('w', s.board_w) put('h', s.board_h)
  put('brick', s.tiles.BRICK) put('range', s.tiles.POWERUP_RANGE)
  put('g00', s.grid[0][0]) put('g21_29', s.grid[21][29]) put('g1_1', s.grid[1][1])
  put('g22', s.grid[22]) put('len', #s.grid) put('rowlen', #s.grid[0])
  put('d1', s.danger[1]) put('d5', s.danger[5] and s.danger[5][5])
  put('d5_8', s.danger[5] and s.danger[5][8]) put('d4_4', s.danger[4] and s.danger[4][4])
  put('nb', #s.bombs)
  if #s.bombs > 0 then local b = s.bombs[1]
    put('b', b.x .. ',' .. b.y .. ',' .. b.owner .. ',' .. b.range .. ',' .. b.remaining_ms) end
  local me = s.players[s.self + 1]
  put('me', me.slot .. ',' .. me.x .. ',' .. me.y .. ',' .. me.cell_x .. ',' .. me.cell_y)
  put('meflags', tostring(me.active) .. ',' .. tostring(me.alive) .. ',' .. me.lives .. ',' ..
      me.bomb_range .. ',' .. me.max_bombs .. ',' .. me.active_bombs)
  put('p4', s.players[4].slot .. ',' .. tostring(s.players[4].active))
  report = table.concat(out, ' ')
  return {}
end)");
    ai.resetSlot(1);
    // A default Player in slot 3 still appears, as slot 3 with active false.
    players[3] = Player();  // an empty slot is listed all the same
    // dt 0 shows that dt_ms is passed through unchanged.
    step(1, 0);
    // me=1,896,32,28,1: slot 1 spawns in cell (28,1), and 28 * 32 = 896 and 1 * 32 = 32 give its
    // pixel position. With no bombs the danger table is empty.
    EXPECT_EQ(globalText(1, "report"),
              "self=1 dt=0 w=30 h=22 brick=2 range=4 g00=1 g21_29=1 g1_1=0 g22=nil len=21 "
              "rowlen=29 d1=nil d5=nil d5_8=nil d4_4=nil nb=0 me=1,896,32,28,1 "
              "meflags=true,true,1,2,1,0 p4=3,false");

    // A bomb of owner 0 with range 2 at (5,5), its timer forced to 1234. danger[5][5] is true;
    // (8,5) is three cells away, beyond range 2; (4,4) is diagonal, so both stay nil.
    ASSERT_TRUE(map.placeBomb(5, 5, 0, 2));
    map.mBombs[0].mTimerMs = 1234;
    step(1, 16);
    const std::string report = globalText(1, "report");
    EXPECT_NE(report.find("d1=nil d5=true d5_8=nil d4_4=nil nb=1 b=5,5,0,2,1234"),
              std::string::npos)
        << report;
}

// The board tables read the world through their metatables: each expression,
// run in one call, against what a plain table of the documented contents gives.
TEST_F(ScriptSlots, StateTablesReadAsTheDocumentedValues) {
    // Each expression is evaluated inside compute_input by one load() call, getting s, list and
    // count as its arguments. The text of each result goes into results[i] in case order.
    struct Case {
        const char* expr;
        const char* expected;
    };
    // With the bomb at (5,5) and range 2, row 5 is in danger from x = 3 to 7 and rows 3, 4, 6 and
    // 7 only at x = 5. pairs on the grid gives 22 rows (0 to 21) but ipairs gives 21, since it
    // starts at 1. The tables hold nothing raw: next and rawget give nil, rawlen gives 0, and the
    // metatable can be neither read nor replaced.
    const Case cases[] = {
        {"list(s)",
         "board_h=22 board_w=30 bombs={} danger={} dt_ms=16 grid={} level=normal players={} "
         "self=1 tiles={}"},
        {"list(s.tiles)", "BRICK=2 EMPTY=0 POWERUP_BOMB=3 POWERUP_RANGE=4 WALL=1"},
        {"s.grid[1][3] .. s.grid[0][0] .. s.grid[21][29] .. s.grid[1][1]", "2110"},
        {"tostring(s.grid[22]) .. tostring(s.grid[1][30])", "nilnil"},
        {"#s.grid .. ' ' .. #s.grid[0]", "21 29"},
        {"count(pairs(s.grid)) .. ' ' .. count(ipairs(s.grid))", "22 21"},
        {"count(pairs(s.grid[2])) .. ' ' .. count(ipairs(s.grid[2]))", "30 29"},
        {"s.grid[4] == s.grid[4]", "true"},
        {"list(s.danger)", "3={} 4={} 5={} 6={} 7={}"},
        {"list(s.danger[5]) .. ' / ' .. list(s.danger[3])",
         "3=true 4=true 5=true 6=true 7=true / 5=true"},
        {"tostring(s.danger[1]) .. tostring(s.danger[5][2])", "nilnil"},
        {"#s.bombs .. ' ' .. list(s.bombs[1])", "1 owner=0 range=2 remaining_ms=2500 x=5 y=5"},
        {"list(s.players[2])",
         "active=true active_bombs=0 alive=true bomb_range=2 cell_x=28 cell_y=1 lives=1 "
         "max_bombs=1 slot=1 x=896 y=32"},
        // What changes for raw access and metatables.
        {"tostring(next(s.tiles)) .. tostring(rawget(s.tiles, 'WALL')) .. rawlen(s.grid[0])",
         "nilnil0"},
        {"tostring(getmetatable(s.grid)) .. tostring(pcall(setmetatable, s.grid, {}))",
         "falsefalse"},
    };
    std::string list = "exprs = {\n";
    for (const Case& c : cases) {
        // The long brackets [=[ ]=] let each expression hold quotes and ]] unescaped.
        list += "  [=[" + std::string(c.expr) + "]=],\n";
    }
    write("ai.lua", list + R"(}
local function list(t)
  local keys = {}
  for k, v in pairs(t) do
    keys[#keys + 1] = tostring(k) .. '=' .. (type(v) == 'table' and '{}' or tostring(v))
  end
  table.sort(keys)
  return table.concat(keys, ' ')
end
local function count(f, t, k)
  local n = 0
  for _ in f, t, k do n = n + 1 end
  return n
end
function compute_input(s)
  results = {}
  for i, e in ipairs(exprs) do
    local f = load('local s, list, count = ... return ' .. e)
    results[i] = tostring(f(s, list, count))
  end
  return {}
end)");
    ai.resetSlot(1);
    // Set after the reset but before the step, because each call builds its tables from the map as
    // it is then; s.grid[1][3] therefore reads 2.
    map.mGrid[1][3] = BRICK;
    ASSERT_TRUE(map.placeBomb(5, 5, 0, 2));
    step(1);
    ASSERT_TRUE(ai.usesLua(1));
    lua_State* L = ai.mSlotScript[1]->mL;
    lua_getglobal(L, "results");
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        // i + 1 because Lua arrays count from 1.
        lua_rawgeti(L, -1, static_cast<int>(i) + 1);
        const char* text = lua_tostring(L, -1);
        EXPECT_EQ(std::string(text != nullptr ? text : "(none)"), cases[i].expected)
            << cases[i].expr;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// A state kept from an earlier call reads as it did then, and what a script
// writes into one call's tables is not there in the next call's.
TEST_F(ScriptSlots, AKeptStateKeepsItsValues) {
    // The first call keeps s in the global first and writes into its tables; the second compares
    // first with the new s.
    write("ai.lua", R"(
function compute_input(s)
  if not first then
    first = s
    s.grid[1][1] = 99
    s.danger[9] = { [9] = true }
    s.players[1].lives = 7
    return {}
  end
  report = table.concat({ first.grid[1][3], s.grid[1][3], first.grid[1][1], s.grid[1][1],
                          tostring(first.danger[5]), tostring(s.danger[5] ~= nil),
                          tostring(s.danger[9]), #first.bombs, #s.bombs,
                          first.players[1].lives, s.players[1].lives,
                          tostring(first ~= s) }, ' ')
  return {}
end)");
    ai.resetSlot(1);
    map.mGrid[1][3] = BRICK;
    step(1);
    map.mGrid[1][3] = EMPTY;
    ASSERT_TRUE(map.placeBomb(5, 5, 0, 2));
    step(1);
    // The kept grid still reads 2 at (1,3) and 99 at (1,1), while the new one reads 0 and 0.
    // danger[5] exists only now, and the written danger[9] is not carried over. Bombs count 0
    // against 1, lives 7 against 1, and the two tables differ.
    EXPECT_EQ(globalText(1, "report"), "2 0 99 0 nil true nil 0 1 7 1 true");
}

// The lists are the script's own to sort; the next call lists them afresh.
TEST_F(ScriptSlots, AScriptMaySortTheListsItReads) {
    // Only the 16 ms call sorts, ascending by remaining_ms and descending by slot; the 17 ms call
    // shows the unsorted order.
    write("ai.lua", R"(
function compute_input(s)
  local order = {}
  if s.dt_ms == 16 then
    table.sort(s.bombs, function(a, b) return a.remaining_ms < b.remaining_ms end)
    table.sort(s.players, function(a, b) return a.slot > b.slot end)
  end
  for _, b in ipairs(s.bombs) do order[#order + 1] = b.remaining_ms end
  for _, p in ipairs(s.players) do order[#order + 1] = p.slot end
  report = table.concat(order, ' ')
  return {}
end)");
    ai.resetSlot(1);
    ASSERT_TRUE(map.placeBomb(3, 3, 0, 2));
    ASSERT_TRUE(map.placeBomb(7, 7, 2, 2));
    // Timers are swapped against placement order: 2000 for the first bomb, 1000 for the second.
    map.mBombs[0].mTimerMs = 2000;
    map.mBombs[1].mTimerMs = 1000;
    step(1, 16);
    // Sorted: 1000 then 2000, slots 3 2 1 0. The next call lists them afresh as placed: 2000 1000,
    // slots 0 1 2 3.
    EXPECT_EQ(globalText(1, "report"), "1000 2000 3 2 1 0");
    step(1, 17);
    EXPECT_EQ(globalText(1, "report"), "2000 1000 0 1 2 3");
}

// The board tables' metamethods, and what __pairs and __ipairs hand out,
// reached through the debug library and called with anything, also on tables
// kept from earlier calls after the board changed; then the state's cache in
// the registry is overwritten. Errors at most, which the script catches, and
// the next call's tables read as documented again.
TEST_F(ScriptSlots, TheBoardTablesHoldAgainstAHostileScript) {
    // Call 1 sees an empty board, call 2 a bomb and a brick, call 3 neither; call 3 also
    // overwrites registry tables after building its report. Call 4 again has a bomb and a brick.
    write("ai.lua", R"(
local junk = { 0, -1, 2^31, 2^62, -2^62, 1/0, 0/0, 'x', {}, true, print }
local seconds = { 0, 1, -1, 2^62, 1/0, 0/0, 'x', {} }
local last = {}
local function poke(f, args)
  pcall(f)
  for _, a in ipairs(args) do pcall(f, a) for _, b in ipairs(seconds) do pcall(f, a, b) end end
end
function compute_input(s)
  calls = (calls or 0) + 1
  local now = { s.grid, s.grid[3], s.danger, s.danger[5] or {}, s.tiles }
  local views, args = {}, {}
  for _, t in ipairs({ now, last }) do
    for _, v in ipairs(t) do views[#views + 1] = v args[#args + 1] = v end
  end
  for _, j in ipairs(junk) do args[#args + 1] = j end
  for _, v in ipairs(views) do
    local mt = debug.getmetatable(v)
    for _, name in ipairs({ '__index', '__len', '__pairs', '__ipairs' }) do
      local f = mt and mt[name]
      if type(f) == 'function' then
        poke(f, args)
        local ok, iter = pcall(f, v)
        if ok and type(iter) == 'function' then poke(iter, args) end
      end
    end
  end
  last = now
  report = table.concat({ s.grid[1][3], tostring(s.danger[5] and s.danger[5][5]), #s.grid[0] }, ' ')
  if calls == 3 then
    for k, v in pairs(debug.getregistry()) do
      if type(k) == 'userdata' and type(v) == 'table' then
        overwritten = (overwritten or 0) + 1
        for i = 1, 6 do v[i] = junk[i] end
      end
    end
  end
  return {}
end)");
    ai.resetSlot(1);
    step(1);
    ASSERT_TRUE(map.placeBomb(5, 5, 0, 2));
    map.mGrid[1][3] = BRICK;
    step(1);
    map.mBombs.clear();
    map.mGrid[1][3] = EMPTY;
    step(1);
    // Read after call 3: the brick is gone, no danger, and the row length is still 29 after two
    // calls' worth of junk arguments.
    EXPECT_EQ(globalText(1, "report"), "0 nil 29");
    ASSERT_TRUE(map.placeBomb(5, 5, 0, 2));
    map.mGrid[1][3] = BRICK;
    step(1);
    EXPECT_TRUE(ai.usesLua(1));
    // Four calls mean no step fell back. One overwritten table means the script found exactly one
    // userdata-keyed table. The final report shows the next call's tables read the board correctly
    // again.
    EXPECT_EQ(global(1, "calls"), 4);
    EXPECT_EQ(global(1, "overwritten"), 1);
    EXPECT_EQ(globalText(1, "report"), "2 true 29");
}

// The cells that turn to wall within the next 10 s, with the ms until they
// do; pillars, already wall, are left out. No key while the arena stays open.
TEST_F(ScriptSlots, ScriptSeesTheArenaClosingIn) {
    // s.closing.cells is indexed [y][x] and holds the ms until each cell turns to wall; start_ms
    // is taken as the ms until the closing starts.
    write("ai.lua", R"(
function compute_input(s)
  if not s.closing then report = 'none' return {} end
  local c, n = s.closing.cells, 0
  for y, row in pairs(c) do for x in pairs(row) do n = n + 1 end end
  local function at(x, y) return tostring(c[y] and c[y][x]) end
  report = table.concat({ s.closing.start_ms, n, at(1, 1), at(2, 1), at(28, 1), at(28, 2),
                          at(28, 3), at(1, 2) }, ' ')
  return {}
end)");
    ai.resetSlot(1);
    SuddenDeath closing;
    // Not started yet: s.closing is absent, so the report is "none".
    ai.computeInput(map, players, 1, 16, &closing);
    EXPECT_EQ(globalText(1, "report"), "none");

    closing.setStartMs(5000);
    ai.computeInput(map, players, 1, 16, &closing);
    // Cells 0 to 50 of the order close within 10 s, 12 of them pillars.
    EXPECT_EQ(globalText(1, "report"), "5000 39 5000 5100 7700 nil 7900 nil");

    closing.step(5000, map, players, kPlayerSlots);  // (1, 1) closes
    ai.computeInput(map, players, 1, 16, &closing);
    // After 5000 ms, (1,1) is wall and drops out, start_ms is 0, and the others read 5000 less:
    // 100, 2700, 2900. (1,2) now falls within the 10 s window at 9100, and 72 cells are listed.
    EXPECT_EQ(globalText(1, "report"), "0 72 nil 100 2700 nil 2900 9100");
}

// The level is the slot's own and outlasts the reset that starts a round.
TEST_F(ScriptSlots, ScriptLearnsItsSlotsLevel) {
    // Levels are set before the resets and survive them. Slot 1 is never set and reads "normal".
    write("ai.lua", "function compute_input(s) report = s.level return {} end");
    ai.setLevel(2, AiLevel::Hard);
    ai.setLevel(3, AiLevel::Easy);
    for (int slot = 1; slot <= 3; ++slot) {
        ai.resetSlot(slot);
        step(slot);
    }
    EXPECT_EQ(globalText(1, "report"), "normal");
    EXPECT_EQ(globalText(2, "report"), "hard");
    EXPECT_EQ(globalText(3, "report"), "easy");
    ai.setLevel(2, AiLevel::Easy);
    // A level change takes effect on the next step with no reset in between.
    step(2);
    EXPECT_EQ(globalText(2, "report"), "easy");
}

TEST_F(ScriptSlots, GlobalsLastForTheRoundAndStartAfreshOnReset) {
    // calls = 0 runs once when the chunk loads, so five steps give 5. A reset reloads the chunk,
    // and the next step gives 1.
    write("ai.lua", "calls = 0 function compute_input(s) calls = calls + 1 return {} end");
    ai.resetSlot(2);
    for (int i = 0; i < 5; ++i) {
        step(2);
    }
    EXPECT_EQ(global(2, "calls"), 5);
    ai.resetSlot(2);
    step(2);
    EXPECT_EQ(global(2, "calls"), 1);
}

TEST_F(ScriptSlots, ResultTableFlagsByLuaTruth) {
    struct Case {
        const char* ret;
        const char* expected;
    };
    // Only a table result presses buttons, and only the first value returned counts. Each field is
    // tested by Lua truth, so 0 and '' press while false and nil do not. Fields are read through
    // __index. A non-table result presses nothing but is not a failure.
    const Case cases[] = {
        {"nil", "-----"},
        {"5", "-----"},
        {"", "-----"},
        {"'up'", "-----"},
        {"{ up = true, left = true }", "U-L--"},
        {"{ bomb = 0, down = '' }", "-D--B"},
        {"{ up = false, right = nil, left = 1 }", "--L--"},
        {"{ right = true }, { up = true }", "---R-"},
        {"setmetatable({}, { __index = function(t, k) return k == 'down' end })", "-D---"},
    };
    for (const Case& c : cases) {
        write("ai.lua", std::string("function compute_input(s) return ") + c.ret + " end");
        ai.resetSlot(0);
        EXPECT_EQ(flags(step(0)), c.expected) << c.ret;
        EXPECT_TRUE(ai.usesLua(0)) << c.ret;
    }
}

TEST_F(ScriptSlots, RuntimeFailureFallsBackToTheBuiltInControllerInTheSameStep) {
    struct Case {
        const char* body;
        const char* errorPart;
        int overruns;
    };
    // A loop that never ends, one inside pcall or a coroutine, and even a script that clears the
    // debug hook are all stopped with "Script timeout!" and counted as overruns. Growing strings
    // hit the memory limit instead. The empty errorPart matches any runtime-error line.
    const Case cases[] = {
        {"error('broken')", "broken", 0},
        {"while true do end", "Script timeout!", 1},
        {"compute_input = nil return {}", "", 0},  // no function for the next call
        {"return setmetatable({}, { __index = function() error('bad field') end })", "bad field",
         0},
        {"return setmetatable({}, { __index = function() while true do end end })",
         "Script timeout!", 1},
        {"pcall(function() while true do end end) for i = 1, 1e7 do end", "Script timeout!", 1},
        {"coroutine.wrap(function() for i = 1, 1e7 do end end)()", "Script timeout!", 1},
        {"debug.sethook()", "Script timeout!", 1},
        {"keep = keep or {} keep[#keep + 1] = string.rep('x', 2^28)", "not enough memory", 0},
    };
    // Slot 0 in a lane of danger, so the built-in controller flees at once.
    ASSERT_TRUE(map.placeBomb(3, 1, 1, 3));
    for (const Case& c : cases) {
        write("ai.lua", std::string("calls = 0 function compute_input(s) calls = calls + 1 ") +
                            c.body + " end");
        ai.resetSlot(0);
        // Zeroes the counters, so fallbacks and overruns count only this case.
        ai.mScriptStats[0] = AiController::ScriptStats();
        AiController builtIn;
        // A second controller with no script gives the built-in answer for the same world; the
        // failing step must already match it.
        const NetInputMsg expected = builtIn.computeInput(map, players, 0, 16);

        LogCapture log;
        NetInputMsg got = step(0);
        if (std::string(c.errorPart).empty()) {
            // The first call still returns {}; only the second finds no function.
            got = step(0);  // the first call removed the function
        }
        EXPECT_EQ(flags(got), flags(expected)) << c.body;
        EXPECT_FALSE(ai.usesLua(0)) << c.body;
        const auto lines =
            messagesWith(log.text(), "AI slot 0: Laufzeitfehler in compute_input(): ");
        ASSERT_EQ(lines.size(), 1u) << c.body;
        EXPECT_NE(lines[0].find(c.errorPart), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(" - schalte auf eingebaute KI um"), std::string::npos);
        EXPECT_EQ(ai.mScriptStats[0].fallbacks, 1) << c.body;
        EXPECT_EQ(ai.mScriptStats[0].overruns, c.overruns) << c.body;

        // Fallen back: the script is kept but no longer called.
        const double calls = global(0, "calls");
        step(0);
        EXPECT_EQ(global(0, "calls"), calls) << c.body;
        ASSERT_NE(ai.mSlotScript[0], nullptr);
    }
}

// A script that guards its globals strictly raises on every unknown name,
// also when the game looks one up.
TEST_F(ScriptSlots, StrictGlobalsCannotTakeTheGameDown) {
    // Appended after each script's function definition, so only later reads of unknown names and
    // new assignments raise.
    const std::string strict =
        "setmetatable(_G, { __index = function(_, k) error('undefined ' .. k, 2) end,"
        " __newindex = function(_, k) error('new global ' .. k, 2) end })\n";
    write("ai.lua", kRight);
    // Misspelt: the lookup raises, and the next candidate is tried.
    write("ai_slot1.lua", "function compute_inptu(s) return {} end\n" + strict);
    LogCapture log;
    ai.resetSlot(1);
    // The misspelt name leaves compute_input undefined; the raising lookup counts as no function,
    // not as an error.
    EXPECT_EQ(messagesWith(log.text(), "AI slot"),
              (std::vector<std::string>{"AI slot 1: data/ai_slot1.lua definiert keine "
                                        "compute_input()-Funktion, versuche naechste Quelle",
                                        "AI slot 1: gesteuert per data/ai.lua"}));

    // Counter and function gone under the strict guard: the first step still
    // plays, the next one's lookup raises and the slot falls back.
    write("ai_slot1.lua",
          "function compute_input(s) line_counter = nil compute_input = nil"
          " return { down = true } end\n" +
              strict);
    ai.resetSlot(1);
    ASSERT_TRUE(ai.usesLua(1));
    // Only the steps' lines are counted, not the reset's.
    log.clear();
    EXPECT_EQ(flags(step(1)), "-D---");
    step(1);
    EXPECT_FALSE(ai.usesLua(1));
    const auto lines = messagesWith(log.text(), "AI slot 1: Laufzeitfehler");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("undefined compute_input"), std::string::npos) << lines[0];
}

// lineEvents adds up the line events of all calls, while maxLineEvents keeps the largest count
// from a single call. The first call's loop runs 0 times and the second's 100 times, so the second
// call is 100 events longer.
TEST_F(ScriptSlots, StatisticsCountTheLineEventsOfEachCall) {
    write("ai.lua",
          "n = 0 function compute_input(s)\n for i = 1, n do end\n n = n + 100 return {}\n end");
    ai.resetSlot(0);
    step(0);
    const AiController::ScriptStats first = ai.mScriptStats[0];
    step(0);  // the loop now turns 100 more times
    const AiController::ScriptStats& both = ai.mScriptStats[0];
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.lineEvents, first.maxLineEvents);
    EXPECT_EQ(both.calls, 2);
    EXPECT_EQ(both.maxLineEvents, first.maxLineEvents + 100);
    // first.lineEvents plus the second call's count, which is the new maximum.
    EXPECT_EQ(both.lineEvents, first.lineEvents + both.maxLineEvents);
}

TEST_F(ScriptSlots, CentringAndDeadAntsDoNotAskTheScript) {
    write("ai.lua",
          "calls = 0 function compute_input(s) calls = calls + 1 return { up = true } end");
    ai.resetSlot(0);
    // Cell (5,5) starts at pixel 160 (5 * 32), so x 172 is 12 px off-centre toward the flame
    // placed in (6,5).
    players[0].reset(0, 5, 5);
    players[0].mX = 172;  // damage box reaches into column 6
    players[0].mY = 160;
    map.mExplosions.emplace_back(6, 5, 500);
    // The controller steps left out of the flame without calling the script.
    EXPECT_EQ(flags(step(0)), "--L--");
    players[0].mAlive = false;
    // A dead ant gets no buttons and no call, and the slot still counts as using Lua.
    EXPECT_EQ(flags(step(0)), "-----");
    EXPECT_EQ(global(0, "calls"), 0);
    EXPECT_TRUE(ai.usesLua(0));
}

TEST_F(ScriptSlots, SimulatorFileReplacesTheCandidates) {
    write("ai.lua", kRight);
    write("mine.lua", "function compute_input(s) return { down = true } end");
    // The game's own list is saved, so it can be restored at the end.
    const std::vector<std::string> game = ai.mScriptCandidates[1];
    ai.setScriptCandidates(1, {"data/mine.lua"});
    ai.resetSlot(1);
    EXPECT_EQ(flags(step(1)), "-D---");
    // An empty list leaves the slot built-in even though ai.lua exists.
    ai.setScriptCandidates(1, {});
    ai.resetSlot(1);
    EXPECT_FALSE(ai.usesLua(1));
    ai.setScriptCandidates(1, game);
    ai.resetSlot(1);
    EXPECT_EQ(flags(step(1)), "---R-");
}

}  // namespace
