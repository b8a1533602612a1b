/*
 * Tests input handling and the headless Simulation. applyInputToPlayer moves along one axis by
 * button priority and lays a bomb only when the bomb button is first pressed. startRound and the
 * first step put a computer player in every slot, and a seed fixes the whole round. A World copied
 * mid-round and stepped with the original's applied inputs must stay equal to it, and equality
 * must notice any change. Sudden death must end every round.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>

#include "Simulation.h"

namespace {

// Arguments in the order up, down, left, right, bomb.
NetInputMsg input(bool up, bool down, bool left, bool right, bool bomb) {
    NetInputMsg in;
    in.up = up;
    in.down = down;
    in.left = left;
    in.right = right;
    in.bomb = bomb;
    return in;
}

// Open floor with only the border walls.
void openBoard(Map& map) {
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const bool border = x == 0 || y == 0 || x == kBoardWidth - 1 || y == kBoardHeight - 1;
            map.setTile(x, y, border ? WALL : EMPTY);
        }
    }
}

// Each case starts from cell (10,10), pixel 320 = 10 * 32. The sign of the displacement after one
// 16 ms step gives the direction, and only one axis may move.
TEST(ApplyInput, OneAxisUpBeatsDownBeatsLeftBeatsRight) {
    struct Case {
        NetInputMsg in;
        int dx, dy;
    };
    const Case cases[] = {
        {input(true, true, true, true, false), 0, -1},
        {input(false, true, true, true, false), 0, 1},
        {input(false, false, true, true, false), -1, 0},
        {input(false, false, false, true, false), 1, 0},
        {input(false, false, false, false, false), 0, 0},
    };
    for (const Case& c : cases) {
        Map map;
        openBoard(map);
        Player p;
        p.reset(0, 10, 10);
        bool prev = false;
        applyInputToPlayer(p, map, c.in, prev, 16);
        const float mx = p.mX - 320.0f;
        const float my = p.mY - 320.0f;
        // (v > 0) - (v < 0) gives -1, 0 or 1.
        EXPECT_EQ((mx > 0) - (mx < 0), c.dx);
        EXPECT_EQ((my > 0) - (my < 0), c.dy);
    }
}

// prev carries the previous bomb flag between calls, so a bomb is laid only when it goes from
// false to true.
TEST(ApplyInput, BombOnRisingEdgeOnlyAndFlagFollowsDeadPlayer) {
    Map map;
    openBoard(map);
    Player p;
    p.reset(0, 10, 10);
    p.mMaxBombs = 3;
    bool prev = false;
    const NetInputMsg press = input(false, false, false, false, true);
    const NetInputMsg walk = input(false, false, false, true, false);
    EXPECT_TRUE(applyInputToPlayer(p, map, press, prev, 16));
    EXPECT_FALSE(applyInputToPlayer(p, map, press, prev, 16));  // held: nothing more
    for (int i = 0; i < 12; ++i) {
        // Twelve 16 ms steps right take the ant off its bomb's cell, so a second bomb there is
        // possible.
        applyInputToPlayer(p, map, walk, prev, 16);  // off the bomb's cell
    }
    EXPECT_TRUE(applyInputToPlayer(p, map, press, prev, 16));  // pressed again
    EXPECT_EQ(p.mActiveBombs, 2);

    p.mAlive = false;
    prev = false;
    EXPECT_FALSE(applyInputToPlayer(p, map, press, prev, 16));
    // Dead, no bomb is laid, but prev still follows the input (true, then false after a walk).
    EXPECT_TRUE(prev);
    applyInputToPlayer(p, map, walk, prev, 16);
    EXPECT_FALSE(prev);
}

TEST(Simulation, FirstStepTakesOverEverySlotAtItsSpawn) {
    Simulation sim;
    sim.startRound(7);
    // Stale controller state that the first step must clear.
    sim.mAi.mState[2] = AiController::SlotState{150, 1, 0, true};  // stale from before
    sim.step(0);
    for (int slot = 0; slot < 4; ++slot) {
        int sx = 0;
        int sy = 0;
        Map::spawnCorner(slot, sx, sy);
        const Player& p = sim.mWorld.mPlayers[slot];
        EXPECT_TRUE(sim.mWorld.mSlotIsAi[slot]);
        EXPECT_TRUE(p.mActive && p.mAlive);
        EXPECT_EQ(p.mId, slot);
        EXPECT_EQ(p.cellX(), sx);
        EXPECT_EQ(p.cellY(), sy);
    }
    // The stale state was zeroed, so the first call decided at once.
    EXPECT_EQ(sim.mAi.mState[2].decisionMs, AiController::kDecisionIntervalMs);
    EXPECT_EQ(sim.countAlive(), 4);
}

TEST(Simulation, NewRoundClearsBombFlagsAndSlots) {
    Simulation sim;
    sim.startRound(3);
    for (int i = 0; i < 50; ++i) {
        sim.step(16);
    }
    sim.mWorld.mPrevBombFlag[1] = true;
    sim.mWorld.mPlayers[1].mAlive = false;
    // The new round clears flags, AI slots, active players and bombs. The next step takes every
    // slot again, so four are alive.
    sim.startRound(4);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_FALSE(sim.mWorld.mPrevBombFlag[slot]);
        EXPECT_FALSE(sim.mWorld.mSlotIsAi[slot]);
        EXPECT_FALSE(sim.mWorld.mPlayers[slot].mActive);
    }
    EXPECT_TRUE(sim.mWorld.mMap.mBombs.empty());
    sim.step(16);
    EXPECT_EQ(sim.countAlive(), 4);
}

TEST(Simulation, SameSeedPlaysTheSameRound) {
    Simulation a;
    Simulation b;
    a.startRound(42);
    b.startRound(42);
    int laidA = 0;
    int laidB = 0;
    // step's return values are summed for each simulation and must match, as must the grids byte
    // for byte and the positions as exact floats.
    for (int i = 0; i < 3000; ++i) {
        laidA += a.step(16);
        laidB += b.step(16);
    }
    EXPECT_GT(laidA, 0);  // the computer players do play
    EXPECT_EQ(laidA, laidB);
    EXPECT_EQ(std::memcmp(a.mWorld.mMap.mGrid, b.mWorld.mMap.mGrid, sizeof(a.mWorld.mMap.mGrid)),
              0);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(a.mWorld.mPlayers[slot].mX, b.mWorld.mPlayers[slot].mX);
        EXPECT_EQ(a.mWorld.mPlayers[slot].mY, b.mWorld.mPlayers[slot].mY);
        EXPECT_EQ(a.mWorld.mPlayers[slot].mAlive, b.mWorld.mPlayers[slot].mAlive);
    }
}

// Turns the inputs one Simulation step applied into the form World::step takes: per slot, whether
// it played and its input through toSlotInput.
StepInputs stepInputs(const AppliedInputs& applied) {
    StepInputs out;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        out.played[slot] = applied.applied[slot];
        out.input[slot] = toSlotInput(applied.input[slot]);
    }
    return out;
}

// A copy taken in the middle of a round, bombs and flames on the board and the
// walls closing, steps like the original when given the original's inputs: what
// a client relies on when it keeps a confirmed world and steps a copy ahead.
TEST(WorldCopy, StepsLikeTheOriginalFromTheMiddleOfARound) {
    Simulation sim;
    // Closing starts at 1500 ms, so the copied world is mid-closing.
    sim.mWorld.mSuddenDeath.setStartMs(1500);
    sim.startRound(77);
    // Steps until bombs and flames are on the board at once; the check at 60 s ends the test if
    // that never happens.
    while (sim.mWorld.mMap.mBombs.empty() || sim.mWorld.mMap.mExplosions.empty()) {
        ASSERT_LT(sim.mWorld.mSuddenDeath.roundMs(), 60000) << "no bombs and flames at once";
        sim.step(16);
    }
    World copy = sim.mWorld;
    ASSERT_TRUE(copy == sim.mWorld);
    for (int i = 0; i < 200; ++i) {
        // The copy gets the inputs sim actually applied in the same step.
        copy.step(stepInputs(sim.play(16).applied), 16);
        ASSERT_TRUE(copy == sim.mWorld) << "step " << i;
    }
    // At least one wall closed during the copied stretch, so the closing was part of what matched.
    EXPECT_GT(sim.mWorld.mSuddenDeath.closedCount(), 0);
}

TEST(WorldCopy, EqualityNoticesEveryKindOfChange) {
    Simulation sim;
    sim.startRound(3);
    sim.step(16);
    const World base = sim.mWorld;
    // Each change is applied to a fresh copy of base: a tile, a bomb, a flame, a 0.001 px move, a
    // slot leaving, a bomb flag, a handover and the closing's start.
    const std::function<void(World&)> changes[] = {
        [](World& w) { w.mMap.setTile(5, 5, w.mMap.getTile(5, 5) == WALL ? EMPTY : WALL); },
        [](World& w) { w.mMap.placeBomb(1, 1, 0, 2); },
        [](World& w) { w.mMap.mExplosions.emplace_back(3, 3, 500); },
        [](World& w) { w.mPlayers[2].mX += 0.001f; },
        [](World& w) { w.leave(1); },
        [](World& w) { w.mPrevBombFlag[3] = !w.mPrevBombFlag[3]; },
        [](World& w) { w.handOver(0, w.mPlayers[0], !w.mSlotIsAi[0]); },
        [](World& w) { w.mSuddenDeath.setStartMs(90000); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        World changed = base;
        changes[i](changed);
        EXPECT_TRUE(changed != base) << "change " << i;
    }
}

}  // namespace

// However the computer players play, the closing arena ends the round within
// 60 s of the walls starting; a new round opens the arena again.
TEST(Simulation, SuddenDeathEndsEveryRound) {
    // Closing starts at 2000 ms, and one Simulation plays both seeds in turn.
    Simulation sim;
    sim.mWorld.mSuddenDeath.setStartMs(2000);
    for (uint32_t seed : {5u, 6u}) {
        sim.startRound(seed);
        EXPECT_EQ(sim.mWorld.mSuddenDeath.closedCount(), 0);
        int ms = 0;
        // The first step takes over the slots before countAlive is checked.
        sim.step(16);
        // Stops when at most one ant is alive, or after 62000 ms of play.
        while (sim.countAlive() > 1 && ms < 2000 + 60000) {
            sim.step(16);
            ms += 16;
        }
        EXPECT_LE(sim.countAlive(), 1) << "seed " << seed;
    }
}
