#include "World.h"

#include <algorithm>

Player playerAtSpawn(int slot) {
    Player player;
    resetAtSpawn(player, slot);
    return player;
}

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

bool applyInputToPlayer(Player& player, Map& map, const SlotInput& in, bool& prevBombFlag,
                        int dtMs) {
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
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        emptySlot(slot);
    }
}

void World::handOver(int slot, const Player& player, bool computerPlays) {
    mPlayers[slot] = player;
    mSlotIsAi[slot] = computerPlays;
    mPrevBombFlag[slot] = false;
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
