// Exporting a replay as pictures and sound (--export-frames): a round of
// four computer players, at most 10 s of it, written at 30 pictures a second
// with its audio.wav into a scratch directory by exportReplayFrames itself,
// PNG encoding on its threads, the sound's mixing and the disk included. ms_per_picture is wall
// time per picture written, pictures_per_s its inverse, x_real_time the seconds of game made into
// pictures per second. Runs from the build directory, whose data/ holds the
// assets.
//
//   bench/export/zindrel_export_bench [--benchmark_repetitions=5]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RecordedRounds.h"
#include "ReplayExport.h"
#include "Storage.h"
#include "TempDir.h"

namespace {

constexpr int kFps = 30;
constexpr int kCapMs = 10000;

void BM_ReplayExport(benchmark::State& state) {
    if (chdir(ZINDREL_BUILD_DIR) != 0) {
        state.SkipWithError("no build directory");
        return;
    }
    const TempDir scratch("zindrel_export_bench");
    const Recording rec = record(1, kCapMs, true);
    ReplayExportJob job;
    job.replayPath = scratch.path() + "/round.zreplay";
    job.dir = scratch.path() + "/frames";
    job.fps = kFps;
    std::ofstream(job.replayPath, std::ios::binary) << rec.bytes;

    double pictures = 0.0;
    double gameSeconds = 0.0;
    double exportMs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (exportReplayFrames(job, Storage()) != 0) {
            state.SkipWithError("export failed");
            return;
        }
        const auto end = std::chrono::steady_clock::now();
        exportMs += std::chrono::duration<double, std::milli>(end - start).count();
        state.PauseTiming();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(job.dir, error)) {
            pictures += entry.path().extension() == ".png" ? 1.0 : 0.0;
        }
        gameSeconds += rec.gameMinutes * 60.0;
        std::filesystem::remove_all(job.dir, error);
        state.ResumeTiming();
    }
    state.counters["pictures_per_s"] = benchmark::Counter(pictures, benchmark::Counter::kIsRate);
    state.counters["ms_per_picture"] = pictures > 0.0 ? exportMs / pictures : 0.0;
    state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["game_s"] = rec.gameMinutes * 60.0;
}
BENCHMARK(BM_ReplayExport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
