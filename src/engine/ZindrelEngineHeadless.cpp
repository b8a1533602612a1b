// A server without a window: no SDL, assets or sound, stepped at 60 Hz,
// with a new board a while after each decided round or match (nobody can
// press R or Enter) and stopped by SIGINT or SIGTERM. Its clients learn of the end from the closed
// connection when close stops the server.

#include "HeadlessLoop.h"
#include "ZindrelEngine.h"
#include "morvax/mxDebug.h"

// At 60 Hz of the monotonic clock until a signal stops it; nobody presses
// R or Enter, so a new board comes once it is due.
class ZindrelEngine::HeadlessPlay : public PlayRole {
public:
    explicit HeadlessPlay(ZindrelEngine& engine) : mEngine(engine) {}
    void run() override { mEngine.runHeadless(); }
    void startGame() override { mEngine.resetGame(mEngine.mRounds.nextSeed()); }
    void keyDown(int /*keyCode*/) override {}
    void closeRequested() override {}
    void frame(int dtMs) override {
        mEngine.simulateStep(dtMs);
        mEngine.startWhatIsDue(dtMs);
    }
    void stepShown(const BoardEvents& /*events*/) override {}

private:
    ZindrelEngine& mEngine;
};

void ZindrelEngine::setHeadless() {
    mHeadless = std::make_unique<HeadlessLoop>();
    mRole = std::make_unique<HeadlessPlay>(*this);
    mPresentation = noPresentation();
    mLocalInput = LocalInput::nobody();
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
        mRole->frame(dtMs);
    }
}

void ZindrelEngine::startWhatIsDue(int dtMs) {
    switch (mRounds.dueWithoutKeys(mWorld.mPlayers, dtMs)) {
        case RoundFlow::Due::kNewMatch:
            mxLog(MX_LOG_INFO, "New match");
            startNewGame();
            break;
        case RoundFlow::Due::kNewRound:
            dealNewBoard();
            break;
        case RoundFlow::Due::kNothing:
            break;
    }
}

void ZindrelEngine::dealNewBoard() {
    const std::uint32_t seed = mRounds.nextSeed();
    mxLog(MX_LOG_INFO, "New round, board seed %u", seed);
    resetGame(seed);
}
