#pragma once
// Rounds of four computer players recorded as a replay, for the benchmarks
// of replays and of their export.

#include <string>

#include "ReplayWriter.h"
#include "Simulation.h"

inline ReplayWorldView viewOf(const Simulation& sim) {
    return ReplayWorldView{&sim.mWorld.mMap, sim.mWorld.mPlayers, sim.mWorld.mPrevBombFlag,
                           sim.mWorld.mSlotIsAi, &sim.mWorld.mSuddenDeath};
}

struct Recording {
    std::string bytes;
    double gameMinutes = 0.0;
    double fourAliveShare = 0.0;  // of the game time
};

// Rounds of four computer players, each up to capMs; paced: steps of 16 and
// 17 ms as a window's frames give them, else the simulator's 16 ms.
inline Recording record(int rounds, int capMs, bool paced) {
    ReplayHeader header;
    header.gameVersion = "bench";
    ReplayWriter writer(header);
    Simulation sim;
    long long gameMs = 0;
    long long fourAliveMs = 0;
    for (int r = 0; r < rounds; ++r) {
        sim.startRound(500 + static_cast<uint32_t>(r));
        writer.startRound(RoundStart::kSeed, 500 + static_cast<uint32_t>(r), std::string(),
                          viewOf(sim));
        int roundMs = 0;
        for (int i = 0; roundMs < capMs && (i < 2 || sim.countAlive() > 1); ++i) {
            const int dt = paced && i % 3 == 0 ? 17 : 16;
            writer.stepped(dt, sim.play(dt), sim.mAi, viewOf(sim));
            roundMs += dt;
            fourAliveMs += sim.countAlive() == 4 ? dt : 0;
        }
        gameMs += roundMs;
    }
    writer.finish(viewOf(sim));
    Recording out;
    writer.takeBytes(out.bytes);
    out.gameMinutes = static_cast<double>(gameMs) / 60000.0;
    out.fourAliveShare = static_cast<double>(fourAliveMs) / static_cast<double>(gameMs);
    return out;
}
