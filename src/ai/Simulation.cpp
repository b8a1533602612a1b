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
    mSuddenDeath.resetRound();
    for (int i = 0; i < kPlayerSlots; ++i) {
        mPlayers[i] = Player();
        mSlotIsAi[i] = false;
        mPrevBombFlag[i] = false;
    }
}

bool computerPlaysSlot(const WorldRefs& world, const StepSources& sources, int slot, int dtMs,
                       NetInputMsg& in) {
    // A computer player that died keeps its slot active, so it is not taken
    // over again before the next round.
    if (sources.aiTakesEmptySlots && !world.players[slot].mActive && !world.slotIsAi[slot]) {
        resetAtSpawn(world.players[slot], slot);
        world.ai.resetSlot(slot);
        world.slotIsAi[slot] = true;
        if (sources.onTakeOver) {
            sources.onTakeOver(slot);
        }
    }
    if (!world.slotIsAi[slot]) {
        return false;
    }
    in = world.ai.computeInput(world.map, world.players, slot, dtMs, world.suddenDeath);
    return true;
}

int stepWorld(const WorldRefs& world, const StepSources& sources, int dtMs) {
    int laid = 0;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        NetInputMsg in;
        const bool played = (sources.ownInput && sources.ownInput(slot, in)) ||
                            computerPlaysSlot(world, sources, slot, dtMs, in);
        if (sources.applied != nullptr) {
            sources.applied->applied[slot] = played;
            sources.applied->input[slot] = played ? in : NetInputMsg();
        }
        if (played && applyInputToPlayer(world.players[slot], world.map, in,
                                         world.prevBombFlag[slot], dtMs)) {
            ++laid;
        }
    }
    advanceBoard(world, dtMs);
    return laid;
}

void advanceBoard(const WorldRefs& world, int dtMs) {
    advanceBoard(world.map, world.players, world.suddenDeath, dtMs);
}

void advanceBoard(Map& map, Player* players, SuddenDeath* suddenDeath, int dtMs) {
    map.update(dtMs, players, kPlayerSlots);
    if (suddenDeath != nullptr) {
        suddenDeath->step(dtMs, map, players, kPlayerSlots);
    }
}

int Simulation::step(int dtMs) {
    return step(dtMs, StepSources());
}

int Simulation::step(int dtMs, const StepSources& sources) {
    return stepWorld(WorldRefs{mMap, mPlayers, mAi, mSlotIsAi, mPrevBombFlag, &mSuddenDeath},
                     sources, dtMs);
}

int Simulation::countAlive() const {
    return countPlaying(mPlayers);
}
