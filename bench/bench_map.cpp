#include <benchmark/benchmark.h>

#include <cstdint>

#include "Map.h"
#include "Player.h"

namespace {

void BM_MapGenerate(benchmark::State& state) {
    Map map;
    uint32_t seed = 1000;
    for (auto _ : state) {
        map.generate(seed++);
        benchmark::DoNotOptimize(map.mGrid);
    }
}
BENCHMARK(BM_MapGenerate);

// A generated board with 32 bombs in one chain: 28 along row 1 and 4 down column 1's row 3,
// reach 2, bricks all round. The first bomb's fuse runs out; the other 31 go off by its flames.
Map ChainBoard() {
    Map map;
    map.generate(1000);
    for (int x = 1; x <= 28; ++x) {
        map.setTile(x, 1, EMPTY);
        map.placeBomb(x, 1, x % 4, 2);
    }
    for (int x = 1; x <= 4; ++x) {
        map.setTile(x, 3, EMPTY);
        map.placeBomb(x, 3, x % 4, 2);
    }
    map.setTile(1, 2, EMPTY);
    for (Bomb& bomb : map.mBombs) {
        bomb.mTimerMs = 100000;
    }
    map.mBombs[0].mTimerMs = 10;
    return map;
}

void ResetPlayers(Player* players) {
    for (int i = 0; i < 4; ++i) {
        int x = 0;
        int y = 0;
        Map::spawnCorner(i, x, y);
        players[i].reset(i, x, y);
        players[i].mActiveBombs = 8;
    }
}

void BM_MapUpdateChainOf32(benchmark::State& state) {
    const Map prepared = ChainBoard();
    Map map;
    Player players[4];
    for (auto _ : state) {
        state.PauseTiming();
        map = prepared;
        ResetPlayers(players);
        state.ResumeTiming();
        map.update(16, players, 4);
        benchmark::DoNotOptimize(map.mExplosions.data());
    }
    if (!map.mBombs.empty()) {
        state.SkipWithError("chain did not complete");
    }
}
BENCHMARK(BM_MapUpdateChainOf32);

// An ordinary step: three fuses burning, a few cells still alight, four players about.
void BM_MapUpdateOrdinaryStep(benchmark::State& state) {
    Map map;
    map.generate(1000);
    map.placeBomb(1, 1, 0, 2);
    map.placeBomb(28, 1, 1, 2);
    map.placeBomb(1, 20, 2, 2);
    for (Bomb& bomb : map.mBombs) {
        bomb.mTimerMs = 1 << 30;
    }
    for (int i = 0; i < 6; ++i) {
        map.mExplosions.emplace_back(3 + i, 1, 1 << 30);
    }
    Player players[4];
    ResetPlayers(players);
    for (auto& player : players) {
        player.mY += 64;  // out of the flames
    }
    for (auto _ : state) {
        map.update(16, players, 4);
        benchmark::DoNotOptimize(map.mBombs.data());
    }
}
BENCHMARK(BM_MapUpdateOrdinaryStep);

}  // namespace
