// The test mode's stepping and verdict on an engine without a window.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "ZindrelEngine.h"

namespace {

TEST(Testmode, SpeedGivesWholeStepsPerFrameAndForcesLocalPlayWithComputers) {
    const std::pair<double, int> cases[] = {{1.0, 1},  {2.5, 3},   {0.4, 1},    {0.5, 1},
                                            {1.49, 1}, {100, 100}, {3750, 3750}};
    for (const auto& c : cases) {
        ZindrelEngine engine;
        engine.session().setMode(NET_MODE_CLIENT);
        engine.session().setAiFillEmptySlots(false);
        engine.setTestmode(c.first);
        ASSERT_NE(engine.testMode(), nullptr);
        EXPECT_EQ(engine.testMode()->stepsPerFrame(), c.second) << c.first;
        EXPECT_EQ(engine.session().mode(), NET_MODE_LOCAL);
        EXPECT_TRUE(engine.session().aiFillsEmptySlots());
    }
}

// The C callback has no other way to reach the capture's vector. It stays null while no
// SdlLogCapture lives, so log calls outside a capture are dropped.
std::vector<std::string>* sLogLines = nullptr;

// Matches SDL's log output signature; user data, category and priority are ignored and only the
// message text is kept.
void collectLog(void*, int, SDL_LogPriority, const char* message) {
    if (sLogLines != nullptr) {
        sLogLines->push_back(message);
    }
}

// Collects the SDL log lines while it lives.
struct SdlLogCapture {
    std::vector<std::string> lines;
    // The previous output function and its data, saved so the destructor can put SDL's logging
    // back as it was.
    SDL_LogOutputFunction oldFunction = nullptr;
    void* oldData = nullptr;
    SdlLogCapture() {
        // Read before collectLog replaces it, or the original output would be lost.
        SDL_LogGetOutputFunction(&oldFunction, &oldData);
        sLogLines = &lines;
        SDL_LogSetOutputFunction(collectLog, nullptr);
    }
    ~SdlLogCapture() {
        SDL_LogSetOutputFunction(oldFunction, oldData);
        sLogLines = nullptr;
    }
    // Counts exact matches only; a line logged twice counts 2, and one with extra text counts 0.
    int count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : lines) {
            n += l == line ? 1 : 0;
        }
        return n;
    }
};

// No slot finds a script, so the computer plays every slot with its built-in
// controller.
void withoutScripts(ZindrelEngine& engine) {
    for (int slot = 0; slot < 4; ++slot) {
        // An empty candidate list for each of slots 0 to 3.
        engine.ai().setScriptCandidates(slot, {});
    }
}

TEST(Testmode, PlaysSixtySecondsInFixedStepsAndFailsWithoutScriptsOrWindow) {
    SdlLogCapture log;
    ZindrelEngine engine;
    withoutScripts(engine);
    // Speed 100 gives 100 steps per frame, so a whole round needs few frames.
    engine.setTestmode(100);
    engine.testmodeStartRound();
    EXPECT_EQ(engine.testMode()->rounds(), 1);
    // A board generated with seed 1000 must match the engine's first round byte for byte.
    Map first;
    first.generate(1000);
    EXPECT_EQ(0, std::memcmp(first.mGrid, engine.world().mMap.mGrid, sizeof(first.mGrid)));
    EXPECT_TRUE(engine.world().mSlotIsAi[0]);

    int frames = 0;
    // The 1000-frame cap turns a run that never asks to quit into a failed check instead of a
    // hang.
    while (!engine.quitRequested() && frames < 1000) {
        engine.testmodeRunSteps();
        ++frames;
    }
    // 3750 steps of 16 ms make the 60000 ms of game time; 37 frames of 100 steps give 3700, so the
    // 38th frame finishes the run.
    EXPECT_EQ(frames, 38);  // 3750 steps, 100 per frame
    EXPECT_EQ(engine.testMode()->gameMs(), 60000);

    // No scripts load and no window exists, so the verdict fails.
    EXPECT_FALSE(engine.testmodePassed());
    for (int slot = 1; slot <= 3; ++slot) {
        const std::string line = "Testmodus: Slot " + std::to_string(slot) +
                                 " laeuft nicht per Lua (data/ai_slot" + std::to_string(slot) +
                                 ".lua)";
        // Round start and verdict at least; every round adds two.
        EXPECT_EQ(log.count(line), 2 * engine.testMode()->rounds()) << line;
    }
    // Three slots times two lines per round: one round gives 6.
    EXPECT_EQ(engine.testMode()->luaFailures(), 3 * 2 * engine.testMode()->rounds());
    ASSERT_GE(log.lines.size(), 2u);
    // rfind with position 0 only matches at the start, so these check prefixes: the time summary
    // second to last, the missing-window line last.
    EXPECT_EQ(log.lines[log.lines.size() - 2].rfind("Testmodus: 60 s Spielzeit, ", 0), 0u);
    EXPECT_EQ(log.lines.back().rfind("Testmodus: kein Fenster/Renderer: ", 0), 0u);
}

