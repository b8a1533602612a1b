// A saved game from arbitrary bytes, then what the game does with it: the
// engine takes it over (masks, flame ages, tick loops, animation state), runs
// simulation steps with the computer players and the frame's animation and
// sound bookkeeping, composes the head-up line and draws (without a renderer
// the draw calls fail inside SDL, but every position is still worked out).
// A refused text must leave the target alone; an accepted one must write
// back into a text that reads to the same game.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzTimeLimit.h"
#include "GameSave.h"
#include "HudLine.h"
#include "ZindrelEngine.h"

namespace {

void checkRefusalTouchesNothing(const std::string& text) {
    SavedGame target;
    target.grid[3][4] = 9;
    target.bombs.emplace_back(1, 2, 3, 4, 5);
    target.players[1].mLives = 77;
    if (parseGameSave(text, target)) {
        return;
    }
    if (target.grid[3][4] != 9 || target.bombs.size() != 1 || !target.explosions.empty() ||
        target.players[1].mLives != 77) {
        std::abort();
    }
}

std::string textOf(const SavedGame& game) {
    Map map;
    std::memcpy(map.mGrid, game.grid, sizeof map.mGrid);
    map.mBombs = game.bombs;
    map.mExplosions = game.explosions;
    return composeGameSave(map, game.players, game.slotIsAi);
}

void checkWritesBack(const SavedGame& game) {
    const std::string written = textOf(game);
    SavedGame reread;
    if (!parseGameSave(written, reread) || textOf(reread) != written) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTimeLimit timeLimit;
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkRefusalTouchesNothing(text);
    SavedGame saved;
    if (!parseGameSave(text, saved)) {
        return 0;
    }
    checkWritesBack(saved);

    ZindrelEngine engine;
    engine.session().setAiFillEmptySlots(size % 2 == 0);
    engine.takeOverSavedGame(saved);
    for (int dtMs : {16, 100, 1}) {
        engine.simulateStep(dtMs);
        engine.drawScene();
        (void)composeHudLine(NET_MODE_LOCAL, engine.world().mPlayers, false, 0);
    }
    (void)composeHudLine(NET_MODE_CLIENT, engine.world().mPlayers, true,
                         engine.session().reconnectRetryMs());
    if (composeGameSave(engine.world().mMap, engine.world().mPlayers, engine.world().mSlotIsAi)
            .empty()) {
        std::abort();
    }
    return 0;
}
