/*
 * Plays one world step: each slot in turn gets the input a person gave beforehand or the
 * computer's, which may first take over an empty slot at its spawn cell, and that input is applied
 * before the next slot decides; then the world advances. The Simulation constructor gives every
 * slot an empty list of script candidates.
 */
#include "Simulation.h"

Simulation::Simulation() {
    for (int i = 0; i < kPlayerSlots; ++i) {
        // An empty list leaves the slot to the built-in controller.
        mAi.setScriptCandidates(i, {});
    }
}

bool computerPlaysSlot(World& world, AiController& ai, const StepSources& sources, int slot,
                       int dtMs, NetInputMsg& in, bool& tookOver) {
    // A computer player that died keeps its slot active, so it is not taken
    // over again before the next round.
    tookOver = sources.aiTakesEmptySlots && !sources.aiSkipsSlot[static_cast<std::size_t>(slot)] &&
               !world.mPlayers[slot].mActive && !world.mSlotIsAi[slot];
    if (tookOver) {
        world.handOver(slot, playerAtSpawn(slot), true);
        ai.resetSlot(slot);
    }
    if (!world.mSlotIsAi[slot]) {
        return false;
    }
    in = ai.computeInput(world.mMap, world.mPlayers, slot, dtMs, &world.mSuddenDeath);
    return true;
}

StepReport stepWorld(World& world, AiController& ai, const StepSources& sources, int dtMs) {
    StepReport report;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        NetInputMsg in = sources.personInput[s];
        // For a person's slot the call is skipped, so takenOver stays false and the computer is
        // never asked.
        const bool played = sources.person[s] || computerPlaysSlot(world, ai, sources, slot, dtMs,
                                                                   in, report.takenOver[s]);
        report.applied.applied[slot] = played;
        report.applied.input[slot] = played ? in : NetInputMsg();
        if (played && world.applyInput(slot, toSlotInput(in), dtMs)) {
            ++report.laid;
        }
    }
    world.advance(dtMs);
    return report;
}
