/*
 * Turns the keyboard and gamepads at this machine into one NetInputMsg per step for each player
 * slot. keyEvent marks every fresh key-down in mTapped between steps, and pressed() combines that
 * mark with the held state, so a tap shorter than a step still counts once. readPlayer fills one
 * message and starts a bomb pulse on each new bomb press. seatPlayers replaces the default
 * keyboard player and marks the seating as the menu's, which from then on limits pads to the slots
 * in mPadSlots. slotInput merges a slot's keyboard players and its pad into a single message.
 */
#include "LocalInput.h"

#include <SDL.h>

namespace {

// Without the menu: arrows or W A S D, and Space for a bomb.
const KeySet kArrowKeys = {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,
                           SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE};

// A scancode outside 0 to SDL_NUM_SCANCODES - 1 reads as not held rather than indexing outside the
// state array.
bool held(const std::uint8_t* keys, int key) {
    return key >= 0 && key < SDL_NUM_SCANCODES && keys[key] != 0;
}

}  // namespace

// mTapped has one flag per SDL scancode so keyEvent can index it directly. The default player
// stays on slot 0 with two key sets, the bindings' left half and the arrow set, so either set
// moves it.
LocalInput::LocalInput() : mTapped(SDL_NUM_SCANCODES, false) {
    KeyboardPlayer player;
    player.keys = {KeyBindings::defaults().left, kArrowKeys};
    mKeyboards.push_back(player);
}

// With no keyboard player, fromKeys leaves the message blank and slotInput reports only pads; with
// pads unwelcome, padEvent never forwards an event to mPads and returns an empty request.
std::unique_ptr<LocalInput> LocalInput::nobody() {
    auto input = std::make_unique<LocalInput>();
    input->mKeyboards.clear();
    input->mPadsWelcome = false;
    return input;
}

Pads::Request LocalInput::padEvent(const SDL_Event& event) {
    return mPadsWelcome ? mPads.handleEvent(event) : Pads::Request();
}

void LocalInput::seatPlayers(const KeyBindings& bindings, int leftSlot, int rightSlot,
                             const std::array<bool, kPlayerSlots>& padSlots) {
    mKeyboards.clear();
    // Either side at -1 means a lone keyboard player, who then reads both halves of the bindings.
    // Example: leftSlot 2 and rightSlot -1 give one player on slot 2 with the left and right sets;
    // leftSlot 0 and rightSlot 1 give two players with one half each. A side whose slot is not a
    // player slot is skipped, so both at -1 leave no keyboard player.
    const bool both = leftSlot < 0 || rightSlot < 0;
    for (const KeyboardSide side : {KeyboardSide::kLeft, KeyboardSide::kRight}) {
        const int slot = side == KeyboardSide::kLeft ? leftSlot : rightSlot;
        if (!isPlayerSlot(slot)) {
            continue;
        }
        KeyboardPlayer player;
        player.slot = slot;
        player.keys = both ? std::vector<KeySet>{bindings.left, bindings.right}
                           : std::vector<KeySet>{bindings.of(side)};
        mKeyboards.push_back(player);
    }
    mSeatedByMenu = true;
    mPadSlots = padSlots;
    // From here on padMayPlay checks each slot against mPadSlots instead of letting pads take any
    // slot.
    mPads.keepSlots(padSlots);
}

bool LocalInput::keyboardPlaysSlot(int slot) const {
    for (const KeyboardPlayer& player : mKeyboards) {
        if (player.slot == slot) {
            return true;
        }
    }
    return false;
}

const std::uint8_t* LocalInput::keyState() const {
    return mKeyState != nullptr ? mKeyState : SDL_GetKeyboardState(nullptr);
}

void LocalInput::keyEvent(const SDL_Event& event) {
    // Auto-repeat key-downs are ignored, so holding a key does not keep re-arming its tap.
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
        const int key = event.key.keysym.scancode;
        if (key >= 0 && key < SDL_NUM_SCANCODES) {
            mTapped[static_cast<std::size_t>(key)] = true;
        }
    }
}

// Held now, or pressed since the last step even if already let go; a step
// reading a press uses it up.
bool LocalInput::pressed(const std::uint8_t* keys, const std::vector<KeySet>& sets,
                         KeyAction action, bool* wentDown) {
    bool any = false;
    for (const KeySet& set : sets) {
        const int key = set[static_cast<std::size_t>(action)];
        any = any || held(keys, key);
        // Clearing the tap here means the first read of this action in a step uses the press up; a
        // scancode bound in two sets is consumed by the first set, and the second only sees it
        // held.
        if (key >= 0 && key < SDL_NUM_SCANCODES && mTapped[static_cast<std::size_t>(key)]) {
            mTapped[static_cast<std::size_t>(key)] = false;
            any = true;
            if (wentDown != nullptr) {
                *wentDown = true;
            }
        }
    }
    return any;
}

