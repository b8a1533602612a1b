#include <benchmark/benchmark.h>

#include "Map.h"
#include "Player.h"

namespace {

// Border walls and pillars only.
Map OpenArena() {
    Map map;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const bool border = x == 0 || y == 0 || x == kBoardWidth - 1 || y == kBoardHeight - 1;
            map.mGrid[y][x] = (border || (x % 2 == 0 && y % 2 == 0)) ? WALL : EMPTY;
        }
    }
    return map;
}

// One 16 ms step along a free row, a little off the lane, with a bomb lying on the board.
void BM_PlayerTryMoveAlongLane(benchmark::State& state) {
    Map map = OpenArena();
    map.placeBomb(20, 9, 1, 2);
    Player player;
    player.reset(0, 3, 3);
    for (auto _ : state) {
        player.mX = 96.0f;
        player.mY = 97.5f;
        benchmark::DoNotOptimize(player.tryMove(map, 16, 1, 0));
    }
}
BENCHMARK(BM_PlayerTryMoveAlongLane);

// 16 ms steps going up from (52, 96): drift, stop under the pillar, slide sideways into the free
// column, then up it; eight calls per iteration, reported per call.
void BM_PlayerTryMoveRoundCorner(benchmark::State& state) {
    Map map = OpenArena();
    Player player;
    player.reset(0, 1, 3);
    constexpr int kCalls = 8;
    for (auto _ : state) {
        player.mX = 52.0f;
        player.mY = 96.0f;
        for (int i = 0; i < kCalls; ++i) {
            benchmark::DoNotOptimize(player.tryMove(map, 16, 0, -1));
        }
    }
    state.counters["per_move"] = benchmark::Counter(
        kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlayerTryMoveRoundCorner);

}  // namespace
