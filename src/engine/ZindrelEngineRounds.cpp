// Rounds and who plays each slot: a new game, the start of a round, the
// computer taking over empty slots and one step of local play.

#include "Simulation.h"
#include "ZindrelEngine.h"

void ZindrelEngine::resetGame(std::uint32_t seed) {
    mWorld.mMap.generate(seed);
    resetRoundState();
    recordRound(RoundStart::kSeed, seed, std::string());
}

void ZindrelEngine::startNewGame() {
    if (ReplayWriter* writer = mRecorder.writer()) {
        writer->newGame();
    }
    resetGame(mRounds.nextSeed());
    mRounds.newGame();
}

void ZindrelEngine::updateMatch(int dtMs) {
    const Match::Phase before = mRounds.match().phase();
    const bool nextRound = mRounds.afterStep(mWorld, dtMs);
    recordMatchResult(before);
    if (nextRound) {
        resetGame(mRounds.nextSeed());
    }
}

void ZindrelEngine::togglePause() {
    // A server's clients and the test mode's clock do not wait for a key.
    if (!mSession.isLocal()) {
        return;
    }
    mRounds.setPaused(!mRounds.paused());
    onPauseChanged();
}

void ZindrelEngine::resetRoundState() {
    mWorld.resetRound();
    // The keyboard's players (slot 0 unless the menu seated others) sit
    // down at once; the other slots wait for the computer, a pad or a client.
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (mLocalInput->keyboardPlaysSlot(slot)) {
            mWorld.seatPerson(slot);
        }
    }
    onRoundReset();
}

StepSources ZindrelEngine::computerSources() {
    StepSources sources;
    sources.aiTakesEmptySlots = mSession.aiFillsEmptySlots();
    sources.aiSkipsSlot = mSession.config().aiSkipsSlot;
    return sources;
}

void ZindrelEngine::noteTakeOver(int slot) {
    onSlotSeated(slot);
    const std::string script = mAi.scriptName(slot);
    recordSlot(slot, SlotAction::kSpawn, computerController(script), script);
}

void ZindrelEngine::stepAndRecord(const StepSources& sources, int dtMs) {
    const StepReport report = stepWorld(mWorld, mAi, sources, dtMs);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (report.takenOver[static_cast<std::size_t>(slot)]) {
            noteTakeOver(slot);
        }
    }
    mStepInputs = report.applied;
}

void ZindrelEngine::seatPerson(int slot) {
    mWorld.seatPerson(slot);
    onSlotSeated(slot);
    // A server's slots are its clients'; in local play a pad takes one.
    recordSlot(slot, SlotAction::kSeat,
               mSession.isServer() ? SlotController::kRemote : SlotController::kPad);
}

void ZindrelEngine::emptySlot(int slot) {
    mWorld.emptySlot(slot);
    onSlotSeated(slot);
    recordSlot(slot, SlotAction::kEmpty, SlotController::kNone);
}

void ZindrelEngine::updateAiSlot(int slot, int dtMs) {
    NetInputMsg in;
    bool tookOver = false;
    if (isPlayerSlot(slot) &&
        computerPlaysSlot(mWorld, mAi, computerSources(), slot, dtMs, in, tookOver)) {
        applyPlayerInput(slot, in, dtMs);
    }
    if (tookOver) {
        noteTakeOver(slot);
    }
}

void ZindrelEngine::updateLocal(int dtMs) {
    // The simulator runs the same step, so what it measures is this game.
    // While a match shows a result, the world waits for the next round.
    const bool held = mRounds.holdsWorld();
    if (!held) {
        StepSources sources = computerSources();
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            NetInputMsg in;
            if (localPlaysSlot(slot, in, dtMs)) {
                sources.playedBy(slot, in);
            }
        }
        stepAndRecord(sources, dtMs);
    }
    recordStep(dtMs, held);
    updateMatch(dtMs);
    mRounds.watchPeople(mWorld);
}
