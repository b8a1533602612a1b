/*
 * Runs one game's world: each played slot's input moves its player along at most one axis and lays
 * a bomb when the bomb bit rises, then advanceBoard runs the map's update and, when given, the
 * arena's closing step. World holds the board, the players, the computer flags and the held bomb
 * bit of each slot; seating and emptying go through handOver, which also clears that bit.
 * operator== compares all of it field by field, positions by their float bits, so two copies fed
 * the same inputs can be checked for drift.
 */
#include "World.h"

#include <algorithm>
#include <cstring>

Player playerAtSpawn(int slot) {
    Player player;
    resetAtSpawn(player, slot);
    return player;
}

// x and y start at 0; Map::spawnCorner fills them for the slot, and reset puts the player there.
void resetAtSpawn(Player& player, int slot) {
    int x = 0;
    int y = 0;
    Map::spawnCorner(slot, x, y);
    player.reset(slot, x, y);
}

// Reads exactly kPlayerSlots entries, so players must point at that many.
int countPlaying(const Player* players) {
    return static_cast<int>(std::count_if(players, players + kPlayerSlots,
                                          [](const Player& p) { return p.isPlaying(); }));
}

bool applyInputToPlayer(Player& player, Map& map, const SlotInput& in, bool& prevBombFlag,
                        int dtMs) {
    bool laid = false;
    // Only a playing player moves or lays bombs, but the held bomb bit below is updated in every
    // case.
    if (player.isPlaying()) {
        int dx = 0;
        int dy = 0;
        // Example: up and left held together give dy = -1 and dx = 0, so the player moves up only.
        if (in.up) {
            dy = -1;
        } else if (in.down) {
            dy = 1;
        } else if (in.left) {
            dx = -1;
        } else if (in.right) {
            dx = 1;
        }
        if (dx != 0 || dy != 0) {
            player.tryMove(map, dtMs, dx, dy);
        }
        // Edge trigger: a bomb bit held over ten steps lays one bomb. Because handOver clears
        // prevBombFlag, a bit already held at seating counts as rising in the first step.
        if (in.bomb && !prevBombFlag) {
            laid = player.tryPlaceBomb(map);
        }
    }
    prevBombFlag = in.bomb;
    return laid;
}

void World::startRound(std::uint32_t seed) {
    mMap.generate(seed);
    resetRound();
}

void World::resetRound() {
    mSuddenDeath.resetRound();
    // The map is left as it stands; emptying each slot also clears its computer flag and held bomb
    // bit.
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        emptySlot(slot);
    }
}

void World::handOver(int slot, const Player& player, bool computerPlays) {
    mPlayers[slot] = player;
    mSlotIsAi[slot] = computerPlays;
    mPrevBombFlag[slot] = false;
}

// Only the two flags change: position, bomb counts, computer flag and held bomb bit stay as they
// were.
void World::leave(int slot) {
    mPlayers[slot].mActive = false;
    mPlayers[slot].mAlive = false;
}

bool World::applyInput(int slot, const SlotInput& in, int dtMs) {
    return applyInputToPlayer(mPlayers[slot], mMap, in, mPrevBombFlag[slot], dtMs);
}

void advanceBoard(Map& map, Player* players, SuddenDeath* suddenDeath, int dtMs) {
    map.update(dtMs, players, kPlayerSlots);
    if (suddenDeath != nullptr) {
        suddenDeath->step(dtMs, map, players, kPlayerSlots);
    }
}

void World::advance(int dtMs) {
    advanceBoard(mMap, mPlayers, &mSuddenDeath, dtMs);
}

// Inputs go in slot order before the board advances, so slot 0's bomb is on the map before slot 1
// moves. A slot with played false skips applyInput, so its held bomb bit is not updated in that
// step.
int World::step(const StepInputs& inputs, int dtMs) {
    int laid = 0;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (inputs.played[slot] && applyInput(slot, inputs.input[slot], dtMs)) {
            ++laid;
        }
    }
    advance(dtMs);
    return laid;
}

namespace {

// Compares bit patterns, not values: 0.0 and -0.0 differ, and a NaN equals itself, which == would
// deny.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBomb(const Bomb& x, const Bomb& y) {
    return x.mX == y.mX && x.mY == y.mY && x.mOwner == y.mOwner && x.mRange == y.mRange &&
           x.mTimerMs == y.mTimerMs && x.mExploded == y.mExploded;
}

bool sameFlame(const ExplosionCell& x, const ExplosionCell& y) {
    return x.mX == y.mX && x.mY == y.mY && x.mRemainingMs == y.mRemainingMs;
}

bool samePlayer(const Player& x, const Player& y) {
    return x.mId == y.mId && sameBits(x.mX, y.mX) && sameBits(x.mY, y.mY) &&
           x.mActive == y.mActive && x.mAlive == y.mAlive && x.mLives == y.mLives &&
           x.mBombRange == y.mBombRange && x.mMaxBombs == y.mMaxBombs &&
           x.mActiveBombs == y.mActiveBombs;
}

// The four-iterator std::equal also requires equal lengths, so an extra bomb or flame makes the
// maps differ.
bool sameMap(const Map& a, const Map& b) {
    return std::memcmp(a.mGrid, b.mGrid, sizeof a.mGrid) == 0 &&
           std::equal(a.mBombs.begin(), a.mBombs.end(), b.mBombs.begin(), b.mBombs.end(),
                      sameBomb) &&
           std::equal(a.mExplosions.begin(), a.mExplosions.end(), b.mExplosions.begin(),
                      b.mExplosions.end(), sameFlame);
}

bool sameClock(const SuddenDeath& a, const SuddenDeath& b) {
    return a.startMs() == b.startMs() && a.roundMs() == b.roundMs() &&
           a.closedCount() == b.closedCount();
}

}  // namespace

bool operator==(const World& a, const World& b) {
    for (int s = 0; s < kPlayerSlots; ++s) {
        if (!samePlayer(a.mPlayers[s], b.mPlayers[s]) || a.mSlotIsAi[s] != b.mSlotIsAi[s] ||
            a.mPrevBombFlag[s] != b.mPrevBombFlag[s]) {
            return false;
        }
    }
    return sameMap(a.mMap, b.mMap) && sameClock(a.mSuddenDeath, b.mSuddenDeath);
}
