#pragma once
// Playing the simulator's rounds: every step of a round, what happened in
// it, and the rounds spread over threads.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SimOptions.h"

struct RoundStats {
    uint32_t seed = 0;
    bool decided = false;
    int winner = -1;  // -1: nobody left, or not decided
    int bombsLaid = 0;
    int bombsExploded = 0;
    int gameMs = 0;
    int ownBombDeaths = 0;
    int deaths = 0;
    bool scripted[4] = {false, false, false, false};
    bool died[4] = {false, false, false, false};
    bool ownBombDeath[4] = {false, false, false, false};
    int kills[4] = {0, 0, 0, 0};  // other players who died in this slot's flames
    int rotatingSlot = -1;        // the slot that played --ai-level-rotating
    int aliveAtEnd = 0;
    int scriptDeathMs = -1;  // game time at which a scripted player died
    int fallbacks[4] = {0, 0, 0, 0};
    int overruns[4] = {0, 0, 0, 0};
    long long scriptCalls = 0;  // over the scripted slots
    long long scriptLineEvents = 0;
    int scriptMaxLineEvents = 0;
};

// Plays every round on opt.jobs threads, each taking the next round not yet
// played, and tells finished(round) as each one ends (from any thread).
// all and faults hold one entry per round. Returns false when a round broke
// an invariant; rounds after it may not have been played.
bool playAllRounds(const SimOptions& opt, std::vector<RoundStats>& all,
                   std::vector<std::string>& faults, const std::function<void(int)>& finished);

// The script must load before any round is played on it.
bool scriptLoads(const std::string& path);
