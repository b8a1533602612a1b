// The engine's files: assets and scripts from the data directory, saves and
// the session token in the player's. Without useStorage everything is in
// data/ and beside the program, relative to the working directory.

#include "Text.h"
#include "ZindrelEngine.h"

void ZindrelEngine::useStorage(const Storage& storage) {
    mStorage = storage;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        mAi.setScriptCandidates(slot, storage.scriptCandidates(slot));
    }
    Text::useFontFile(storage.dataFile("zindrel.ttf"));
}
