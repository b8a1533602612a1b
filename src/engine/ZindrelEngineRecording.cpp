// Recording the game as a replay: the rounds as they begin, slots changing
// hands, every step's applied inputs and the match's results. The recorder
// writes on a thread of its own, so a frame never waits for the disk.

#include "NetClient.h"
#include "ZindrelEngine.h"
#include "morvax/mxDebug.h"

bool ZindrelEngine::startRecording(const std::string& path, const std::string& gameVersion) {
    if (mSession.isClient()) {
        mJoinedRecording = std::make_unique<JoinedRecording>(path, gameVersion);
        mJoinedRecordingVersion = gameVersion;
        if (mSession.client() != nullptr) {
            settleJoinedRecording();
        }
        return mJoinedRecording != nullptr;
    }
    ReplayHeader header;
    header.gameVersion = gameVersion;
    header.matchWins = mRounds.match().winsToTake();
    header.suddenDeathMs = mWorld.mSuddenDeath.startMs();
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const bool keyboard = mLocalInput->keyboardPlaysSlot(slot);
        const bool computer = mSession.aiFillsEmptySlots() && !mSession.aiSkipsSlot(slot);
        // The computer takes its slots in the first step; the roster names the
        // script each will run then.
        const std::string script = computer && !keyboard ? mAi.scriptToLoad(slot) : std::string();
        header.slots[slot].controller = keyboard   ? SlotController::kKeyboard
                                        : computer ? computerController(script)
                                                   : SlotController::kNone;
        header.slots[slot].script = script;
    }
    return mRecorder.start(path, header);
}

ReplayWorldView ZindrelEngine::recordedWorld() const {
    return viewOf(mWorld);
}

void ZindrelEngine::recordRound(RoundStart kind, std::uint32_t seed, const std::string& text) {
    if (ReplayWriter* writer = mRecorder.writer()) {
        writer->startRound(kind, seed, text, recordedWorld());
    }
}

void ZindrelEngine::recordSlot(int slot, SlotAction action, SlotController controller,
                               const std::string& script) {
    if (ReplayWriter* writer = mRecorder.writer()) {
        writer->slotChanged(slot, action, controller, script);
    }
}

void ZindrelEngine::recordStep(int dtMs, bool held) {
    if (ReplayWriter* writer = mRecorder.writer()) {
        writer->step(dtMs, mStepInputs, held, recordedWorld());
        mRecorder.poll();
    }
    mStepInputs = AppliedInputs();
}

void ZindrelEngine::recordMatchResult(Match::Phase before) {
    ReplayWriter* writer = mRecorder.writer();
    const Match& match = mRounds.match();
    const Match::Phase now = match.phase();
    if (writer == nullptr || before != Match::Phase::kPlaying || now == before ||
        !match.holdsWorld()) {
        return;
    }
    int wins[kPlayerSlots];
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        wins[slot] = match.wins(slot);
    }
    writer->roundResult(match.roundWinner(), match.round(), wins);
    if (now == Match::Phase::kMatchOver) {
        writer->matchResult(match.roundWinner());
    }
}

void ZindrelEngine::settleJoinedRecording() {
    if (!mJoinedRecording) {
        return;
    }
    if (mSession.isClient() && mSession.client()->protocol() == 2) {
        mxLog(MX_LOG_INFO, "Recording the server's worlds into %s",
              mJoinedRecording->path().c_str());
        return;
    }
    const std::string path = mJoinedRecording->path();
    mJoinedRecording.reset();
    if (mSession.isClient()) {
        // The first protocol's snapshots hold too little to play again.
        mxLog(MX_LOG_ERROR, "%s", "The server speaks only the first protocol: nothing to record");
        mRecordingRefused = true;
        mQuit = true;
        return;
    }
    // No server: the game falls back to local play, recorded from a new board.
    if (startRecording(path, mJoinedRecordingVersion)) {
        resetGame(mRounds.nextSeed());
    }
}

void ZindrelEngine::stopRecording() {
    mRecorder.stop(recordedWorld());
    if (mJoinedRecording) {
        mJoinedRecording->stop();
        mJoinedRecording.reset();
    }
}
