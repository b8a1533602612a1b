// Test mode: the engine plays the run's steps and rounds; TestModeRun keeps
// the counts and gives the verdict.

#include <SDL.h>

#include "TestModeRun.h"
#include "ZindrelEngine.h"

// The run's fixed steps each frame; Escape and the close request break it off.
class ZindrelEngine::TestModePlay : public PlayRole {
public:
    TestModePlay(ZindrelEngine& engine, TestModeRun& run) : mEngine(engine), mRun(run) {}
    void run() override { mEngine.runFrames(); }
    void startGame() override { mEngine.testmodeStartRound(); }
    // Escape both ends the frame loop through mQuit and marks the run aborted, while a close
    // request only marks it aborted.
    void keyDown(int keyCode) override {
        if (keyCode == SDLK_ESCAPE) {
            mEngine.mQuit = true;
            mRun.abort();
        }
    }
    void closeRequested() override { mRun.abort(); }
    // The frame's real time is ignored: the run advances by its own fixed steps, and none at all
    // once mQuit is set.
    void frame(int /*dtMs*/) override {
        if (!mEngine.mQuit) {
            mEngine.testmodeRunSteps();
        }
    }
    void stepShown(const BoardEvents& events) override {
        mRun.countBombs(static_cast<int>(events.bombsLaid.size()),
                        static_cast<int>(events.bombsGone.size()));
    }

private:
    ZindrelEngine& mEngine;
    TestModeRun& mRun;
};

// The run and the role are made together so that the role's reference points at this run; the
// session becomes local play with computer-filled slots.
void ZindrelEngine::setTestmode(double speed) {
    mTestMode = std::make_unique<TestModeRun>(speed);
    mRole = std::make_unique<TestModePlay>(*this, *mTestMode);
    mRounds.keepClockRunning();
    // The computer plays every slot.
    mLocalInput = LocalInput::nobody();
    SessionConfig local;
    local.aiFillEmptySlots = true;
    mSession.configure(local);
}

// Slot 0 is handed to the computer directly, while a zero-time update of each later slot lets the
// computer take it over and records that takeover.
void ZindrelEngine::testmodeStartRound() {
    resetGame(mTestMode->startRound());
    mAi.resetSlot(0);
    mWorld.handOver(0, mWorld.mPlayers[0], true);
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        updateAiSlot(slot, 0);
    }
    testmodeCheckLua();
}

// Only slots from 1 on are checked, and each computer slot without Lua adds one failure.
void ZindrelEngine::testmodeCheckLua() {
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        if (mWorld.mSlotIsAi[slot] && !mAi.usesLua(slot)) {
            SDL_Log("Testmodus: Slot %d laeuft nicht per Lua (data/ai_slot%d.lua)", slot, slot);
            mTestMode->countLuaFailure();
        }
    }
}

// A round that ends mid-frame is checked and replaced at once, and stepping continues in the same
// frame.
void ZindrelEngine::testmodeRunSteps() {
    for (int step = 0; step < mTestMode->stepsPerFrame() && !mTestMode->timeUp(); ++step) {
        simulateStep(TestModeRun::kStepMs);
        mTestMode->stepPlayed();
        if (TestModeRun::roundOver(mWorld)) {
            testmodeCheckLua();
            testmodeStartRound();
        }
    }
    if (mTestMode->timeUp()) {
        mQuit = true;
    }
}

bool ZindrelEngine::testmodePassed() {
    // A last check counts the round still running when the verdict is asked for.
    testmodeCheckLua();
    return mTestMode->verdict(mPresentation->assetErrors(),
                              GlobalGameWindow != nullptr && GlobalGameRenderer != nullptr);
}
