/*
 * Keeps the open game controllers and the player slot each one steers. SDL hot-plug and button
 * events come in through handleEvent, which opens or closes pads and returns a Request for the
 * engine to act on; the engine answers a join with seat, and calls keepSlots when the slots in
 * play change. Each step addInput ORs the slot's pad state into the input message and uses up its
 * one-shot state: d-pad taps and the timed bomb pulse started by A. close must run before SDL
 * shuts down; the destructor calls it as well.
 */
#include "Pads.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "morvax/mxDebug.h"

// The step that uses up the pulse still returns true: 150 ms in 16 ms steps stays high for 10
// steps, the tenth taking it from 6 to -10.
bool nextBombPulseBit(bool& active, int& remainingMs, int dtMs) {
    if (!active) {
        return false;
    }
    remainingMs -= dtMs;
    if (remainingMs <= 0) {
        active = false;
    }
    return true;
}

Pads::~Pads() {
    close();
}

bool Pads::isPadEvent(std::uint32_t type) {
    return type == SDL_CONTROLLERDEVICEADDED || type == SDL_CONTROLLERDEVICEREMOVED ||
           type == SDL_CONTROLLERBUTTONDOWN;
}

Pads::Request Pads::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // An added pad needs no answer from the game; it either takes slot 0 or waits.
            open(event.cdevice.which);
            return Request();
        case SDL_CONTROLLERDEVICEREMOVED:
            // For removal SDL's which is the joystick instance id, the same id open stored,
            // whereas for an added device it is a device index.
            return remove(event.cdevice.which);
        case SDL_CONTROLLERBUTTONDOWN:
            return press(event.cbutton.which, event.cbutton.button);
        default:
            return Request();
    }
}

void Pads::open(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        mxLog(MX_LOG_ERROR, "Can't open gamepad %d: %s", deviceIndex, SDL_GetError());
        return;
    }
    const std::int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (find(id) != nullptr) {
        // Announced twice: SDL counted a second reference.
        SDL_GameControllerClose(controller);
        return;
    }
    Pad pad;
    pad.controller = controller;
    pad.id = id;
    // The first pad steers slot 0 until it is unplugged; the next pad
    // plugged in after that takes its place.
    pad.slot = mFirstPadOnSlotZero && onSlot(0) == nullptr ? 0 : kNoSlot;
    mPads.push_back(pad);
    const char* name = SDL_GameControllerName(controller);
    mxLog(MX_LOG_INFO, "Gamepad %d plugged in: %s", static_cast<int>(id), name ? name : "?");
}

Pads::Request Pads::remove(std::int32_t id) {
    Request request;
    for (auto it = mPads.begin(); it != mPads.end(); ++it) {
        if (it->id != id) {
            continue;
        }
        // Slot 0 is shared with the keyboard, so unplugging its pad asks for no leave; only a pad
        // on a higher slot gives its slot back. An unknown id yields kNone.
        if (it->slot > 0) {
            request.kind = Request::kLeave;
            request.pad = id;
            request.slot = it->slot;
        }
        SDL_GameControllerClose(it->controller);
        mPads.erase(it);
        mxLog(MX_LOG_INFO, "Gamepad %d unplugged", static_cast<int>(id));
        break;
    }
    return request;
}

Pads::Request Pads::press(std::int32_t id, int button) {
    Request request;
    request.pad = id;
    Pad* pad = find(id);
    // A press from an unknown pad comes back as kNone.
    if (pad == nullptr) {
        return request;
    }
    const bool waiting = pad->slot == kNoSlot;
    // A waiting pad reacts only to A and Start, both asking to join; its slot comes later through
    // seat.
    if (waiting && (button == SDL_CONTROLLER_BUTTON_A || button == SDL_CONTROLLER_BUTTON_START)) {
        request.kind = Request::kJoin;
    } else if (button == SDL_CONTROLLER_BUTTON_A && !waiting) {
        // Pressing A again restarts the pulse at full length rather than adding to it.
        pad->pulseActive = true;
        pad->pulseRemainingMs = kBombPulseMs;
    } else if (button >= SDL_CONTROLLER_BUTTON_DPAD_UP &&
               button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT && !waiting) {
        // A tap between two steps still moves the ant for one step.
        pad->tapped[static_cast<std::size_t>(button - SDL_CONTROLLER_BUTTON_DPAD_UP)] = true;
    } else if (button == SDL_CONTROLLER_BUTTON_START && pad->slot == 0) {
        // Start pauses only from the pad on slot 0; on other seated pads it does nothing.
        request.kind = Request::kPause;
    } else if (button == SDL_CONTROLLER_BUTTON_BACK && pad->slot > 0) {
        request.kind = Request::kLeave;
        request.slot = pad->slot;
        // The pad waits again at once, and its pending bomb pulse is dropped with the slot.
        pad->slot = kNoSlot;
        pad->pulseActive = false;
    }
    return request;
}

