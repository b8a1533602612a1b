#pragma once
// The world step with the computer's part: the same per-step order for the
// engine's local game, its server and the simulator (each slot's input
// applied before the next slot decides, then the board). Simulation is a
// harness over it for the simulator tool and the benchmarks.

#include <array>
#include <cstdint>
#include <functional>

#include "Ai.h"
#include "World.h"
#include "network.h"

inline SlotInput toSlotInput(const NetInputMsg& in) {
    SlotInput out;
    out.up = in.up != 0;
    out.down = in.down != 0;
    out.left = in.left != 0;
    out.right = in.right != 0;
    out.bomb = in.bomb != 0;
    return out;
}

inline bool applyInputToPlayer(Player& player, Map& map, const NetInputMsg& in, bool& prevBombFlag,
                               int dtMs) {
    return applyInputToPlayer(player, map, toSlotInput(in), prevBombFlag, dtMs);
}

// The inputs one step applied, slot by slot: all a replay needs to play the
// step again without the computer or the keyboard.
struct AppliedInputs {
    bool applied[kPlayerSlots] = {false, false, false, false};
    NetInputMsg input[kPlayerSlots];
};

// Who plays the slots in a step, settled before it: the inputs of the slots
// people play (keyboard, pad, network), gathered beforehand, and which empty
// slots the computer may take. The step never calls back to ask.
struct StepSources {
    std::array<bool, kPlayerSlots> person{};
    std::array<NetInputMsg, kPlayerSlots> personInput{};
    // The computer takes over slots nobody plays, at their spawn cells,
    // except those it skips (kept for a pad, or switched off).
    bool aiTakesEmptySlots = true;
    std::array<bool, kPlayerSlots> aiSkipsSlot{};

    void playedBy(int slot, const NetInputMsg& in) {
        person[static_cast<std::size_t>(slot)] = true;
        personInput[static_cast<std::size_t>(slot)] = in;
    }
};

// What a step did: the bombs laid, every input it applied (all a replay
// needs to play the step again) and the slots the computer took over.
struct StepReport {
    int laid = 0;
    AppliedInputs applied;
    std::array<bool, kPlayerSlots> takenOver{};
};

// The computer's input for the slot, after taking the slot over if it is
// empty and the sources allow it; false when the computer does not play it.
bool computerPlaysSlot(World& world, AiController& ai, const StepSources& sources, int slot,
                       int dtMs, NetInputMsg& in, bool& tookOver);

// One step of a game, for every mode: slots 0 to 3 in order (take-over,
// input, applied to the player), then the board, so every slot's input
// counts before the board moves on.
StepReport stepWorld(World& world, AiController& ai, const StepSources& sources, int dtMs);

class Simulation {
public:
    // Every slot plays the built-in controller until setScriptCandidates on
    // mAi gives it script files: the working directory's data/ plays no part.
    Simulation();

    // New board from the seed; every slot empty until its first step, where
    // the computer takes it over at its spawn cell. The round clock of the
    // sudden death starts again.
    void startRound(uint32_t seed) { mWorld.startRound(seed); }

    // One step with the computer in every slot; returns the bombs laid.
    int step(int dtMs) { return play(dtMs).laid; }
    // The same, telling what the step did (take-overs, applied inputs).
    StepReport play(int dtMs, const StepSources& sources = StepSources()) {
        return stepWorld(mWorld, mAi, sources, dtMs);
    }

    int countAlive() const { return mWorld.countPlaying(); }

    World mWorld;
    AiController mAi;
};
