// One scripted computeInput call with the shipped computer player script.

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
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
            while (!sim.mWorld.mPlayers[slot].isPlaying()) {
                ++slot;
            }
            for (int i = 0; i < 2000 / 16; ++i) {
                Frame f;
                f.map = sim.mWorld.mMap;
                for (int p = 0; p < 4; ++p) {
                    f.players[p] = sim.mWorld.mPlayers[p];
                }
                frames.push_back(f);
                sim.step(16);
            }
            return;
        }
    }
};

void runScript(benchmark::State& state, const std::string& path, AiLevel level = AiLevel::Normal) {
    static const Recording rec;
    AiController ai;
    ai.setLevel(rec.slot, level);
    ai.setScriptCandidates(rec.slot, {path});
    ai.resetSlot(rec.slot);
    if (!ai.usesLua(rec.slot)) {
        state.SkipWithError("the script does not load");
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
        return;
    }
    // The script's own share, free of the machine's noise: its line events.
    const AiController::ScriptStats& stats = ai.mScriptStats[rec.slot];
    state.counters["lines_per_call"] =
        static_cast<double>(stats.lineEvents) / static_cast<double>(std::max(stats.calls, 1LL));
}
void BM_ScriptedComputeInput(benchmark::State& state) {
    runScript(state, ZINDREL_SOURCE_DIR "/data/ai.lua");
}
BENCHMARK(BM_ScriptedComputeInput);

// The same at each level the shipped script plays.
void BM_ScriptedComputeInputAtLevel(benchmark::State& state, AiLevel level) {
    runScript(state, ZINDREL_SOURCE_DIR "/data/ai.lua", level);
}
BENCHMARK_CAPTURE(BM_ScriptedComputeInputAtLevel, easy, AiLevel::Easy);
BENCHMARK_CAPTURE(BM_ScriptedComputeInputAtLevel, hard, AiLevel::Hard);

// The host's share of a scripted step: the state table and the protected
// call, with a script that does nothing.
void BM_ScriptedComputeInputEmptyScript(benchmark::State& state) {
    const std::string path = "/tmp/zindrel_bench_empty_ai.lua";
    std::ofstream(path) << "function compute_input(s) return {} end\n";
    runScript(state, path);
    std::remove(path.c_str());
}
BENCHMARK(BM_ScriptedComputeInputEmptyScript);

// The line hook's share of a script's time: one loop of kPasses passes on
// one line, each pass a line event, in a state under the budget and in a
// bare state without a hook. Items are passes, so items per second compare.
constexpr int kPasses = 1000;
const char kLoop[] = "function loop(n) local x = 0 for i = 1, n do x = x + i % 7 end return x end";

int callLoop(lua_State* L) {
    ScriptEngine::setLineCounter(L, 0);
    lua_getglobal(L, "loop");
    lua_pushinteger(L, kPasses);
    lua_call(L, 1, 0);
    return 0;
}

void BM_ScriptLineEventsUnderBudget(benchmark::State& state) {
    ScriptEngine engine;
    if (!engine.execute(kLoop)) {
        state.SkipWithError("the loop does not load");
        return;
    }
    std::string error;
    for (auto _ : state) {
        if (!engine.runProtected(callLoop, nullptr, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPasses);
}
BENCHMARK(BM_ScriptLineEventsUnderBudget);

void BM_ScriptLineEventsWithoutHook(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kLoop) != LUA_OK) {
        state.SkipWithError("the loop does not load");
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        lua_pushcfunction(L, callLoop);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
            state.SkipWithError("the loop failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPasses);
    lua_close(L);
}
BENCHMARK(BM_ScriptLineEventsWithoutHook);

// Whole simulated rounds with the shipped script in one slot (rotating, like
// the simulator's strength measure) and the built-in controller in the other
// three: each iteration is one 16 ms step, a decided or 180 s old round makes
// way for the next seed. real_time_x is game time per second of wall time.
void BM_SimulationStepScriptInOneSlot(benchmark::State& state) {
    Simulation sim;
    uint32_t round = 0;
    int roundMs = 0;
    auto startRound = [&]() {
        sim.startRound(1000 + round);
        for (int i = 0; i < 4; ++i) {
            sim.mAi.setScriptCandidates(
                i, i == static_cast<int>(round % 4)
                       ? std::vector<std::string>{ZINDREL_SOURCE_DIR "/data/ai.lua"}
                       : std::vector<std::string>{});
        }
        roundMs = 0;
    };
    startRound();
    for (auto _ : state) {
        sim.step(16);
        roundMs += 16;
        if (sim.countAlive() <= 1 || roundMs >= 180000) {
            state.PauseTiming();
            ++round;
            startRound();
            state.ResumeTiming();
        }
    }
    state.counters["real_time_x"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 0.016, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulationStepScriptInOneSlot)->MinTime(5.0);

}  // namespace