void LocalInput::readPlayer(KeyboardPlayer& player, NetInputMsg& out, const std::uint8_t* keys,
                            int dtMs) {
    // Scancodes: the physical keys, whatever the keyboard layout.
    out.up = pressed(keys, player.keys, KeyAction::kUp) ? 1 : 0;
    out.down = pressed(keys, player.keys, KeyAction::kDown) ? 1 : 0;
    out.left = pressed(keys, player.keys, KeyAction::kLeft) ? 1 : 0;
    out.right = pressed(keys, player.keys, KeyAction::kRight) ? 1 : 0;

    // A press seen as an event is a new one even when the key was down at
    // the last step too (let go and pressed again in between).
    bool wentDown = false;
    const bool bombDown = pressed(keys, player.keys, KeyAction::kBomb, &wentDown);
    // A pulse starts on the rising edge; wentDown also catches a release and re-press between two
    // steps, where bombDown alone would look unchanged from the last step.
    if (bombDown && (!player.bombWasDown || wentDown)) {
        player.pulseActive = true;
        player.pulseRemainingMs = kBombPulseMs;
    }
    player.bombWasDown = bombDown;
    out.bomb = nextBombPulseBit(player.pulseActive, player.pulseRemainingMs, dtMs) ? 1 : 0;
}

void LocalInput::fromKeyboard(NetInputMsg& out, int dtMs) {
    fromKeys(out, keyState(), dtMs);
}

void LocalInput::fromKeys(NetInputMsg& out, const std::uint8_t* keys, int dtMs) {
    // Resetting first means a machine without a keyboard player sends every key up.
    out = NetInputMsg();
    if (!mKeyboards.empty()) {
        readPlayer(mKeyboards.front(), out, keys, dtMs);
    }
}

bool LocalInput::slotInput(int slot, NetInputMsg& out, int dtMs) {
    out = NetInputMsg();
    bool played = false;
    // Each keyboard player on the slot writes the message's fields in turn; the pad steering the
    // slot then adds its input to the same message.
    for (KeyboardPlayer& player : mKeyboards) {
        if (player.slot == slot) {
            readPlayer(player, out, keyState(), dtMs);
            played = true;
        }
    }
    if (padHoldsSlot(slot)) {
        mPads.addInput(slot, out, dtMs);
        played = true;
    }
    return played;
}

bool LocalInput::padMayPlay(int slot) const {
    // Without a menu seating every slot is open to pads; with one, only player slots marked in
    // mPadSlots.
    return !mSeatedByMenu || (isPlayerSlot(slot) && mPadSlots[static_cast<std::size_t>(slot)]);
}

int LocalInput::slotForNewPad() const {
    // Slot 0 is the first pad's without the menu; with it, any pad slot may go first.
    for (int slot = mSeatedByMenu ? 0 : 1; slot < kPlayerSlots; ++slot) {
        // Example without the menu and a pad already on slot 1: slot 2 is returned. With a seating
        // whose pad slots are 1 and 2, slot 1 is returned if free, then 2, else -1.
        if (padMayPlay(slot) && !mPads.holdsSlot(slot)) {
            return slot;
        }
    }
    return -1;
}

bool LocalInput::padInput(int slot, NetInputMsg& in, int dtMs) {
    if (!padHoldsSlot(slot)) {
        return false;
    }
    in = NetInputMsg();
    // Unlike slotInput the keyboard is not read here, so a keyboard tap on the slot stays pending
    // for the next keyboard read.
    mPads.addInput(slot, in, dtMs);
    return true;
}

void LocalInput::resetPulses() {
    // Clearing the taps too keeps a key tapped during a pause or between rounds from acting in the
    // first step afterwards.
    mTapped.assign(mTapped.size(), false);
    for (KeyboardPlayer& player : mKeyboards) {
        player.bombWasDown = false;
        player.pulseActive = false;
        player.pulseRemainingMs = 0;
    }
    mPads.resetPulses();
}

bool LocalInput::keyPulseIdle() const {
    // Only keyboard players are checked; the pads' pulse state does not enter the answer.
    for (const KeyboardPlayer& player : mKeyboards) {
        if (player.bombWasDown || player.pulseActive || player.pulseRemainingMs != 0) {
            return false;
        }
    }
    return true;
}
