// Saved boards and games: F2 and F9 keep and restore the board alone, F4 and
// F10 the whole running game. A load changes nothing unless the whole file
// reads; a loaded game then continues where it stood, with its animation and
// sound bookkeeping in line so that nothing in the file counts as new.

#include <string>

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
    return writeMapStorage(mWorld.mMap.serialize());
}

bool ZindrelEngine::loadMap() {
    std::string text;
    if (!readMapStorage(text) || !mWorld.mMap.deserialize(text)) {
        return false;
    }
    resetRoundState();
    recordRound(RoundStart::kBoard, 0, text);
    return true;
}

bool ZindrelEngine::saveGame() {
    return writeGameStorage(composeGameSave(mWorld));
}

bool ZindrelEngine::loadGame() {
    std::string text;
    SavedGame saved;
    if (!readGameStorage(text) || !parseGameSave(text, saved)) {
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