// Speed 1 for 160 frames and speed 4 for 40 frames both make 160 steps; equal time, positions and
// bomb counts show speed only batches the steps.
TEST(Testmode, SpeedChangesOnlyHowManyStepsAFrameMakes) {
    ZindrelEngine slow;
    ZindrelEngine fast;
    withoutScripts(slow);
    withoutScripts(fast);
    slow.setTestmode(1);
    fast.setTestmode(4);
    slow.testmodeStartRound();
    fast.testmodeStartRound();
    for (int frame = 0; frame < 160; ++frame) {
        slow.testmodeRunSteps();
    }
    for (int frame = 0; frame < 40; ++frame) {
        fast.testmodeRunSteps();
    }
    EXPECT_EQ(slow.testMode()->gameMs(), fast.testMode()->gameMs());
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(slow.world().mPlayers[slot].mX, fast.world().mPlayers[slot].mX);
        EXPECT_EQ(slow.world().mPlayers[slot].mY, fast.world().mPlayers[slot].mY);
    }
    EXPECT_EQ(slow.world().mMap.mBombs.size(), fast.world().mMap.mBombs.size());
}

}  // namespace

// The run's own rule for the end of a round: the one a match goes by.
TEST(TestModeRun, RoundEndsWithOneAntOrNoneLeftOnceTheFlamesAreOut) {
    const struct {
        const char* slots;
        bool flames;
        bool over;
    } cases[] = {
        {"AAAA", false, false}, {"AXXX", false, true},  {"AXXX", true, false},
        {"XXXX", false, true},  {"AA--", false, false}, {"AX--", false, true},
        {"A---", false, false},  // one ant alone decides nothing
    };
    for (const auto& c : cases) {
        World world;
        SetSlots(world.mPlayers, c.slots);
        if (c.flames) {
            // One burning cell at (3, 3) keeps the round open, as the "AXXX" pair of cases shows.
            world.mMap.mExplosions.emplace_back(3, 3, Map::kBurnMs);
        }
        EXPECT_EQ(TestModeRun::roundOver(world), c.over) << c.slots << " flames " << c.flames;
    }
}

TEST(TestModeRun, PassesOnlyAWholeCleanRunWithBombsLaidAndGone) {
    // Plays a whole run at speed 1 with the given bombs laid and gone, stepping until timeUp.
    // Judging by the cases, verdict fails for a nonzero first argument or a false second one.
    auto played = [](int laid, int gone) {
        TestModeRun run(1.0);
        run.startRound();
        run.countBombs(laid, gone);
        while (!run.timeUp()) {
            run.stepPlayed();
        }
        return run;
    };
    EXPECT_TRUE(played(1, 1).verdict(0, true));
    EXPECT_FALSE(played(1, 1).verdict(0, false));  // no window
    EXPECT_FALSE(played(1, 1).verdict(1, true));   // a load error
    // No bomb laid fails, and so does a bomb laid but never gone.
    EXPECT_FALSE(played(0, 0).verdict(0, true));
    EXPECT_FALSE(played(1, 0).verdict(0, true));
    TestModeRun aborted = played(1, 1);
    aborted.abort();
    EXPECT_FALSE(aborted.verdict(0, true));
    TestModeRun script = played(1, 1);
    script.countLuaFailure();
    EXPECT_FALSE(script.verdict(0, true));
    // Never started and stepped once, so time is not up even with bombs counted.
    TestModeRun cut(1.0);
    cut.countBombs(1, 1);
    cut.stepPlayed();
    EXPECT_FALSE(cut.verdict(0, true));  // time not up
}
