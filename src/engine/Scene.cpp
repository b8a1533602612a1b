// The scene's life cycle and what it lets others read.

#include "Scene.h"

#include "HudBar.h"
#include "Text.h"
#include "Tile.h"

Scene::Scene(SDL_Renderer* renderer) : mRenderer(renderer) {}

Scene::~Scene() {
    unload();
}

// Textures made by one SDL renderer cannot be drawn by another, so a different renderer unloads
// first; the same renderer keeps what is loaded.
void Scene::attach(SDL_Renderer* renderer) {
    if (renderer != mRenderer) {
        unload();
        mRenderer = renderer;
    }
}

// Out-of-range slots or indices give nullptr here and in the frame accessors below, instead of
// reading past the arrays.
SDL_Texture* Scene::antSheet(int slot) const {
    return isPlayerSlot(slot) ? mAntSheet[slot] : nullptr;
}

Tile* Scene::tile(int index) const {
    return index >= 0 && index < kBoardTiles ? mTile[index].get() : nullptr;
}

Tile* Scene::explosionFrame(int frame) const {
    return frame >= 0 && frame < kExplosionFrames ? mExplosionFrame[frame].get() : nullptr;
}

Tile* Scene::bombFrame(int frame) const {
    return frame >= 0 && frame < kBombFrames ? mBombFrame[frame].get() : nullptr;
}

Tile* Scene::antFrame(int slot, int id) const {
    return isPlayerSlot(slot) && id >= 0 && id < kAntFrames ? mAntFrame[slot][id].get() : nullptr;
}

// The previous bar, possibly null, goes back to the caller, who then owns it.
std::unique_ptr<HudBar> Scene::swapHudBar(std::unique_ptr<HudBar> bar) {
    mHudBar.swap(bar);
    return bar;
}
