#pragma once
// Gamepads through SDL's game-controller API: which pad steers which slot,
// and each pad's input as the game's input message. The first pad plugged
// in steers slot 0 beside the keyboard; every further pad waits until its
// player presses A or Start to join, and leaves with Back or by being
// unplugged. Which slot a joining pad gets is the engine's decision.

#include <array>
#include <cstdint>
#include <vector>

#include "network.h"

union SDL_Event;
struct _SDL_GameController;

// One press of a bomb key or button keeps the bomb bit high this long,
// however short or long it is held: long enough to reach a frame, short of
// a repeat.
constexpr int kBombPulseMs = 150;

// The bomb bit of one step of a pulse; the pulse ends once its time is used up.
bool nextBombPulseBit(bool& active, int& remainingMs, int dtMs);

class Pads {
public:
    // What a pad's event asks of the game.
    struct Request {
        enum Kind { kNone, kJoin, kLeave, kPause };
        Kind kind = kNone;
        std::int32_t pad = -1;  // SDL's instance id of the pad
        int slot = -1;          // kLeave: the slot given back
    };

    // Stick deflection (of 32767) that counts as a direction.
    static constexpr int kStickDeadZone = 8000;
    static constexpr int kNoSlot = -1;

    Pads() = default;
    ~Pads();
    Pads(const Pads&) = delete;
    Pads& operator=(const Pads&) = delete;

    static bool isPadEvent(std::uint32_t type);
    // Hot-plug and buttons: opens and closes pads, starts bomb pulses, and
    // tells what the game has to do about joins, leaves and pause.
    Request handleEvent(const SDL_Event& event);
    // Gives a waiting pad a free slot.
    void seat(std::int32_t pad, int slot);
    // Pads steer only these slots from now on: the others' pads wait, the
    // waiting pads take the free ones in order, and the first pad takes
    // slot 0 only when it is one of them.
    void keepSlots(const std::array<bool, 4>& slots);
    // A pad steers the slot (slot 0: the first pad is plugged in).
    bool holdsSlot(int slot) const;
    // Adds the directions and bomb pulse of the pad on the slot to in.
    void addInput(int slot, NetInputMsg& in, int dtMs);
    // A new round or a loaded game starts without a pending bomb pulse.
    void resetPulses();
    // Closes every pad; needed before SDL shuts down.
    void close();
    int count() const { return static_cast<int>(mPads.size()); }

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        std::int32_t id = -1;
        int slot = kNoSlot;
        bool pulseActive = false;
        int pulseRemainingMs = 0;
        // D-pad presses since the last step: up, down, left, right.
        std::array<bool, 4> tapped{};
    };

    Pad* find(std::int32_t id);
    Pad* onSlot(int slot);
    void open(int deviceIndex);
    Request remove(std::int32_t id);
    Request press(std::int32_t id, int button);

    std::vector<Pad> mPads;
    bool mFirstPadOnSlotZero = true;
};
