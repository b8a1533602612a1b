// A whole world from arbitrary bytes, as a loaded game or a snapshot could bring it: a board
// (text or raw cell codes of any value), bombs and burning cells with any fields, four ants at
// any float position, then a few steps of the computer players, moves, bombs and the board's
// update. The sanitizers catch every access outside the grids and lists; the world's checks catch
// a board that stops writing a readable text or a bomb list that grows past its limit.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Ai.h"
#include "FuzzTimeLimit.h"
#include "HudLine.h"
#include "Map.h"
#include "Player.h"
#include "Simulation.h"
#include "WorldChecks.h"
#include "network.h"

namespace {

// The caps bound how much input each loader can use. Because check.maxBombs later takes the larger
// of the loaded count and Map::kMaxBombs, an overfull load is not a fault by itself.
constexpr int kMaxTextBytes = 2048;
constexpr int kMaxCellWrites = 64;
constexpr int kMaxLoadedBombs = 40;  // past the limit of 32 on purpose
constexpr int kMaxLoadedFlames = 12;
// With at most 8 steps of up to 5000 ms each, one input runs at most 40 s of game time.
constexpr int kMaxSteps = 8;
constexpr int kMaxStepMs = 5000;

// Mostly near the board, where the interesting edges are; sometimes any int at all.
int consumeCell(FuzzedDataProvider& fdp, int extent) {
    // The bool chooses between a range from three cells before the board to two past it (for a
    // width W, -3 to W+2) and any int at all, which reaches values far outside the grid.
    if (fdp.ConsumeBool()) {
        return fdp.ConsumeIntegralInRange<int>(-3, extent + 2);
    }
    return fdp.ConsumeIntegral<int>();
}

// This uses the same split as consumeCell but with bounds the caller chooses, so edge values such
// as -1 and 0 come up often.
int consumeSmallOrAny(FuzzedDataProvider& fdp, int low, int high) {
    if (fdp.ConsumeBool()) {
        return fdp.ConsumeIntegralInRange<int>(low, high);
    }
    return fdp.ConsumeIntegral<int>();
}

// One of four kinds of coordinate is chosen by the first consumed value.
float consumePixel(FuzzedDataProvider& fdp, int extent) {
    static const float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     -0.0f,
                                     FLT_MAX,
                                     -FLT_MAX,
                                     FLT_MIN,
                                     std::numeric_limits<float>::denorm_min(),
                                     2147483648.0f,
                                     -2147483904.0f};
    switch (fdp.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {
            // The value lands near a cell edge. For example, cell 3 with offset -15 gives 3 *
            // kCellSize - 1.5.
            const int cell = fdp.ConsumeIntegralInRange<int>(-2, extent + 1);
            return static_cast<float>(cell * kCellSize) +
                   static_cast<float>(fdp.ConsumeIntegralInRange<int>(-320, 320)) / 10.0f;
        }
        case 1: {
            // Raw bits are copied into the float with memcpy, so any bit pattern can appear,
            // including NaN payloads and denormals.
            const uint32_t bits = fdp.ConsumeIntegral<uint32_t>();
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case 2:
            return fdp.PickValueInArray(kSpecial);
        default:
            return fdp.ConsumeFloatingPoint<float>();
    }
}

void loadBoard(FuzzedDataProvider& fdp, Map& map) {
    if (fdp.ConsumeBool()) {
        // A text that fails to read falls back to a generated board, so later steps always have
        // some board. The seed comes from the bytes after the string.
        if (!map.deserialize(fdp.ConsumeRandomLengthString(kMaxTextBytes))) {
            map.generate(fdp.ConsumeIntegral<uint32_t>());
        }
    } else {
        map.generate(fdp.ConsumeIntegral<uint32_t>());
    }
    // setTile goes through the map's own handling. The direct grid write is guarded only by
    // inBounds, so the harness itself never writes outside mGrid, but the code can be any int.
    const int writes = fdp.ConsumeIntegralInRange<int>(0, kMaxCellWrites);
    for (int i = 0; i < writes; ++i) {
        const int x = consumeCell(fdp, kBoardWidth);
        const int y = consumeCell(fdp, kBoardHeight);
        const int code = consumeSmallOrAny(fdp, -1, 10);
        if (fdp.ConsumeBool()) {
            map.setTile(x, y, code);
        } else if (Map::inBounds(x, y)) {
            map.mGrid[y][x] = code;  // straight into the grid, as a snapshot copy does
        }
    }
}

void loadBombsAndFlames(FuzzedDataProvider& fdp, Map& map) {
    // Bombs go straight into mBombs with no placement rules. Several bombs can share a cell, sit
    // off the board, or have negative owner, range or timer. About one in eight is loaded already
    // marked exploded.
    const int bombs = fdp.ConsumeIntegralInRange<int>(0, kMaxLoadedBombs);
    for (int i = 0; i < bombs; ++i) {
        const int x = consumeCell(fdp, kBoardWidth);
        const int y = consumeCell(fdp, kBoardHeight);
        const int owner = consumeSmallOrAny(fdp, -2, 5);
        const int range = consumeSmallOrAny(fdp, -1, 40);
        const int timer = consumeSmallOrAny(fdp, -100, Map::kFuseMs);
        map.mBombs.emplace_back(x, y, owner, range, timer);
        map.mBombs.back().mExploded = fdp.ConsumeIntegralInRange<int>(0, 7) == 0;
    }
    const int flames = fdp.ConsumeIntegralInRange<int>(0, kMaxLoadedFlames);
    // Flames are loaded the same way, with a burn time from -10 up to Map::kBurnMs.
    for (int i = 0; i < flames; ++i) {
        const int x = consumeCell(fdp, kBoardWidth);
        const int y = consumeCell(fdp, kBoardHeight);
        map.mExplosions.emplace_back(x, y, consumeSmallOrAny(fdp, -10, Map::kBurnMs));
    }
}

void loadPlayers(FuzzedDataProvider& fdp, Simulation& sim) {
    // Each slot is first reset to its spawn corner, so an ant that is not fuzzed holds its reset
    // values. mSlotIsAi is consumed for every slot before the skip.
    for (int slot = 0; slot < 4; ++slot) {
        Player& p = sim.mWorld.mPlayers[slot];
        int sx = 0;
        int sy = 0;
        Map::spawnCorner(slot, sx, sy);
        p.reset(slot, sx, sy);
        sim.mWorld.mSlotIsAi[slot] = fdp.ConsumeBool();
        if (!fdp.ConsumeBool()) {
            continue;
        }
        p.mId = consumeSmallOrAny(fdp, -1, 4);
        p.mX = consumePixel(fdp, kBoardWidth);
        p.mY = consumePixel(fdp, kBoardHeight);
        p.mActive = fdp.ConsumeBool();
        p.mAlive = fdp.ConsumeBool();
        p.mLives = fdp.ConsumeIntegral<int>();
        p.mBombRange = consumeSmallOrAny(fdp, -1, 40);
        p.mMaxBombs = consumeSmallOrAny(fdp, -1, 40);
        p.mActiveBombs = consumeSmallOrAny(fdp, -1, 40);
    }
}

void playSlot(FuzzedDataProvider& fdp, Simulation& sim, int slot, int dtMs) {
    Player& p = sim.mWorld.mPlayers[slot];
    // The four choices are computer input, a decoded raw network message, a direct move with
    // arbitrary ints, or a bomb placement.
    switch (fdp.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {
            const NetInputMsg in =
                sim.mAi.computeInput(sim.mWorld.mMap, sim.mWorld.mPlayers, slot, dtMs);
            // The slot's mPrevBombFlag entry is passed in, so whatever applyInputToPlayer leaves
            // there carries over to the next step.
            applyInputToPlayer(p, sim.mWorld.mMap, in, sim.mWorld.mPrevBombFlag[slot], dtMs);
            break;
        }
        case 1: {
            // The array starts zeroed. ConsumeBytesAsString can return fewer than kNetInputMsgSize
            // bytes when the input runs out, and memcpy copies only raw.size(), so a short message
            // is zero-padded.
            uint8_t bytes[kNetInputMsgSize] = {};
            const std::string raw = fdp.ConsumeBytesAsString(kNetInputMsgSize);
            std::memcpy(bytes, raw.data(), raw.size());
            NetInputMsg in;
            netDecode(bytes, in);
            applyInputToPlayer(p, sim.mWorld.mMap, in, sim.mWorld.mPrevBombFlag[slot], dtMs);
            break;
        }
        case 2:
            p.tryMove(sim.mWorld.mMap, dtMs, fdp.ConsumeIntegral<int>(),
                      fdp.ConsumeIntegral<int>());
            break;
        default:
            p.tryPlaceBomb(sim.mWorld.mMap);
            break;
    }
}

// The results are discarded. These calls read the map at fuzzed positions so the sanitizers can
// see any access outside the grids.
void probeQueries(FuzzedDataProvider& fdp, const Simulation& sim) {
    const Map& map = sim.mWorld.mMap;
    const int x = consumeCell(fdp, kBoardWidth);
    const int y = consumeCell(fdp, kBoardHeight);
    (void)map.getTile(x, y);
    (void)map.isWalkable(x, y);
    (void)map.hasBombAt(x, y);
    (void)map.canOccupy(consumePixel(fdp, kBoardWidth), consumePixel(fdp, kBoardHeight),
                        consumePixel(fdp, kBoardWidth), consumePixel(fdp, kBoardHeight));
    (void)hasWorthwhileTarget(map, sim.mWorld.mPlayers, fdp.ConsumeIntegralInRange<int>(-1, 4), x,
                              y, consumeSmallOrAny(fdp, -1, 40));
    // A fresh grid is filled from the current bombs and flames, then bomb danger is added at (x,
    // y) with a fuzzed range that may be negative.
    DangerGrid danger;
    computeDanger(map, danger);
    markBombDanger(map, x, y, consumeSmallOrAny(fdp, -1, 40), danger);
    for (const Player& p : sim.mWorld.mPlayers) {
        (void)hitboxTouchesDanger(p, danger);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // timeLimit is declared before sim, so it is destroyed after it, and the measured CPU time
    // includes the simulation's teardown.
    const FuzzTimeLimit timeLimit;
    FuzzedDataProvider fdp(data, size);
    Simulation sim;
    loadBoard(fdp, sim.mWorld.mMap);
    loadBombsAndFlames(fdp, sim.mWorld.mMap);
    loadPlayers(fdp, sim);
    // Laying must stop at the limit, whatever was loaded; the ants may hold
    // any values, so only the board is checked, its text included.
    WorldCheck check;
    // If 40 bombs were loaded, the limit is 40, so only growth past the load counts as a fault. If
    // 10 were loaded, the limit is Map::kMaxBombs.
    check.maxBombs = std::max<size_t>(sim.mWorld.mMap.mBombs.size(), Map::kMaxBombs);
    check.players = false;
    check.boardText = true;

    const int steps = fdp.ConsumeIntegralInRange<int>(1, kMaxSteps);
    for (int s = 0; s < steps; ++s) {
        // A dt of zero is allowed, so a step with no elapsed time is exercised.
        const int dtMs = fdp.ConsumeIntegralInRange<int>(0, kMaxStepMs);
        // Each step either runs the whole simulation step or drives each slot by hand and then
        // updates the board.
        if (fdp.ConsumeBool()) {
            sim.step(dtMs);
        } else {
            for (int slot = 0; slot < 4; ++slot) {
                playSlot(fdp, sim, slot, dtMs);
            }
            // About one update in eight gets nullptr instead of the players.
            const bool withPlayers = fdp.ConsumeIntegralInRange<int>(0, 7) != 0;
            sim.mWorld.mMap.update(dtMs, withPlayers ? sim.mWorld.mPlayers : nullptr,
                                   fdp.ConsumeIntegralInRange<int>(0, 4));
        }
        probeQueries(fdp, sim);
        // Any fault text aborts, so libFuzzer keeps the input as a finding.
        if (!worldFault(sim.mWorld, check).empty()) {
            std::abort();
        }
    }

    // A HUD line is composed once at the end for a mode picked from the input.
    static const NetMode kModes[] = {NET_MODE_LOCAL, NET_MODE_SERVER, NET_MODE_CLIENT};
    (void)composeHudLine(fdp.PickValueInArray(kModes), sim.mWorld.mPlayers, fdp.ConsumeBool(),
                         fdp.ConsumeIntegral<int>());
    (void)sim.countAlive();
    return 0;
}
