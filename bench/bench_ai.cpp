// The built-in computer player and one headless local step with four of them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Simulation.h"

namespace {

// A board after 30 s of play among four computer players, with at least
// three of them still alive; the first seed from 7 on that gives one.
struct MidGame {
    Map map;
    Player players[4];
    AiController::SlotState state[4];
    bool slotIsAi[4];
    bool prevBomb[4];

    MidGame() {
        for (uint32_t seed = 7;; ++seed) {
            Simulation sim;
            sim.startRound(seed);
            for (int i = 0; i < 30000 / 16; ++i) {
                sim.step(16);
            }
            if (sim.countAlive() >= 3) {
                capture(sim);
                return;
            }
        }
    }

    void capture(const Simulation& sim) {
        map = sim.mWorld.mMap;
        for (int i = 0; i < 4; ++i) {
            players[i] = sim.mWorld.mPlayers[i];
            state[i] = sim.mAi.mState[i];
            slotIsAi[i] = sim.mWorld.mSlotIsAi[i];
            prevBomb[i] = sim.mWorld.mPrevBombFlag[i];
        }
    }

    void restore(Simulation& sim) const {
        sim.mWorld.mMap = map;
        for (int i = 0; i < 4; ++i) {
            sim.mWorld.mPlayers[i] = players[i];
            sim.mAi.mState[i] = state[i];
            sim.mWorld.mSlotIsAi[i] = slotIsAi[i];
            sim.mWorld.mPrevBombFlag[i] = prevBomb[i];
        }
    }

    // A living slot whose cell is safe and whose damage box is clear, so that
    // a call reaches the decision.
    int safeSlot() const { return safeSlotOn(map); }

    int safeSlotOn(const Map& board) const {
        DangerGrid danger;
        computeDanger(board, danger);
        for (int i = 0; i < 4; ++i) {
            const Player& p = players[i];
            if (p.mActive && p.mAlive && !danger[p.cellY()][p.cellX()] &&
                !hitboxTouchesDanger(p, danger)) {
                return i;
            }
        }
        std::fprintf(stderr, "no safe slot on the mid-game board\n");
        std::abort();
    }
};

const MidGame& midGame() {
    static const MidGame game;
    return game;
}

// Outside danger, on a call where the decision falls due (the expensive
// call; the others only rebuild the danger grid).
// Every call of the loop takes a fresh decision for the slot.
void runDecisions(benchmark::State& state, const Map& map, const Player* players, int slot) {
    AiController ai;
    for (auto _ : state) {
        ai.mState[slot].decisionMs = 0;
        NetInputMsg in = ai.computeInput(map, players, slot, 16);
        benchmark::DoNotOptimize(in);
    }
    if (ai.mState[slot].decisionMs != AiController::kDecisionIntervalMs) {
        state.SkipWithError("the call did not decide");
    }
}

void BM_AiComputeInputDeciding(benchmark::State& state) {
    const MidGame& g = midGame();
    runDecisions(state, g.map, g.players, g.safeSlot());
}
BENCHMARK(BM_AiComputeInputDeciding);

// Outside danger with every brick gone: the brick search walks the whole
// reachable board in vain before the enemy search runs.
void BM_AiComputeInputDecidingNoBricks(benchmark::State& state) {
    const MidGame& g = midGame();
    Map map = g.map;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            if (map.getTile(x, y) == BRICK) {
                map.setTile(x, y, EMPTY);
            }
        }
    }
    // Without bricks the bombs' rays reach further: pick the slot anew.
    runDecisions(state, map, g.players, g.safeSlotOn(map));
}
BENCHMARK(BM_AiComputeInputDecidingNoBricks);

// Outside danger, holding the current decision.
void BM_AiComputeInputHolding(benchmark::State& state) {
    const MidGame& g = midGame();
    const int slot = g.safeSlot();
    AiController ai;
    for (auto _ : state) {
        ai.mState[slot].decisionMs = 1000;
        NetInputMsg in = ai.computeInput(g.map, g.players, slot, 16);
        benchmark::DoNotOptimize(in);
    }
}
BENCHMARK(BM_AiComputeInputHolding);

// On its own fresh bomb: every neighbour is marked, so the first flee search
// fails and the second walks the board.
void BM_AiComputeInputInDanger(benchmark::State& state) {
    const MidGame& g = midGame();
    const int slot = g.safeSlot();
    Map map = g.map;
    Player players[4] = {g.players[0], g.players[1], g.players[2], g.players[3]};
    players[slot].mMaxBombs = players[slot].mActiveBombs + 1;
    if (!players[slot].tryPlaceBomb(map)) {
        state.SkipWithError("could not lay the bomb");
        return;
    }
    AiController ai;
    for (auto _ : state) {
        NetInputMsg in = ai.computeInput(map, players, slot, 16);
        benchmark::DoNotOptimize(in);
    }
}
BENCHMARK(BM_AiComputeInputInDanger);

// Whole local steps (four computer inputs applied, then the board advances)
// from the mid-game position; each iteration replays 64 steps of 16 ms.
void BM_LocalStepFourComputerPlayers(benchmark::State& state) {
    const MidGame& g = midGame();
    constexpr int kSteps = 64;
    Simulation sim;
    for (auto _ : state) {
        g.restore(sim);
        for (int i = 0; i < kSteps; ++i) {
            sim.step(16);
        }
        benchmark::DoNotOptimize(sim.mWorld.mPlayers[0].mX);
    }
    state.counters["per_step"] = benchmark::Counter(
        kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LocalStepFourComputerPlayers);

// The same steps from the same position while the arena closes in: the
// walls start with the first step, and about ten cells close in the 64.
void BM_LocalStepFourComputerPlayersSuddenDeath(benchmark::State& state) {
    const MidGame& g = midGame();
    constexpr int kSteps = 64;
    constexpr int kMidGameMs = 30000 / 16 * 16;
    Simulation sim;
    SuddenDeath closing;
    closing.setStartMs(kMidGameMs + 16);
    Map scratch;
    closing.step(kMidGameMs, scratch, nullptr, 0);  // the round clock at the position's time
    for (auto _ : state) {
        g.restore(sim);
        sim.mWorld.mSuddenDeath = closing;
        for (int i = 0; i < kSteps; ++i) {
            sim.step(16);
        }
        benchmark::DoNotOptimize(sim.mWorld.mPlayers[0].mX);
    }
    if (sim.mWorld.mSuddenDeath.closedCount() == 0) {
        state.SkipWithError("no cell closed");
    }
    state.counters["per_step"] = benchmark::Counter(
        kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LocalStepFourComputerPlayersSuddenDeath);

}  // namespace
