// The scripts that come with the game: the example of docs/scripting.md and
// the computer player data/ai.lua, played in headless rounds.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Simulation.h"
#include "TempDir.h"
#include "WorldFixtures.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first ```lua block of the scripting guide.
std::string docsExample() {
    const std::string doc = readText(ZINDREL_SOURCE_DIR "/docs/scripting.md");
    const std::string open = "```lua\n";
    const size_t start = doc.find(open);
    const size_t end = doc.find("```\n", start + open.size());
    if (start == std::string::npos || end == std::string::npos) {
        return std::string();
    }
    return doc.substr(start + open.size(), end - start - open.size());
}

TEST(ShippedScripts, DocsExampleFleesTheBombItStandsOn) {
    const std::string example = docsExample();
    ASSERT_FALSE(example.empty());
    const TempDir temp("zindrel_docs");
    ASSERT_TRUE(temp.ok());
    const std::string path = temp.file("example.lua");
    std::ofstream(path, std::ios::binary) << example;

    Map map;
    MakeOpenArena(map);
    Player players[4];
    players[0].reset(0, 1, 1);
    AiController ai;
    ai.setScriptCandidates(0, {path});
    ai.resetSlot(0);
    ASSERT_TRUE(ai.usesLua(0));
    NetInputMsg in = ai.computeInput(map, players, 0, 16);
    EXPECT_EQ(in.up + in.down + in.left + in.right + in.bomb, 0);  // safe: stands still

    // (2,1), (3,1), (1,2) and (1,3) burn; (4,1) and (1,4) are three steps
    // away, and right comes first.
    ASSERT_TRUE(map.placeBomb(1, 1, 0, 2));
    in = ai.computeInput(map, players, 0, 16);
    EXPECT_EQ(in.right, 1);
    EXPECT_EQ(in.up + in.down + in.left + in.bomb, 0);
    EXPECT_TRUE(ai.usesLua(0));
}

// The shipped player's levels answer another player's bomb beside it: normal
// and hard walk off in the first step, easy stands for most of a second.
TEST(ShippedScripts, EasyNoticesAnotherPlayersBombLate) {
    struct Case {
        AiLevel level;
        int earliestMs, latestMs;  // when the ant first presses a direction
    };
    const Case cases[] = {
        {AiLevel::Easy, 900, 1400}, {AiLevel::Normal, 16, 16}, {AiLevel::Hard, 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(aiLevelName(c.level));
        Map map;
        MakeOpenArena(map);
        Player players[4];
        players[0].reset(0, 5, 5);
        players[1].reset(1, 25, 17);
        AiController ai;
        ai.setScriptCandidates(0, {ZINDREL_SOURCE_DIR "/data/ai.lua"});
        ai.setLevel(0, c.level);
        ai.resetSlot(0);
        ASSERT_TRUE(ai.usesLua(0));
        ASSERT_TRUE(map.placeBomb(6, 5, 1, 3));
        int firstMoveMs = -1;
        for (int ms = 16; ms <= 2000 && firstMoveMs < 0; ms += 16) {
            const NetInputMsg in = ai.computeInput(map, players, 0, 16);
            if (in.up + in.down + in.left + in.right > 0) {
                firstMoveMs = ms;
            }
        }
        EXPECT_GE(firstMoveMs, c.earliestMs);
        EXPECT_LE(firstMoveMs, c.latestMs);
        EXPECT_TRUE(ai.usesLua(0));
    }
}

// Four copies of each script play a minute of the first test-mode board
// without ever falling back to the built-in controller.
TEST(ShippedScripts, FourCopiesPlayAMinuteWithinTheirBudget) {
    const TempDir temp("zindrel_docs");
    ASSERT_TRUE(temp.ok());
    const std::string example = temp.file("example.lua");
    std::ofstream(example, std::ios::binary) << docsExample();
    for (const std::string& path : {std::string(ZINDREL_SOURCE_DIR "/data/ai.lua"), example}) {
        SCOPED_TRACE(path);
        Simulation sim;
        for (int slot = 0; slot < 4; ++slot) {
            sim.mAi.setScriptCandidates(slot, {path});
        }
        sim.startRound(1000);
        int bombs = 0;
        // The computer takes every slot over in the first step.
        for (int ms = 0; ms < 60000 && (ms == 0 || sim.countAlive() > 1); ms += 16) {
            bombs += sim.step(16);
            for (int slot = 0; slot < 4; ++slot) {
                ASSERT_TRUE(sim.mAi.usesLua(slot)) << "slot " << slot << " after " << ms << " ms";
            }
        }
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(sim.mAi.mScriptStats[slot].fallbacks, 0);
        }
        if (path == example) {
            EXPECT_EQ(bombs, 0);  // it only ever flees
        } else {
            EXPECT_GT(bombs, 0);
        }
    }
}

// With the walls moving from the first second, the shipped player keeps out
// of the closing cells: while the outer two rings close, no ant dies in a cell
// that turned to wall, and the round ends when the arena is shut.
TEST(ShippedScripts, ShippedPlayerKeepsOutOfTheClosingCells) {
    Simulation sim;
    for (int slot = 0; slot < 4; ++slot) {
        sim.mAi.setScriptCandidates(slot, {ZINDREL_SOURCE_DIR "/data/ai.lua"});
    }
    sim.mWorld.mSuddenDeath.setStartMs(1000);
    sim.startRound(3000);
    const int twoRingsMs = 1000 + (92 + 88) * SuddenDeath::kCellIntervalMs;
    for (int ms = 0; ms < twoRingsMs && (ms == 0 || sim.countAlive() > 0); ms += 16) {
        bool wasAlive[4];
        for (int slot = 0; slot < 4; ++slot) {
            wasAlive[slot] = sim.mWorld.mPlayers[slot].isPlaying();
        }
        sim.step(16);
        for (int slot = 0; slot < 4; ++slot) {
            const Player& p = sim.mWorld.mPlayers[slot];
            if (wasAlive[slot] && !p.mAlive) {
                EXPECT_NE(sim.mWorld.mMap.getTile(p.cellX(), p.cellY()), WALL)
                    << "slot " << slot << " walled in after " << ms << " ms";
            }
        }
    }
    EXPECT_GT(sim.countAlive(), 0);
    for (int ms = 0; ms < 60000 && sim.countAlive() > 1; ms += 16) {
        sim.step(16);
    }
    EXPECT_LE(sim.countAlive(), 1);
}

}  // namespace
