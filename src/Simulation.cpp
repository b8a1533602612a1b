/*
 * Runs a round: startRound builds the board from a seed and clears all four slots, and step gives
 * each inactive, non-computer slot a computer player at its spawn corner, applies the computer
 * player's input to every slot and then advances the board by the same time; applyInputToPlayer
 * moves along one axis and lays bombs.
 */
#include "Simulation.h"

bool applyInputToPlayer(Player& player, Map& map, const NetInputMsg& in, bool& prevBombFlag,
                        int dtMs) {
    const bool bombNow = in.bomb != 0;
    bool laid = false;
    if (player.mActive && player.mAlive) {
        int dx = 0;
        int dy = 0;
        // One direction per step, in the order up, down, left, right, so up and right held
        // together move up.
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
        // A bomb is laid only on the press edge: held down for several steps, it lays one bomb.
        if (bombNow && !prevBombFlag) {
            laid = player.tryPlaceBomb(map);
        }
    }
    // Updated even when the player cannot act, so a press held through that time lays nothing once
    // the player can act again.
    prevBombFlag = bombNow;
    return laid;
}

void Simulation::startRound(uint32_t seed) {
    mMap.generate(seed);
    for (int i = 0; i < 4; ++i) {
        mPlayers[i] = Player();
        mSlotIsAi[i] = false;
        mPrevBombFlag[i] = false;
    }
}

int Simulation::step(int dtMs) {
    int laid = 0;
    for (int slot = 0; slot < 4; ++slot) {
        Player& p = mPlayers[slot];
        if (!p.mActive && !mSlotIsAi[slot]) {
            int sx = 0;
            int sy = 0;
            Map::spawnCorner(slot, sx, sy);
            p.reset(slot, sx, sy);
            mAi.resetSlot(slot);
            mSlotIsAi[slot] = true;
        }
        const NetInputMsg in = mAi.computeInput(mMap, mPlayers, slot, dtMs);
        if (applyInputToPlayer(p, mMap, in, mPrevBombFlag[slot], dtMs)) {
            ++laid;
        }
    }
    mMap.update(dtMs, mPlayers, 4);
    return laid;
}

int Simulation::countAlive() const {
    int n = 0;
    for (const Player& p : mPlayers) {
        if (p.mActive && p.mAlive) {
            ++n;
        }
    }
    return n;
}
