#pragma once
// The input of the people at this machine: keyboard players, each with its
// key sets and bomb pulse, and the gamepads with the slots they steer.
// Without a seating from the menu one keyboard player plays slot 0 with the
// arrows or W A S D and Space, and pads join slots 1 to 3, as always. Which
// slot a joining pad may take is the engine's decision; where nobody sits
// (a server without a window, the test mode) the input is nobody's.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "KeyBindings.h"
#include "Pads.h"
#include "Player.h"
#include "network.h"

class LocalInput {
public:
    LocalInput();
    // Nobody at this machine plays: no keyboard player, and pads stay shut.
    static std::unique_ptr<LocalInput> nobody();

    // Who plays which slot in a game from the menu: the left and right
    // halves of the bindings on their slots (-1: nobody; a lone keyboard
    // player has both halves), and the slots kept for pads, which the pads
    // at hand take at once in order.
    void seatPlayers(const KeyBindings& bindings, int leftSlot, int rightSlot,
                     const std::array<bool, kPlayerSlots>& padSlots);
    bool keyboardPlaysSlot(int slot) const;
    // The keyboard state read in place of SDL's, indexed by scancode;
    // nullptr reads SDL's again.
    void readKeysFrom(const std::uint8_t* keys) { mKeyState = keys; }

    // Key presses between two steps: a key pressed and released before the
    // next step still acts once in it.
    void keyEvent(const SDL_Event& event);

    // The keyboard's input of one step: that of the first keyboard player.
    void fromKeyboard(NetInputMsg& out, int dtMs);
    // The same on a given keyboard state, indexed by SDL scancode.
    void fromKeys(NetInputMsg& out, const std::uint8_t* keys, int dtMs);
    // The input of the keyboard player on the slot and of the pad steering
    // it, from the keyboard state in use; false when neither plays it.
    bool slotInput(int slot, NetInputMsg& out, int dtMs);
    // The keyboard and the first pad together: the input of slot 0; false
    // when nobody plays here.
    bool hostInput(NetInputMsg& out, int dtMs) { return slotInput(0, out, dtMs); }

    // Opens, closes and reads pads; what it asks of the game is returned.
    Pads::Request padEvent(const SDL_Event& event);
    // The next slot a pad may join that no pad steers, or -1.
    int slotForNewPad() const;
    void seatPad(std::int32_t pad, int slot) { mPads.seat(pad, slot); }
    bool padHoldsSlot(int slot) const { return padMayPlay(slot) && mPads.holdsSlot(slot); }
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
    struct KeyboardPlayer {
        int slot = 0;
        std::vector<KeySet> keys;
        bool bombWasDown = false;
        bool pulseActive = false;
        int pulseRemainingMs = 0;
    };

    void readPlayer(KeyboardPlayer& player, NetInputMsg& out, const std::uint8_t* keys, int dtMs);
    bool pressed(const std::uint8_t* keys, const std::vector<KeySet>& sets, KeyAction action,
                 bool* wentDown = nullptr);
    const std::uint8_t* keyState() const;
    bool padMayPlay(int slot) const;

    Pads mPads;
    std::vector<KeyboardPlayer> mKeyboards;
    bool mSeatedByMenu = false;
    bool mPadsWelcome = true;
    std::array<bool, kPlayerSlots> mPadSlots{};
    const std::uint8_t* mKeyState = nullptr;
    std::vector<bool> mTapped;  // by scancode: went down since the step that read it
};
