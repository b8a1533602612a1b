// One scripted computeInput call with the shipped computer player script.

#include <benchmark/benchmark.h>

#include <vector>

#include "ScriptEngine.h"
#include "Simulation.h"

namespace {

// 2 s of consecutive steps from the middle of a round of four built-in
// players (from 30 s on), so the script sees a game that moves on and plans
// as often as it would in play.
struct Recording {
    struct Frame {
        Map map;
        Player players[4];
    };
    std::vector<Frame> frames;
    int slot = 0;

    Recording() {
        for (uint32_t seed = 7;; ++seed) {
            Simulation sim;
            sim.startRound(seed);
            for (int i = 0; i < 30000 / 16; ++i) {
                sim.step(16);
            }
            if (sim.countAlive() < 3) {
                continue;
            }
            while (!sim.mPlayers[slot].isPlaying()) {
                ++slot;
            }
            for (int i = 0; i < 2000 / 16; ++i) {
                Frame f;
                f.map = sim.mMap;
                for (int p = 0; p < 4; ++p) {
                    f.players[p] = sim.mPlayers[p];
                }
                frames.push_back(f);
                sim.step(16);
            }
            return;
        }
    }
};

void BM_ScriptedComputeInput(benchmark::State& state) {
    static const Recording rec;
    AiController ai;
    ai.setScriptCandidates(rec.slot, {ZINDREL_SOURCE_DIR "/data/ai.lua"});
    ai.resetSlot(rec.slot);
    if (!ai.usesLua(rec.slot)) {
        state.SkipWithError("data/ai.lua does not load");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const Recording::Frame& f = rec.frames[i];
        benchmark::DoNotOptimize(ai.computeInput(f.map, f.players, rec.slot, 16));
        if (++i == rec.frames.size()) {
            i = 0;
        }
    }
    if (!ai.usesLua(rec.slot)) {
        state.SkipWithError("the script fell back to the built-in controller");
    }
}
BENCHMARK(BM_ScriptedComputeInput);

}  // namespace
