/*
 * Decides from the players' state and elapsed step time when a new round or match is due, and
 * whether a round may run fast. Each due check goes through heldFor, which needs its condition
 * true over consecutive calls summing to the delay, with a counter of its own per check.
 * dueWithoutKeys picks the checks by whether a match is on, while afterStep hands the world to the
 * Match for its count. watchPeople, slowDown and roundReset keep the fast-forward flag in line
 * with the people playing and their keys.
 */
#include "RoundFlow.h"

#include <ctime>

#include "Player.h"
#include "Round.h"
#include "World.h"

namespace {

// The slots whose ant is in the game now: the server keeps no list of who
// was in the round, and a client that left no longer counts.
void activeSlots(const Player* players, bool* active) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        active[slot] = players[slot].mActive;
    }
}

}  // namespace

void RoundFlow::newGame() {
    if (mMatch.enabled()) {
        mMatch.restart();
    }
}

std::uint32_t RoundFlow::nextSeed() {
    // Clock seeds repeat within one second; fixed seeds count up from fixSeeds' first and wrap as
    // uint32.
    return mSeedsFixed ? mNextFixedSeed++ : static_cast<std::uint32_t>(std::time(nullptr));
}

void RoundFlow::fixSeeds(std::uint32_t first) {
    mSeedsFixed = true;
    mNextFixedSeed = first;
}

bool RoundFlow::afterStep(const World& world, int dtMs) {
    return mMatch.update(world.mPlayers, !world.mMap.mExplosions.empty(), dtMs);
}

RoundFlow::Due RoundFlow::dueWithoutKeys(const Player* players, int dtMs) {
    if (!mMatch.enabled()) {
        return newRoundDue(players, dtMs) ? Due::kNewRound : Due::kNothing;
    }
    // Evaluated before and regardless of the match-over check, so its hold counter advances on
    // every call whatever is returned.
    const bool loneAntOut = loneAntOutDue(players, dtMs);
    if (newMatchDue(mMatch.phase() == Match::Phase::kMatchOver, dtMs)) {
        return Due::kNewMatch;
    }
    if (loneAntOut && mMatch.phase() == Match::Phase::kPlaying) {
        return Due::kNewRound;
    }
    return Due::kNothing;
}

bool RoundFlow::newRoundDue(const Player* players, int dtMs) {
    bool active[kPlayerSlots];
    activeSlots(players, active);
    const bool over =
        roundOutcome(active, players, false) != kRoundOpen || everyAntOut(active, players);
    return heldFor(over, kNewRoundDelayMs, dtMs, mRoundHeldMs);
}

bool RoundFlow::loneAntOutDue(const Player* players, int dtMs) {
    bool active[kPlayerSlots];
    activeSlots(players, active);
    int ants = 0;
    for (const bool a : active) {
        ants += a ? 1 : 0;
    }
    return heldFor(ants == 1 && everyAntOut(active, players), kNewRoundDelayMs, dtMs, mLoneHeldMs);
}

void RoundFlow::watchPeople(const World& world) {
    bool people = false;
    bool personPlaying = false;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& player = world.mPlayers[slot];
        if (player.mActive && !world.mSlotIsAi[slot]) {
            people = true;
            personPlaying = personPlaying || player.isPlaying();
        }
    }
    // A decided round shows its result at the pace it is read.
    const bool roundOpen = mMatch.phase() == Match::Phase::kPlaying;
    // The !mSlowedDown term makes a slowDown last until roundReset, even when the people's state
    // changes.
    mFastForward = roundOpen && people && !personPlaying && !mSlowedDown;
}

void RoundFlow::slowDown() {
    // Keys pressed while a person still plays don't count.
    if (mFastForward) {
        mSlowedDown = true;
        mFastForward = false;
    }
}

void RoundFlow::roundReset() {
    mFastForward = false;
    mSlowedDown = false;
}

bool RoundFlow::newMatchDue(bool matchOver, int dtMs) {
    return heldFor(matchOver, kNewMatchDelayMs, dtMs, mMatchHeldMs);
}

// Example: holdMs 3000 with 16 ms steps: the 188th consecutive true call reaches 3008, returns
// true and restarts at 0; one false call in between starts the count again.
bool RoundFlow::heldFor(bool condition, int holdMs, int dtMs, int& heldMs) {
    if (!condition) {
        heldMs = 0;
        return false;
    }
    heldMs += dtMs;
    if (heldMs < holdMs) {
        return false;
    }
    heldMs = 0;
    return true;
}
