// Test mode: the engine plays the run's steps and rounds; TestModeRun keeps
// the counts and gives the verdict.

#include <SDL.h>

#include "TestModeRun.h"
#include "ZindrelEngine.h"

void ZindrelEngine::setTestmode(double speed) {
    mTestMode = std::make_unique<TestModeRun>(speed);
    SessionConfig local;
    local.aiFillEmptySlots = true;
    mSession.configure(local);
}

void ZindrelEngine::testmodeStartRound() {
    resetGame(mTestMode->startRound());
    mAi.resetSlot(0);
    mWorld.handOver(0, mWorld.mPlayers[0], true);
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        updateAiSlot(slot, 0);
    }
    testmodeCheckLua();
}

void ZindrelEngine::testmodeCheckLua() {
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        if (mWorld.mSlotIsAi[slot] && !mAi.usesLua(slot)) {
            SDL_Log("Testmodus: Slot %d laeuft nicht per Lua (data/ai_slot%d.lua)", slot, slot);
            mTestMode->countLuaFailure();
        }
    }
}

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
    testmodeCheckLua();
    return mTestMode->verdict(assetErrors(),
                              GlobalGameWindow != nullptr && GlobalGameRenderer != nullptr);
}
