// A client's world ahead of the server, see Prediction.h.

#include "Prediction.h"

#include <cmath>

#include "Simulation.h"
#include "network2.h"

namespace {

// The keys that moved an ant from one place to the other: one axis, the
// longer way, in the order the step reads them.
NetInputMsg keysBetween(const Player& before, const Player& after, bool bombHeld) {
    // One direction at most: dx = 3 and dy = -5 give up, since |dy| is larger; equal magnitudes
    // give the horizontal key, and no motion gives no key. The bomb bit comes from the world's
    // bomb flag, not from any movement.
    NetInputMsg in;
    const float dx = after.mX - before.mX;
    const float dy = after.mY - before.mY;
    if (std::fabs(dy) > std::fabs(dx)) {
        (dy < 0 ? in.up : in.down) = 1;
    } else if (dx != 0.0f) {
        (dx < 0 ? in.left : in.right) = 1;
    }
    in.bomb = bombHeld ? 1 : 0;
    return in;
}

}  // namespace

// mConfirmed is kept as it was; mTick 0 alone marks it unusable for predict and hasConfirmed.
void Prediction::clear() {
    mTick = 0;
    mOwnSlot = -1;
    mSent.clear();
    mHeldKeys = NetInputMsg();
    mOthers = {};
}

void Prediction::confirm(const World& world, std::uint32_t tick, std::uint32_t lastInput,
                         int ownSlot) {
    // A slot gets guessed keys only when its ant was active and alive in both of two consecutive
    // confirmed worlds under the same controller; anything else, including the first confirm where
    // mTick is 0, gives it no keys.
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& before = mConfirmed.mPlayers[slot];
        const Player& after = world.mPlayers[slot];
        const bool same = mTick != 0 && before.mActive && after.mActive && before.mAlive &&
                          after.mAlive && mConfirmed.mSlotIsAi[slot] == world.mSlotIsAi[slot];
        mOthers[static_cast<std::size_t>(slot)] =
            same ? keysBetween(before, after, world.mPrevBombFlag[slot]) : NetInputMsg();
    }
    mConfirmed = world;
    mTick = tick;
    mOwnSlot = ownSlot;
    // What the server applied is in the world; the keys of the last of it
    // are what it holds until the next input.
    while (!mSent.empty() && mSent.front().first <= lastInput) {
        mHeldKeys = mSent.front().second;
        mSent.pop_front();
    }
}

void Prediction::sent(std::uint32_t tick, const NetInputMsg& keys) {
    // An equal or older tick is dropped, keeping mSent strictly rising, which ownKeysAt and
    // predict rely on when they stop at the first later tick.
    if (!mSent.empty() && mSent.back().first >= tick) {
        return;
    }
    mSent.emplace_back(tick, keys);
}

NetInputMsg Prediction::ownKeysAt(std::uint32_t tick) const {
    // Example: held keys A and entries at ticks 10 and 12: tick 11 gives tick 10's keys, tick 9
    // gives A.
    NetInputMsg keys = mHeldKeys;
    for (const auto& s : mSent) {
        if (s.first > tick) {
            break;
        }
        keys = s.second;
    }
    return keys;
}

bool Prediction::predict(std::uint32_t tick, World& out) {
    // tick equal to mTick passes and returns the confirmed world unchanged, since the loop runs
    // zero times; tick - mTick cannot wrap because a smaller tick was rejected first.
    if (mTick == 0 || tick < mTick || tick - mTick > kMaxReplayTicks) {
        return false;
    }
    out = mConfirmed;
    StepSources sources;
    // The other slots are set once before the loop, so each active one repeats its guessed keys at
    // every replayed tick.
    sources.aiTakesEmptySlots = false;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (slot != mOwnSlot && out.mPlayers[slot].mActive) {
            sources.playedBy(slot, mOthers[static_cast<std::size_t>(slot)]);
        }
    }
    auto next = mSent.begin();
    NetInputMsg own = mHeldKeys;
    for (std::uint32_t t = mTick + 1; t <= tick; ++t) {
        // Each replayed tick takes the keys of the newest sent entry at or before it, the same
        // walk ownKeysAt makes.
        while (next != mSent.end() && next->first <= t) {
            own = next->second;
            ++next;
        }
        if (isPlayerSlot(mOwnSlot) && out.mPlayers[mOwnSlot].mActive) {
            sources.playedBy(mOwnSlot, own);
        }
        stepWorld(out, mAi, sources, kNetTickMs);
        // Only the server ends a life: whom it has alive stays alive here.
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            const Player& sure = mConfirmed.mPlayers[slot];
            Player& p = out.mPlayers[slot];
            if (sure.mAlive && !p.mAlive) {
                p.mAlive = true;
                p.mLives = sure.mLives;
            }
        }
    }
    return true;
}

void AntEasing::apply(World& world, bool snap) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        Player& p = world.mPlayers[slot];
        const bool shown = p.mActive && p.mAlive;
        // The drawn place jumps to the real one on snap, on the first call after construction or
        // clear, when the ant was hidden last time or is hidden now, or when the slot switched
        // between computer and person.
        if (snap || !mHas || !mShown[s] || !shown || mComputer[s] != world.mSlotIsAi[slot]) {
            mX[s] = p.mX;
            mY[s] = p.mY;
        } else {
            const float dx = p.mX - mX[s];
            const float dy = p.mY - mY[s];
            const float dist = std::sqrt(dx * dx + dy * dy);
            // Example: an ant 20 px off is drawn 8 px nearer, then 8 more, and lands on its place
            // in the third frame once 4 px remain.
            if (dist <= kMaxStepPx) {
                mX[s] = p.mX;
                mY[s] = p.mY;
            } else {
                mX[s] += dx * (kMaxStepPx / dist);
                mY[s] += dy * (kMaxStepPx / dist);
            }
            // The world's positions are replaced by the eased ones; ants in the jump branch keep
            // their real positions.
            p.mX = mX[s];
            p.mY = mY[s];
        }
        mShown[s] = shown;
        mComputer[s] = world.mSlotIsAi[slot];
    }
    mHas = true;
}
