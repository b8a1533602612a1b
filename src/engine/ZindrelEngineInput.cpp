// The engine's face for this machine's input, and applying any slot's input to its player.

#include "Simulation.h"
#include "ZindrelEngine.h"

void ZindrelEngine::gatherLocalInput(NetInputMsg& out, int dtMs) {
    mLocalInput->fromKeyboard(out, dtMs);
}

bool ZindrelEngine::localPlaysSlot(int slot, NetInputMsg& in, int dtMs) {
    if (mLocalInput->keyboardPlaysSlot(slot)) {
        return mLocalInput->slotInput(slot, in, dtMs);
    }
    return padPlaysSlot(slot, in, dtMs);
}

void ZindrelEngine::applyPlayerInput(int slot, const NetInputMsg& in, int dtMs) {
    if (!isPlayerSlot(slot)) {
        return;
    }
    mWorld.applyInput(slot, toSlotInput(in), dtMs);
    mStepInputs.applied[slot] = true;
    mStepInputs.input[slot] = in;
}
