// Saved boards and games: F2 and F9 keep and restore the board alone, F4 and
// F10 the whole running game. A load changes nothing unless the whole file
// reads; a loaded game then continues where it stood, with its animation and
// sound bookkeeping in line so that nothing in the file counts as new.

#include <string>

#include "GameSave.h"
#include "WholeFile.h"
#include "ZindrelEngine.h"

namespace {

// In the player's directory, which the engine's storage knows.
const char* const kMapSaveFile = "zindrel_map.sav";
const char* const kGameSaveFile = "zindrel_game.sav";

}  // namespace

bool ZindrelEngine::saveMap() {
    return writeFileReplacing(mStorage.writablePlayerFile(kMapSaveFile), mWorld.mMap.serialize());
}

bool ZindrelEngine::loadMap() {
    std::string text;
    if (!readWholeFile(mStorage.playerFile(kMapSaveFile), text) || !mWorld.mMap.deserialize(text)) {
        return false;
    }
    resetRoundState();
    recordRound(RoundStart::kBoard, 0, text);
    return true;
}

bool ZindrelEngine::saveGame() {
    return writeFileReplacing(mStorage.writablePlayerFile(kGameSaveFile), composeGameSave(mWorld));
}

bool ZindrelEngine::loadGame() {
    std::string text;
    SavedGame saved;
    if (!readWholeFile(mStorage.playerFile(kGameSaveFile), text) || !parseGameSave(text, saved)) {
        return false;
    }
    takeOverSavedGame(saved);
    recordRound(RoundStart::kGame, 0, text);
    return true;
}

void ZindrelEngine::takeOverSavedGame(SavedGame& saved) {
    putInPlace(saved, mWorld);
    onWorldReplaced();
}
