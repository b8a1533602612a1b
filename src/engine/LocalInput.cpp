#include "LocalInput.h"

#include <SDL.h>

#include "Player.h"

namespace {

bool eitherHeld(const std::uint8_t* keys, SDL_Scancode a, SDL_Scancode b) {
    return keys[a] != 0 || keys[b] != 0;
}

}  // namespace

void LocalInput::fromKeyboard(NetInputMsg& out, int dtMs) {
    fromKeys(out, SDL_GetKeyboardState(nullptr), dtMs);
}

void LocalInput::fromKeys(NetInputMsg& out, const std::uint8_t* keys, int dtMs) {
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

void LocalInput::hostInput(NetInputMsg& out, int dtMs) {
    fromKeyboard(out, dtMs);
    mPads.addInput(0, out, dtMs);
}

int LocalInput::slotForNewPad() const {
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        if (!mPads.holdsSlot(slot)) {
            return slot;
        }
    }
    return -1;
}

bool LocalInput::padInput(int slot, NetInputMsg& in, int dtMs) {
    if (!mPads.holdsSlot(slot)) {
        return false;
    }
    in = NetInputMsg();
    mPads.addInput(slot, in, dtMs);
    return true;
}

void LocalInput::resetPulses() {
    mBombKeyWasDown = false;
    mBombPulseActive = false;
    mBombPulseRemainingMs = 0;
    mPads.resetPulses();
}

bool LocalInput::keyPulseIdle() const {
    return !mBombKeyWasDown && !mBombPulseActive && mBombPulseRemainingMs == 0;
}
