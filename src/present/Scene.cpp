// The scene's life cycle and what it lets others read.

#include "Scene.h"

#include "HudBar.h"
#include "Text.h"
#include "Tile.h"

Scene::Scene(SDL_Renderer* renderer) : mRenderer(renderer) {}

// Releases through unload everything loaded for the renderer, so the scene owns its textures,
// tiles and texts.
Scene::~Scene() {
    unload();
}

// The same renderer keeps what is loaded; another one drops it all, and nothing is loaded for the
// new one until load runs again.
void Scene::attach(SDL_Renderer* renderer) {
    if (renderer != mRenderer) {
        unload();
        mRenderer = renderer;
    }
}

void Scene::createHud() {
    mHudText =
        std::make_unique<Text>(mRenderer, 4, 4, 952, 28, 16, 0, 0, 0, 190, 255, 255, 255, 255);
    // The chips take each ant's colour; grey where its sheet is missing.
    mHudBar = std::make_unique<HudBar>(mRenderer);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        colourChip(slot);
    }
}

// Nothing changes without a bar (none yet, or swapped out) or without the slot's sheet, so
// loadOtherAnts calls this again for sheets that arrive late.
void Scene::colourChip(int slot) {
    if (mHudBar != nullptr && mAntSheet[slot] != nullptr) {
        mHudBar->setChipColour(slot, mAntColour[slot]);
    }
}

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

// Frames are indexed row * kAntColumns + frame, so row 3, frame 2 is id 29; out-of-range input
// gives null.
Tile* Scene::antFrame(int slot, int id) const {
    return isPlayerSlot(slot) && id >= 0 && id < kAntFrames ? mAntFrame[slot][id].get() : nullptr;
}

// The old bar is handed back; with null in place drawHudBar leaves the whole width to the line.
std::unique_ptr<HudBar> Scene::swapHudBar(std::unique_ptr<HudBar> bar) {
    mHudBar.swap(bar);
    return bar;
}
