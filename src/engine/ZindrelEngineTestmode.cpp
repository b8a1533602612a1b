// Test mode: four computer players play 60 s of game time on boards from
// fixed seeds, in fixed 16 ms steps, and the run passes or fails.

#include <SDL.h>

#include <cmath>

#include "ZindrelEngine.h"

namespace {

constexpr int kTestmodeStepMs = 16;
constexpr int kTestmodeGameLimitMs = 60000;
constexpr std::uint32_t kTestmodeFirstSeed = 1000;

}  // namespace

void ZindrelEngine::setTestmode(double speed) {
    mTestmode = true;
    // Halves away from zero; a speed below one step still makes one.
    const double steps = std::round(speed);
    mTestmodeSteps = steps >= 1.0 ? (steps < 1e6 ? static_cast<int>(steps) : 1000000) : 1;
    mNetMode = NET_MODE_LOCAL;
    mAiFillEmptySlots = true;
}

void ZindrelEngine::testmodeStartRound() {
    resetGame(kTestmodeFirstSeed + static_cast<std::uint32_t>(mTestmodeRounds));
    ++mTestmodeRounds;
    mAi.resetSlot(0);
    mWorld.mSlotIsAi[0] = true;
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        updateAiSlot(slot, 0);
    }
    testmodeCheckLua();
}

void ZindrelEngine::testmodeCheckLua() {
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        if (mWorld.mSlotIsAi[slot] && !mAi.usesLua(slot)) {
            SDL_Log("Testmodus: Slot %d laeuft nicht per Lua (data/ai_slot%d.lua)", slot, slot);
            ++mTestmodeLuaFailures;
        }
    }
}

void ZindrelEngine::testmodeRunSteps() {
    for (int step = 0; step < mTestmodeSteps && mTestmodeGameMs < kTestmodeGameLimitMs; ++step) {
        simulateStep(kTestmodeStepMs);
        mTestmodeGameMs += kTestmodeStepMs;
        int active = 0;
        for (const Player& p : mWorld.mPlayers) {
            active += p.mActive ? 1 : 0;
        }
        // Over once at most one ant is left and the last flame has died down.
        if (active > 1 && countAlive() <= 1 && mWorld.mMap.mExplosions.empty()) {
            testmodeCheckLua();
            testmodeStartRound();
        }
    }
    if (mTestmodeGameMs >= kTestmodeGameLimitMs) {
        mQuit = true;
    }
}

bool ZindrelEngine::testmodePassed() {
    testmodeCheckLua();
    SDL_Log(
        "Testmodus: %d s Spielzeit, %d Runden, %d Bomben gelegt, %d explodiert, %d "
        "Ladefehler, %d Lua-Fehler%s",
        mTestmodeGameMs / 1000, mTestmodeRounds, mTestmodeBombsPlaced, mTestmodeBombsExploded,
        mAssetErrors, mTestmodeLuaFailures, mTestmodeAborted ? ", abgebrochen" : "");
    if (GlobalGameWindow == nullptr || GlobalGameRenderer == nullptr) {
        SDL_Log("Testmodus: kein Fenster/Renderer: %s", SDL_GetError());
        return false;
    }
    return !mTestmodeAborted && mTestmodeGameMs >= kTestmodeGameLimitMs && mAssetErrors == 0 &&
           mTestmodeLuaFailures == 0 && mTestmodeBombsPlaced > 0 && mTestmodeBombsExploded > 0;
}
