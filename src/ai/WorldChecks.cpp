/*
 * Looks for rule faults in a world and returns the first one as text, or an empty text when none
 * holds. worldFault checks the bomb count against the limit first. It then checks each active
 * player slot through playerFault and, last, the board text round trip. That order decides which
 * fault is named when several hold at once.
 */
#include "WorldChecks.h"

#include <cmath>

#include "World.h"

namespace {

std::string slotFault(int slot, const std::string& what) {
    return "slot " + std::to_string(slot) + " " + what;
}

std::string playerFault(const World& world, int slot) {
    const Player& p = world.mPlayers[slot];
    if (p.mActiveBombs < 0 || p.mActiveBombs > p.mMaxBombs) {
        return slotFault(slot, "has " + std::to_string(p.mActiveBombs) + " bombs on the board");
    }
    // A NaN or infinite position is refused before its cell is tested against the board bounds.
    if (!std::isfinite(p.mX) || !std::isfinite(p.mY) || !Map::inBounds(p.cellX(), p.cellY())) {
        return slotFault(slot, "left the board");
    }
    // Walls closing in may catch a live ant's edge, never its centre.
    const bool caught = world.mSuddenDeath.closedCount() > 0
                            ? isBlockingTile(world.mMap.getTile(p.cellX(), p.cellY()))
                            : !world.mMap.canOccupy(p.mX, p.mY, p.mX, p.mY);
    // Only a live ant is faulted for being caught; a dead one may lie anywhere.
    if (p.mAlive && caught) {
        return slotFault(slot, "stands inside a wall or brick");
    }
    return std::string();
}

bool boardTextReadsBack(const Map& map) {
    const std::string text = map.serialize();
    Map reread;
    // The parse must succeed and a second write must match the first text exactly, so a field that
    // is lost or altered on the way shows up as a difference.
    return reread.deserialize(text) && reread.serialize() == text;
}

}  // namespace

std::string worldFault(const World& world, const WorldCheck& check) {
    if (world.mMap.mBombs.size() > check.maxBombs) {
        return "more than " + std::to_string(check.maxBombs) + " bombs on the board";
    }
    // With check.players off the loop stops at once; inactive slots are skipped either way.
    for (int i = 0; check.players && i < kPlayerSlots; ++i) {
        if (!world.mPlayers[i].mActive) {
            continue;
        }
        const std::string fault = playerFault(world, i);
        if (!fault.empty()) {
            return fault;
        }
    }
    if (check.boardText && !boardTextReadsBack(world.mMap)) {
        return "the board's text does not read back the same";
    }
    return std::string();
}
