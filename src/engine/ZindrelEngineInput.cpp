// Local keyboard input and applying any slot's input to its player.

#include <SDL.h>

#include "Simulation.h"
#include "ZindrelEngine.h"

namespace {

bool eitherHeld(const std::uint8_t* keys, SDL_Scancode a, SDL_Scancode b) {
    return keys[a] != 0 || keys[b] != 0;
}

}  // namespace

void ZindrelEngine::gatherLocalInput(NetInputMsg& out, int dtMs) {
    gatherInputFromKeys(out, SDL_GetKeyboardState(nullptr), dtMs);
}

void ZindrelEngine::gatherInputFromKeys(NetInputMsg& out, const std::uint8_t* keys, int dtMs) {
    out = NetInputMsg();
    // Scancodes: the physical keys, whatever the keyboard layout.
    out.up = eitherHeld(keys, SDL_SCANCODE_UP, SDL_SCANCODE_W) ? 1 : 0;
    out.down = eitherHeld(keys, SDL_SCANCODE_DOWN, SDL_SCANCODE_S) ? 1 : 0;
    out.left = eitherHeld(keys, SDL_SCANCODE_LEFT, SDL_SCANCODE_A) ? 1 : 0;
    out.right = eitherHeld(keys, SDL_SCANCODE_RIGHT, SDL_SCANCODE_D) ? 1 : 0;

    const bool pressed = keys[SDL_SCANCODE_SPACE] != 0;
    if (pressed && !mBombKeyWasDown) {
        mBombPulseActive = true;
        mBombPulseRemainingMs = kBombPulseMs;
    }
    mBombKeyWasDown = pressed;
    out.bomb = nextBombPulseBit(mBombPulseActive, mBombPulseRemainingMs, dtMs) ? 1 : 0;
}

void ZindrelEngine::gatherHostInput(NetInputMsg& out, int dtMs) {
    gatherLocalInput(out, dtMs);
    mPads.addInput(0, out, dtMs);
}

void ZindrelEngine::applyPlayerInput(int slot, const NetInputMsg& in, int dtMs) {
    if (!isPlayerSlot(slot)) {
        return;
    }
    mWorld.applyInput(slot, toSlotInput(in), dtMs);
    mStepInputs.applied[slot] = true;
    mStepInputs.input[slot] = in;
}
