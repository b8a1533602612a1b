// Rounds and who plays each slot: a new game, the start of a round, the
// computer taking over empty slots and one step of local play.

#include "Simulation.h"
#include "ZindrelEngine.h"

void ZindrelEngine::resetGame(std::uint32_t seed) {
    mMap.generate(seed);
    resetRoundState();
}

void ZindrelEngine::resetRoundState() {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // Slot 0 is always someone at this machine; the others wait for the
        // computer or a client to take them.
        if (slot == 0) {
            resetAtSpawn(mPlayers[slot], slot);
        } else {
            mPlayers[slot] = Player();
        }
        resetAntAnimState(slot);
        mPrevBombFlag[slot] = false;
        mSlotIsAi[slot] = false;
    }
    mBombKeyWasDown = false;
    mBombPulseActive = false;
    mBombPulseRemainingMs = 0;
    mBombAnimTimerMs = 0;
    mBombAnimFrame = 0;
    resetSoundBookkeeping();
}

int ZindrelEngine::countAlive() const {
    return countPlaying(mPlayers);
}

void ZindrelEngine::updateAiSlot(int slot, int dtMs) {
    if (!isPlayerSlot(slot)) {
        return;
    }
    // A computer player that died keeps its slot active, so it is not
    // taken over again before the next round.
    if (mAiFillEmptySlots && !mPlayers[slot].mActive && !mSlotIsAi[slot]) {
        resetAtSpawn(mPlayers[slot], slot);
        resetAntAnimState(slot);
        mAi.resetSlot(slot);
        mSlotIsAi[slot] = true;
    }
    if (mSlotIsAi[slot]) {
        const NetInputMsg in = mAi.computeInput(mMap, mPlayers, slot, dtMs);
        applyPlayerInput(slot, in, dtMs);
    }
}

void ZindrelEngine::updateLocal(int dtMs) {
    if (mTestmode) {
        updateAiSlot(0, dtMs);
    } else {
        NetInputMsg msg;
        gatherLocalInput(msg, dtMs);
        applyPlayerInput(0, msg, dtMs);
    }
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        updateAiSlot(slot, dtMs);
    }
    // Every slot's input counts before the board moves on.
    mMap.update(dtMs, mPlayers, kPlayerSlots);
}
