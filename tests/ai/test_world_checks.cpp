/*
 * Tests that worldFault returns an empty string for a consistent world and otherwise a message
 * naming the first broken rule. The WorldCheck fields widen or switch off what is checked. Each
 * case starts from a fresh seated round, applies its change to the world or the check, and
 * compares the message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "World.h"
#include "WorldChecks.h"

namespace {

// A fixed seed and a person in every slot give each case the same start.
World seatedWorld() {
    World world;
    world.startRound(42);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        world.seatPerson(slot);
    }
    return world;
}

void fillBombs(World& world, int count) {
    // Bombs go row by row over columns 1 to 28, so the 29th bomb sits at (1, 2); the remaining
    // constructor arguments are the same for every bomb.
    for (int i = 0; i < count; ++i) {
        world.mMap.mBombs.emplace_back(1 + i % 28, 1 + i / 28, 0, 2, 2500);
    }
}

TEST(WorldChecks, NameTheFirstBrokenRule) {
    struct Case {
        const char* what;
        std::function<void(World&, WorldCheck&)> change;
        std::string fault;
    };
    // The expected messages show the defaults. At most 32 bombs are allowed unless maxBombs is
    // raised, and slot 0 starts with one allowed bomb, so one more gives 2. A NaN position counts
    // as off the board, and (64, 64) is inside a wall or brick. Dead players, empty slots and
    // players = false skip the player rules.
    const Case cases[] = {
        {"a fresh round", [](World&, WorldCheck&) {}, ""},
        {"one bomb past the limit", [](World& w, WorldCheck&) { fillBombs(w, 33); },
         "more than 32 bombs on the board"},
        {"a loaded list may start longer",
         [](World& w, WorldCheck& c) {
             fillBombs(w, 33);
             c.maxBombs = 40;
         },
         ""},
        {"a negative bomb count", [](World& w, WorldCheck&) { w.mPlayers[1].mActiveBombs = -1; },
         "slot 1 has -1 bombs on the board"},
        {"more bombs than allowed",
         [](World& w, WorldCheck&) { w.mPlayers[0].mActiveBombs = w.mPlayers[0].mMaxBombs + 1; },
         "slot 0 has 2 bombs on the board"},
        {"a position that is no number", [](World& w, WorldCheck&) { w.mPlayers[2].mX = NAN; },
         "slot 2 left the board"},
        {"off the board", [](World& w, WorldCheck&) { w.mPlayers[2].mY = -200.0f; },
         "slot 2 left the board"},
        {"on a pillar", [](World& w, WorldCheck&) { w.mPlayers[3].mX = w.mPlayers[3].mY = 64.0f; },
         "slot 3 stands inside a wall or brick"},
        {"dead on a pillar",
         [](World& w, WorldCheck&) {
             w.mPlayers[3].mX = w.mPlayers[3].mY = 64.0f;
             w.mPlayers[3].mAlive = false;
         },
         ""},
        {"an empty slot holds anything",
         [](World& w, WorldCheck&) {
             w.emptySlot(1);
             w.mPlayers[1].mX = NAN;
             w.mPlayers[1].mActiveBombs = -5;
         },
         ""},
        {"ants unchecked",
         [](World& w, WorldCheck& c) {
             w.mPlayers[2].mX = NAN;
             c.players = false;
             c.boardText = true;
         },
         ""},
    };
    for (const Case& c : cases) {
        World world = seatedWorld();
        WorldCheck check;
        c.change(world, check);
        EXPECT_EQ(worldFault(world, check), c.fault) << c.what;
    }
}

}  // namespace