void Pads::seat(std::int32_t id, int slot) {
    Pad* pad = find(id);
    // A pad moves only onto a free slot; a taken or negative slot leaves it where it was.
    if (pad != nullptr && slot >= 0 && onSlot(slot) == nullptr) {
        pad->slot = slot;
        pad->pulseActive = false;
        mxLog(MX_LOG_INFO, "Gamepad %d plays slot %d", static_cast<int>(id), slot);
    }
}

void Pads::keepSlots(const std::array<bool, 4>& slots) {
    // Whether slot 0 stays in play decides whether a pad plugged in later may take it in open.
    mFirstPadOnSlotZero = slots[0];
    for (Pad& pad : mPads) {
        // Pads on dropped slots are sent back to waiting first, so the loop below may seat them
        // again on a free kept slot.
        if (pad.slot != kNoSlot && !slots[static_cast<std::size_t>(pad.slot)]) {
            pad.slot = kNoSlot;
            pad.pulseActive = false;
        }
    }
    for (int slot = 0; slot < static_cast<int>(slots.size()); ++slot) {
        if (!slots[static_cast<std::size_t>(slot)] || onSlot(slot) != nullptr) {
            continue;
        }
        // Waiting pads are seated in plug-in order, the lowest free kept slot first.
        const auto waiting = std::find_if(mPads.begin(), mPads.end(),
                                          [](const Pad& p) { return p.slot == kNoSlot; });
        if (waiting != mPads.end()) {
            seat(waiting->id, slot);
        }
    }
}

bool Pads::holdsSlot(int slot) const {
    // A negative slot never counts, so kNoSlot never matches a waiting pad.
    return slot >= 0 &&
           std::any_of(mPads.begin(), mPads.end(), [slot](const Pad& p) { return p.slot == slot; });
}

void Pads::addInput(int slot, NetInputMsg& in, int dtMs) {
    Pad* pad = onSlot(slot);
    if (pad == nullptr) {
        return;
    }
    SDL_GameController* c = pad->controller;
    auto held = [c](SDL_GameControllerButton button) {
        return SDL_GameControllerGetButton(c, button) != 0;
    };
    // The stick counts along its stronger axis only, so a slanted stick
    // walks where it points most.
    const int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    const int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    const bool horizontal = std::abs(x) > std::abs(y);
    // With x = 10000 and y = -9000 the stick is horizontal and past the dead zone, so only right
    // is set.
    const bool tilted = std::max(std::abs(x), std::abs(y)) > kStickDeadZone;
    // Bits are only ever raised, so what the keyboard already put into the message stays.
    auto set = [&in](std::uint8_t& bit, bool on) { bit = (bit != 0 || on) ? 1 : 0; };
    const std::array<bool, 4> tapped = pad->tapped;
    // Taps are used up by this step, so one tap moves the ant for one step only.
    pad->tapped = {};
    set(in.up,
        held(SDL_CONTROLLER_BUTTON_DPAD_UP) || tapped[0] || (tilted && !horizontal && y < 0));
    set(in.down,
        held(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || tapped[1] || (tilted && !horizontal && y > 0));
    set(in.left,
        held(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || tapped[2] || (tilted && horizontal && x < 0));
    set(in.right,
        held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || tapped[3] || (tilted && horizontal && x > 0));
    set(in.bomb, nextBombPulseBit(pad->pulseActive, pad->pulseRemainingMs, dtMs));
}

void Pads::resetPulses() {
    for (Pad& pad : mPads) {
        pad.pulseActive = false;
        pad.pulseRemainingMs = 0;
        pad.tapped = {};
    }
}

void Pads::close() {
    for (Pad& pad : mPads) {
        // open closes a second announcement of a pad at once, so each kept pad is closed here
        // exactly once.
        SDL_GameControllerClose(pad.controller);
    }
    mPads.clear();
}

Pads::Pad* Pads::find(std::int32_t id) {
    for (Pad& pad : mPads) {
        if (pad.id == id) {
            return &pad;
        }
    }
    return nullptr;
}

Pads::Pad* Pads::onSlot(int slot) {
    for (Pad& pad : mPads) {
        if (pad.slot == slot) {
            return &pad;
        }
    }
    return nullptr;
}
