#pragma once
// The input of the people at this machine: the keyboard (slot 0, arrows or
// W A S D and Space) with its bomb pulse, and the gamepads with the slots
// they steer. Which slot a joining pad may take is the engine's decision;
// a headless server has no LocalInput.

#include <cstdint>

#include "Pads.h"
#include "network.h"

class LocalInput {
public:
    // The keyboard's input of one step from SDL's keyboard state.
    void fromKeyboard(NetInputMsg& out, int dtMs);
    // The same on a given keyboard state, indexed by SDL scancode.
    void fromKeys(NetInputMsg& out, const std::uint8_t* keys, int dtMs);
    // The keyboard and the first pad together: the input of slot 0.
    void hostInput(NetInputMsg& out, int dtMs);

    // Opens, closes and reads pads; what it asks of the game is returned.
    Pads::Request padEvent(const SDL_Event& event) { return mPads.handleEvent(event); }
    // The next slot of 1 to 3 that no pad steers, or -1.
    int slotForNewPad() const;
    void seatPad(std::int32_t pad, int slot) { mPads.seat(pad, slot); }
    bool padHoldsSlot(int slot) const { return mPads.holdsSlot(slot); }
    // The input of the pad on the slot; false when none steers it.
    bool padInput(int slot, NetInputMsg& in, int dtMs);

    // A new round, a loaded game or a pause: no bomb key press is pending.
    void resetPulses();
    // A bomb button pressed while the game stands still lays nothing later.
    void resetPadPulses() { mPads.resetPulses(); }
    // No key press remembered and no pulse running.
    bool keyPulseIdle() const;
    // Closes every pad; needed before SDL shuts down.
    void close() { mPads.close(); }

private:
    Pads mPads;
    bool mBombKeyWasDown = false;
    bool mBombPulseActive = false;
    int mBombPulseRemainingMs = 0;
};
