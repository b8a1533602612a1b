// Rounds and who plays each slot: a new game, the start of a round, the
// computer taking over empty slots and one step of local play.

#include <ctime>

#include "Simulation.h"
#include "ZindrelEngine.h"

void ZindrelEngine::resetGame(std::uint32_t seed) {
    mMap.generate(seed);
    resetRoundState();
}

void ZindrelEngine::startNewGame() {
    resetGame(static_cast<std::uint32_t>(time(nullptr)));
    if (mMatch.enabled()) {
        mMatch.restart();
    }
}

void ZindrelEngine::updateMatch(int dtMs) {
    if (mMatch.update(mPlayers, !mMap.mExplosions.empty(), dtMs)) {
        resetGame(static_cast<std::uint32_t>(time(nullptr)));
    }
}

void ZindrelEngine::togglePause() {
    // A server's clients and the test mode's clock do not wait for a key.
    if (mNetMode != NET_MODE_LOCAL || mTestmode) {
        return;
    }
    mPaused = !mPaused;
    onPauseChanged();
}

void ZindrelEngine::resetRoundState() {
    mSuddenDeath.resetRound();
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // Slot 0 is someone at this machine, if it has a window; the others
        // wait for the computer or a client to take them.
        if (slot == 0 && !mHeadless) {
            resetAtSpawn(mPlayers[slot], slot);
        } else {
            mPlayers[slot] = Player();
        }
        mPrevBombFlag[slot] = false;
        mSlotIsAi[slot] = false;
    }
    onRoundReset();
}

void ZindrelEngine::resetKeyPulseAndBombAnimation() {
    mBombKeyWasDown = false;
    mBombPulseActive = false;
    mBombPulseRemainingMs = 0;
    mBombAnimTimerMs = 0;
    mBombAnimFrame = 0;
    mPads.resetPulses();
}

int ZindrelEngine::countAlive() const {
    return countPlaying(mPlayers);
}

WorldRefs ZindrelEngine::world() {
    return WorldRefs{mMap, mPlayers, mAi, mSlotIsAi, mPrevBombFlag, &mSuddenDeath};
}

StepSources ZindrelEngine::computerSources() {
    StepSources sources;
    sources.aiTakesEmptySlots = mAiFillEmptySlots;
    sources.onTakeOver = [this](int slot) { onSlotSeated(slot); };
    return sources;
}

void ZindrelEngine::seatPerson(int slot) {
    resetAtSpawn(mPlayers[slot], slot);
    onSlotSeated(slot);
    mPrevBombFlag[slot] = false;
    mSlotIsAi[slot] = false;
}

void ZindrelEngine::emptySlot(int slot) {
    mPlayers[slot] = Player();
    onSlotSeated(slot);
    mPrevBombFlag[slot] = false;
    mSlotIsAi[slot] = false;
}

void ZindrelEngine::updateAiSlot(int slot, int dtMs) {
    NetInputMsg in;
    if (isPlayerSlot(slot) && computerPlaysSlot(world(), computerSources(), slot, dtMs, in)) {
        applyPlayerInput(slot, in, dtMs);
    }
}

void ZindrelEngine::updateLocal(int dtMs) {
    // The simulator runs the same step, so what it measures is this game.
    StepSources sources = computerSources();
    sources.ownInput = [this, dtMs](int slot, NetInputMsg& in) {
        // In the test mode the computer plays every slot.
        if (mTestmode) {
            return false;
        }
        if (slot == 0) {
            gatherHostInput(in, dtMs);
            return true;
        }
        return padPlaysSlot(slot, in, dtMs);
    };
    // While a match shows a result, the world waits for the next round.
    if (!mMatch.holdsWorld()) {
        stepWorld(world(), sources, dtMs);
    }
    updateMatch(dtMs);
}
