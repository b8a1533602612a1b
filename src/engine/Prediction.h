#pragma once
// A second-protocol client's own view ahead of the server: the last world
// the server confirmed, the inputs sent since (by tick), and a copy stepped
// from that world through them, so that the own ant answers a key in the
// frame it is pressed. Other slots repeat what they last did. What only the
// server may decide (a death, a round's or a match's end) waits for it: an
// ant the confirmed world has alive stays alive in the copy.

#include <array>
#include <cstdint>
#include <deque>

#include "Ai.h"
#include "World.h"
#include "network.h"

class Prediction {
public:
    // Beyond this many ticks past the confirmed one, the confirmed world is
    // shown instead (the client is lagging).
    static constexpr std::uint32_t kMaxReplayTicks = 32;

    // A new world from the server at its tick; lastInput is the last own
    // input it applied.
    void confirm(const World& world, std::uint32_t tick, std::uint32_t lastInput, int ownSlot);
    // The own keys sent for a tick (ticks rise); they hold until the next.
    void sent(std::uint32_t tick, const NetInputMsg& keys);
    // A new connection: nothing confirmed, nothing sent.
    void clear();

    // The confirmed world stepped through to the tick. False (out unchanged)
    // when nothing is confirmed yet or the tick is beyond kMaxReplayTicks.
    bool predict(std::uint32_t tick, World& out);

    bool hasConfirmed() const { return mTick != 0; }
    const World& confirmed() const { return mConfirmed; }
    std::uint32_t confirmedTick() const { return mTick; }
    int ownSlot() const { return mOwnSlot; }
    // An own input meant for this tick or an earlier one that the server
    // had not applied by it: it came late.
    bool unappliedBefore(std::uint32_t tick) const {
        return !mSent.empty() && mSent.front().first <= tick;
    }
    // The own keys meant for the tick, as the server will apply them.
    NetInputMsg ownKeysAt(std::uint32_t tick) const;

private:
    World mConfirmed;
    std::uint32_t mTick = 0;
    int mOwnSlot = -1;
    // Own inputs not yet applied by the server, and the keys it holds now.
    std::deque<std::pair<std::uint32_t, NetInputMsg>> mSent;
    NetInputMsg mHeldKeys;
    // What the others seemed to do between the last two confirmed worlds.
    std::array<NetInputMsg, kPlayerSlots> mOthers{};
    // Every slot is played by its input; the computer is never asked.
    AiController mAi;
};

// The drawn ants follow the predicted ones by at most a quarter of a cell a
// frame, so a correction from the server is eased rather than jumped; a new
// round, a slot changing hands or an ant appearing is drawn where it is.
class AntEasing {
public:
    static constexpr float kMaxStepPx = 8.0f;

    // Moves world's ants to the drawn places; snap draws them where they are.
    void apply(World& world, bool snap);
    void clear() { mHas = false; }

private:
    bool mHas = false;
    std::array<float, kPlayerSlots> mX{};
    std::array<float, kPlayerSlots> mY{};
    std::array<bool, kPlayerSlots> mShown{};
    std::array<bool, kPlayerSlots> mComputer{};
};
