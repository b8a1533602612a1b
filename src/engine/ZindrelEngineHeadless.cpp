// A server without a window: no SDL, assets or sound, stepped at 60 Hz,
// with a new board a while after each decided round or match (nobody can
// press R or Enter) and stopped by SIGINT or SIGTERM. Its clients learn of the end from the closed
// connection when close stops the server.

#include <ctime>

#include "HeadlessLoop.h"
#include "ZindrelEngine.h"
#include "morvax/mxDebug.h"

void ZindrelEngine::setHeadless() {
    mHeadless = std::make_unique<HeadlessLoop>();
}

bool ZindrelEngine::headlessStartFailed() const {
    return mHeadless && mHeadless->startFailed();
}

void ZindrelEngine::runHeadless() {
    std::uint32_t lastTicks = mHeadless->ticks();
    while (!mQuit) {
        mHeadless->waitForNextStep();
        if (mHeadless->stopRequested()) {
            mxLog(MX_LOG_INFO, "Server stopping on signal %d", mHeadless->stopSignal());
            mQuit = true;
            break;
        }
        const std::uint32_t now = mHeadless->ticks();
        const int dtMs = clampFrameMs(now, lastTicks);
        lastTicks = now;
        simulateStep(dtMs);
        startWhatIsDue(dtMs);
    }
}

void ZindrelEngine::startWhatIsDue(int dtMs) {
    // A match deals its own rounds but waits for R or Enter after its end,
    // and for a second ant before it decides one.
    if (mMatch.enabled()) {
        const bool loneAntOut = mHeadless->loneAntOutDue(mWorld.mPlayers, dtMs);
        if (mHeadless->newMatchDue(mMatch.phase() == Match::Phase::kMatchOver, dtMs)) {
            mxLog(MX_LOG_INFO, "New match");
            startNewGame();
        } else if (loneAntOut && mMatch.phase() == Match::Phase::kPlaying) {
            dealNewBoard();
        }
    } else if (mHeadless->newRoundDue(mWorld.mPlayers, dtMs)) {
        dealNewBoard();
    }
}

void ZindrelEngine::dealNewBoard() {
    const auto seed = static_cast<std::uint32_t>(time(nullptr));
    mxLog(MX_LOG_INFO, "New round, board seed %u", seed);
    resetGame(seed);
}
