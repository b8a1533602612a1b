#include <benchmark/benchmark.h>

#include "Map.h"
#include "Simulation.h"
#include "Snapshot.h"

namespace {

// A busy frame: a generated board, four ants, 32 bombs and a few crosses of flames.
void BusyGame(Map& map, Player* players) {
    map.generate(1000);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        resetAtSpawn(players[slot], slot);
        players[slot].mX += 0.5f * static_cast<float>(slot);
    }
    for (int i = 0; i < Map::kMaxBombs; ++i) {
        map.mBombs.push_back(Bomb(1 + i % 28, 1 + i / 28 * 2, i % 4, 2, 1000));
    }
    for (int i = 0; i < 60; ++i) {
        map.mExplosions.push_back(ExplosionCell(1 + i % 28, 3 + i % 17, 250));
    }
}

// The server builds one snapshot per frame and every client applies it.
void BM_SnapshotBuildAndApply(benchmark::State& state) {
    Map server;
    Player serverPlayers[kPlayerSlots];
    BusyGame(server, serverPlayers);
    Map client;
    Player clientPlayers[kPlayerSlots];
    NetSnapshot snap;
    for (auto _ : state) {
        buildSnapshot(server, serverPlayers, snap);
        applySnapshot(snap, client, clientPlayers);
        benchmark::DoNotOptimize(client.mGrid);
        benchmark::DoNotOptimize(clientPlayers);
    }
}
BENCHMARK(BM_SnapshotBuildAndApply);

void BM_SnapshotBuild(benchmark::State& state) {
    Map server;
    Player players[kPlayerSlots];
    BusyGame(server, players);
    NetSnapshot snap;
    for (auto _ : state) {
        buildSnapshot(server, players, snap);
        benchmark::DoNotOptimize(snap);
    }
}
BENCHMARK(BM_SnapshotBuild);

}  // namespace
