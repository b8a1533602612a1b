// Replays: what a minute of four computer players costs on disk, how fast a
// replay verifies (as a multiple of real time, on this one thread), and what
// the writer adds to a step. Hashes once a second and keyframes every ten
// seconds are part of each figure.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "RecordedRounds.h"
#include "ReplayPlayer.h"
#include "ReplayWriter.h"
#include "Simulation.h"

namespace {

// Bytes per minute of play; the time per iteration is of no interest.
void BM_ReplayBytesPerMinute(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    Recording rec;
    for (auto _ : state) {
        rec = record(8, 60000, paced);
        benchmark::DoNotOptimize(rec.bytes.data());
    }
    state.counters["bytes_per_min"] = static_cast<double>(rec.bytes.size()) / rec.gameMinutes;
    state.counters["four_alive_share"] = rec.fourAliveShare;
}
BENCHMARK(BM_ReplayBytesPerMinute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Playing a replay back with every hash and keyframe checked; x_real_time is
// seconds of game per second of this thread's time.
void BM_ReplayVerify(benchmark::State& state) {
    const Recording rec = record(4, 60000, true);
    double gameSeconds = 0.0;
    for (auto _ : state) {
        const ReplayVerdict verdict = verifyReplay(rec.bytes);
        if (verdict.exitCode != 0) {
            state.SkipWithError(verdict.message.c_str());
            return;
        }
        gameSeconds += rec.gameMinutes * 60.0;
    }
    state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayVerify)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The writer's share of a step, over inputs as computer players gave them
// and a world some seconds into a round.
void BM_ReplayRecordStep(benchmark::State& state) {
    Simulation sim;
    sim.startRound(900);
    std::vector<AppliedInputs> inputs(4096);
    for (AppliedInputs& applied : inputs) {
        applied = sim.play(16).applied;
    }
    ReplayHeader header;
    ReplayWriter writer(header);
    writer.startRound(RoundStart::kSeed, 900, std::string(), viewOf(sim));
    const ReplayWorldView view = viewOf(sim);
    std::string sink;
    size_t i = 0;
    for (auto _ : state) {
        writer.step(16, inputs[i], false, view);
        if (++i == inputs.size()) {
            i = 0;
            sink.clear();
            writer.takeBytes(sink);
        }
    }
}
BENCHMARK(BM_ReplayRecordStep);

}  // namespace
