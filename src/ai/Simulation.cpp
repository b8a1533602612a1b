#include "Simulation.h"

Simulation::Simulation() {
    for (int i = 0; i < kPlayerSlots; ++i) {
        mAi.setScriptCandidates(i, {});
    }
}

bool computerPlaysSlot(World& world, AiController& ai, const StepSources& sources, int slot,
                       int dtMs, NetInputMsg& in) {
    // A computer player that died keeps its slot active, so it is not taken
    // over again before the next round.
    if (sources.aiTakesEmptySlots && !sources.aiSkipsSlot[static_cast<std::size_t>(slot)] &&
        !world.mPlayers[slot].mActive && !world.mSlotIsAi[slot]) {
        world.handOver(slot, playerAtSpawn(slot), true);
        ai.resetSlot(slot);
        if (sources.onTakeOver) {
            sources.onTakeOver(slot);
        }
    }
    if (!world.mSlotIsAi[slot]) {
        return false;
    }
    in = ai.computeInput(world.mMap, world.mPlayers, slot, dtMs, &world.mSuddenDeath);
    return true;
}

int stepWorld(World& world, AiController& ai, const StepSources& sources, int dtMs) {
    int laid = 0;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        NetInputMsg in;
        const bool played = (sources.ownInput && sources.ownInput(slot, in)) ||
                            computerPlaysSlot(world, ai, sources, slot, dtMs, in);
        if (sources.applied != nullptr) {
            sources.applied->applied[slot] = played;
            sources.applied->input[slot] = played ? in : NetInputMsg();
        }
        if (played && world.applyInput(slot, toSlotInput(in), dtMs)) {
            ++laid;
        }
    }
    world.advance(dtMs);
    return laid;
}
