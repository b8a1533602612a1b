#pragma once
// Headless local play: one board, four slots, the built-in controller and the
// same per-step order as the engine's local game (each slot's input applied
// before the board advances). Used by the simulator tool and the benchmarks.

#include <cstdint>

#include "Ai.h"
#include "Map.h"
#include "Player.h"
#include "network.h"

// Puts the slot's player on the slot's spawn cell, playing, with starting values.
void resetAtSpawn(Player& player, int slot);

// Number of the four players that are playing (active and alive).
int countPlaying(const Player* players);

// Applies one input to a player: at most one axis (up beats down beats left
// beats right) and a bomb only when the bomb bit rises. prevBombFlag follows
// the input also for an empty or dead slot. Returns true when a bomb was laid.
bool applyInputToPlayer(Player& player, Map& map, const NetInputMsg& in, bool& prevBombFlag,
                        int dtMs);

class Simulation {
public:
    // Every slot plays the built-in controller until setScriptCandidates on
    // mAi gives it script files: the working directory's data/ plays no part.
    Simulation();

    // New board from the seed; every slot empty until its first step, where
    // the computer takes it over at its spawn cell.
    void startRound(uint32_t seed);

    // One step: slots 0 to 3 in order (take-over, computer input, apply),
    // then the board. Returns the number of bombs laid in this step.
    int step(int dtMs);

    int countAlive() const;

    Map mMap;
    Player mPlayers[kPlayerSlots];
    AiController mAi;
    bool mSlotIsAi[kPlayerSlots] = {false, false, false, false};
    bool mPrevBombFlag[kPlayerSlots] = {false, false, false, false};
};
