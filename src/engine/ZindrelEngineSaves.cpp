// Saved boards and games: F2 and F9 keep and restore the board alone, F4 and
// F10 the whole running game. A load changes nothing unless the whole file
// reads; a loaded game then continues where it stood, with its animation and
// sound bookkeeping in line so that nothing in the file counts as new.

#include <cstring>
#include <string>
#include <utility>

#include "GameSave.h"
#include "WholeFile.h"
#include "ZindrelEngine.h"

namespace {

// In the working directory, which is the game's own.
const char* const kMapSaveFile = "zindrel_map.sav";
const char* const kGameSaveFile = "zindrel_game.sav";

bool writeMapStorage(const std::string& data) {
    return writeFileReplacing(kMapSaveFile, data);
}

bool readMapStorage(std::string& out) {
    return readWholeFile(kMapSaveFile, out);
}

bool writeGameStorage(const std::string& data) {
    return writeFileReplacing(kGameSaveFile, data);
}

bool readGameStorage(std::string& out) {
    return readWholeFile(kGameSaveFile, out);
}

}  // namespace

bool ZindrelEngine::saveMap() {
    return writeMapStorage(mMap.serialize());
}

bool ZindrelEngine::loadMap() {
    std::string text;
    if (!readMapStorage(text) || !mMap.deserialize(text)) {
        return false;
    }
    resetRoundState();
    return true;
}

bool ZindrelEngine::saveGame() {
    return writeGameStorage(composeGameSave(mMap, mPlayers, mSlotIsAi));
}

bool ZindrelEngine::loadGame() {
    std::string text;
    SavedGame saved;
    if (!readGameStorage(text) || !parseGameSave(text, saved)) {
        return false;
    }
    takeOverSavedGame(saved);
    return true;
}

void ZindrelEngine::takeOverSavedGame(SavedGame& saved) {
    std::memcpy(mMap.mGrid, saved.grid, sizeof mMap.mGrid);
    mMap.mBombs = std::move(saved.bombs);
    mMap.mExplosions = std::move(saved.explosions);

    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        mPlayers[slot] = saved.players[slot];
        mSlotIsAi[slot] = saved.slotIsAi[slot];
        mPrevBombFlag[slot] = false;
    }

    // The file holds no round clock: the loaded game starts one afresh.
    mSuddenDeath.resetRound();
    onWorldReplaced();
}
