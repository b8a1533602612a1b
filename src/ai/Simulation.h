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

// Who besides the computer plays the slots in a step.
struct StepSources {
    // Fills in the slot's input and returns true when someone (keyboard,
    // network) plays the slot; the computer then leaves it alone.
    std::function<bool(int slot, NetInputMsg& in)> ownInput;
    // The computer takes over slots nobody plays, at their spawn cells,
    // except those it skips (kept for a pad, or switched off).
    bool aiTakesEmptySlots = true;
    std::array<bool, kPlayerSlots> aiSkipsSlot{};
    // Told when the computer has taken a slot over.
    std::function<void(int slot)> onTakeOver;
    // When given, told every input the step applied.
    AppliedInputs* applied = nullptr;
};

// The computer's input for the slot, after taking the slot over if it is
// empty and the sources allow it; false when the computer does not play it.
bool computerPlaysSlot(World& world, AiController& ai, const StepSources& sources, int slot,
                       int dtMs, NetInputMsg& in);

// One step of a game: slots 0 to 3 in order (take-over, input, applied to
// the player), then the board, so every slot's input counts before the board
// moves on. Returns the number of bombs laid.
int stepWorld(World& world, AiController& ai, const StepSources& sources, int dtMs);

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
    int step(int dtMs) { return step(dtMs, StepSources()); }
    // The same with other sources, say to hear of take-overs and applied inputs.
    int step(int dtMs, const StepSources& sources) { return stepWorld(mWorld, mAi, sources, dtMs); }

    int countAlive() const { return mWorld.countPlaying(); }

    World mWorld;
    AiController mAi;
};
