/*
 * Runs a headless game. startRound lays the board and empties the slots. Each step hands any empty
 * slot to the computer at its spawn cell, applies the computer's input for each slot in turn, and
 * then advances bombs and flames with Map::update.
 */
#include "Simulation.h"

#include <algorithm>

void resetAtSpawn(Player& player, int slot) {
    int x = 0;
    int y = 0;
    Map::spawnCorner(slot, x, y);
    player.reset(slot, x, y);
}

int countPlaying(const Player* players) {
    return static_cast<int>(std::count_if(players, players + kPlayerSlots,
                                          [](const Player& p) { return p.isPlaying(); }));
}

bool applyInputToPlayer(Player& player, Map& map, const NetInputMsg& in, bool& prevBombFlag,
                        int dtMs) {
    const bool bombNow = in.bomb != 0;
    bool laid = false;
    if (player.isPlaying()) {
        int dx = 0;
        int dy = 0;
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
        // Holding the bomb key lays only one bomb; it has to be released for a step before another
        // can be laid.
        if (bombNow && !prevBombFlag) {
            laid = player.tryPlaceBomb(map);
        }
    }
    prevBombFlag = bombNow;
    return laid;
}

Simulation::Simulation() {
    for (int i = 0; i < kPlayerSlots; ++i) {
        mAi.setScriptCandidates(i, {});
    }
}

void Simulation::startRound(uint32_t seed) {
    mMap.generate(seed);
    for (int i = 0; i < kPlayerSlots; ++i) {
        // Fresh players are inactive, so the next step takes each slot over again.
        mPlayers[i] = Player();
        mSlotIsAi[i] = false;
        mPrevBombFlag[i] = false;
    }
}

int Simulation::step(int dtMs) {
    int laid = 0;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        Player& p = mPlayers[slot];
        if (!p.mActive && !mSlotIsAi[slot]) {
            resetAtSpawn(p, slot);
            mAi.resetSlot(slot);
            mSlotIsAi[slot] = true;
        }
        // Later slots see the moves that earlier slots made in this same step, because each input
        // is applied before the next one is computed.
        const NetInputMsg in = mAi.computeInput(mMap, mPlayers, slot, dtMs);
        if (applyInputToPlayer(p, mMap, in, mPrevBombFlag[slot], dtMs)) {
            ++laid;
        }
    }
    mMap.update(dtMs, mPlayers, kPlayerSlots);
    return laid;
}

int Simulation::countAlive() const {
    return countPlaying(mPlayers);
}
