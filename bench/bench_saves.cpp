// F2, F4 and F10 as the key handlers run them on the frame's thread: the
// board or the game composed and written through a temporary file that is
// synced, renamed over the save and its directory synced; and read, parsed
// and taken over. The engine's share on top of this (masks and ages of 660
// cells) is a few microseconds. The writes wait for the disk, so their time
// depends on the file system that holds /tmp.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "GameSave.h"
#include "Simulation.h"
#include "WholeFile.h"

namespace {

// Computer players some seconds into a round, with bombs and flames about.
void PlayToMidGame(Simulation& sim) {
    sim.startRound(1000);
    for (int step = 0; step < 5000; ++step) {
        sim.step(16);
        if (step > 300 && sim.mWorld.mMap.mBombs.size() >= 2 &&
            !sim.mWorld.mMap.mExplosions.empty()) {
            break;
        }
    }
}

// The most a board holds at once: 32 bombs and a flame on every free cell.
void Crowd(Simulation& sim) {
    PlayToMidGame(sim);
    sim.mWorld.mMap.mBombs.clear();
    for (int y = 1; y < kBoardHeight - 1 && sim.mWorld.mMap.mBombs.size() < Map::kMaxBombs;
         y += 2) {
        for (int x = 1; x < kBoardWidth - 1 && sim.mWorld.mMap.mBombs.size() < Map::kMaxBombs;
             x += 3) {
            sim.mWorld.mMap.mBombs.emplace_back(x, y, x % 4, 5, 1234);
        }
    }
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            sim.mWorld.mMap.mExplosions.emplace_back(x, y, 321);
        }
    }
}

class SaveDir {
public:
    SaveDir() {
        char pattern[] = "/tmp/zindrel_bench_XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            mDir = pattern;
        }
        mPath = mDir + "/zindrel_game.sav";
    }
    ~SaveDir() {
        std::remove(mPath.c_str());
        rmdir(mDir.c_str());
    }
    const std::string& path() const { return mPath; }

private:
    std::string mDir;
    std::string mPath;
};

void Save(benchmark::State& state, const Simulation& sim) {
    SaveDir dir;
    for (auto _ : state) {
        const std::string text =
            composeGameSave(sim.mWorld.mMap, sim.mWorld.mPlayers, sim.mWorld.mSlotIsAi);
        if (!writeFileReplacing(dir.path(), text)) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

void Load(benchmark::State& state, const Simulation& sim) {
    SaveDir dir;
    writeFileReplacing(dir.path(),
                       composeGameSave(sim.mWorld.mMap, sim.mWorld.mPlayers, sim.mWorld.mSlotIsAi));
    Simulation target;
    for (auto _ : state) {
        std::string text;
        SavedGame saved;
        if (!readWholeFile(dir.path(), text) || !parseGameSave(text, saved)) {
            state.SkipWithError("load failed");
            break;
        }
        std::memcpy(target.mWorld.mMap.mGrid, saved.grid, sizeof saved.grid);
        target.mWorld.mMap.mBombs = std::move(saved.bombs);
        target.mWorld.mMap.mExplosions = std::move(saved.explosions);
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            target.mWorld.mPlayers[slot] = saved.players[slot];
            target.mWorld.mSlotIsAi[slot] = saved.slotIsAi[slot];
        }
        benchmark::DoNotOptimize(target.mWorld.mMap.mGrid);
    }
}

void BM_SaveBoard(benchmark::State& state) {
    Simulation sim;
    PlayToMidGame(sim);
    SaveDir dir;
    for (auto _ : state) {
        if (!writeFileReplacing(dir.path(), sim.mWorld.mMap.serialize())) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_SaveBoard)->Unit(benchmark::kMicrosecond);

void BM_SaveGameMidRound(benchmark::State& state) {
    Simulation sim;
    PlayToMidGame(sim);
    Save(state, sim);
}
BENCHMARK(BM_SaveGameMidRound)->Unit(benchmark::kMicrosecond);

void BM_LoadGameMidRound(benchmark::State& state) {
    Simulation sim;
    PlayToMidGame(sim);
    Load(state, sim);
}
BENCHMARK(BM_LoadGameMidRound)->Unit(benchmark::kMicrosecond);

void BM_SaveGameCrowded(benchmark::State& state) {
    Simulation sim;
    Crowd(sim);
    Save(state, sim);
}
BENCHMARK(BM_SaveGameCrowded)->Unit(benchmark::kMicrosecond);

void BM_LoadGameCrowded(benchmark::State& state) {
    Simulation sim;
    Crowd(sim);
    Load(state, sim);
}
BENCHMARK(BM_LoadGameCrowded)->Unit(benchmark::kMicrosecond);

}  // namespace
