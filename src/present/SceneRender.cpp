// Drawing of one frame: background, head-up bar, board, bombs, flames, ants
// and the head-up line, each layer over the previous ones.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BoardWatch.h"
#include "HudBar.h"
#include "Scene.h"
#include "Text.h"
#include "Tile.h"
#include "World.h"

namespace {

constexpr int kHudBarHeight = 32;
constexpr int kActionRow = 3;
constexpr int kSidewaysRow = 2;

void setColour(SDL_Renderer* renderer, const SDL_Color& c) {
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
}

const SDL_Color kBackground{20, 20, 24, 255};
const SDL_Color kHudBar{30, 30, 36, 255};
const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kFloor{32, 20, 14, 255};

int screenX(int cellX) {
    return cellX * kCellSize;
}

int screenY(int cellY) {
    return (cellY + 1) * kCellSize;
}

// Bombs and flames off the board come only from a loaded game. Those beside
// it are drawn where they lie (a row above the board shows on the head-up
// bar); those further out could not be seen and their pixel position would
// not fit in an int.
bool nearBoard(int cellX, int cellY) {
    return cellX >= -1 && cellX <= kBoardWidth && cellY >= -2 && cellY <= kBoardHeight;
}

// Likewise for ants, in pixels.
bool nearBoardPx(float x, float y) {
    constexpr float kMarginPx = 2.0f * kCellSize;
    return x > -kMarginPx && x < kBoardWidth * kCellSize + kMarginPx && y > -kMarginPx &&
           y < kBoardHeight * kCellSize + kMarginPx;
}

// The format of the renderer's output where the renderer takes it, so that
// the board is copied there without converting every pixel. A renderer on a
// surface does not tell its format; the renderer's first one serves then.
Uint32 outputFormat(SDL_Renderer* renderer) {
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    return window != nullptr ? SDL_GetWindowPixelFormat(window)
                             : static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN);
}

Uint32 boardLayerFormat(SDL_Renderer* renderer) {
    const Uint32 wanted = outputFormat(renderer);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return SDL_PIXELFORMAT_ABGR8888;
    }
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
        if (info.texture_formats[i] == wanted) {
            return wanted;
        }
    }
    return info.num_texture_formats > 0 ? info.texture_formats[0]
                                        : static_cast<Uint32>(SDL_PIXELFORMAT_ABGR8888);
}

// No bars beside the scene: its viewport starts in the corner and, scaled,
// reaches the far edges of the output.
bool sceneFillsOutput(SDL_Renderer* renderer) {
    int outW = 0;
    int outH = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    SDL_Rect viewport{0, 0, 0, 0};
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    SDL_RenderGetViewport(renderer, &viewport);
    return viewport.x == 0 && viewport.y == 0 && std::lround(viewport.w * scaleX) >= outW &&
           std::lround(viewport.h * scaleY) >= outH;
}

// The software renderer draws into the window's own surface, which keeps its
// pixels between frames as long as nothing scales it or replaces it.
bool outputKeepsPixels(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::string(info.name) != "software" || SDL_GetRenderTarget(renderer) != nullptr) {
        return false;
    }
    int outW = 0;
    int outH = 0;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    return outW == Scene::kWidth && outH == Scene::kHeight && scaleX == 1.0f && scaleY == 1.0f &&
           sceneFillsOutput(renderer);
}

}  // namespace

int Scene::explosionFrameIndex(int ageMs) {
    // Limited before multiplying, so a huge age cannot overflow.
    const int age = std::clamp(ageMs, 0, Map::kBurnMs);
    return std::min(age * kExplosionFrames / Map::kBurnMs, kExplosionFrames - 1);
}

void Scene::draw(const World& world, const BoardWatch& watch, const HudView& hud) {
    SDL_Renderer* renderer = mRenderer;
    if (renderer == nullptr) {
        return;
    }
    mBoardRepaint.beginFrame(outputKeepsPixels(renderer));
    // The head-up bar and the kept board cover the whole scene, so a full
    // clear is needed only for bars beside it or a board drawn cell by cell.
    if (mBoardLayer == nullptr || !sceneFillsOutput(renderer)) {
        setColour(renderer, kBackground);
        SDL_RenderClear(renderer);
    }
    setColour(renderer, kHudBar);
    const SDL_Rect bar{0, 0, kWidth, kHudBarHeight};
    SDL_RenderFillRect(renderer, &bar);

    renderBoard(world);
    renderBombs(world);
    renderExplosions(world, watch);
    renderAnts(world);
    markAnts(world, hud.markAnt);
    drawHud(hud.line, drawHudBar(hud.status));
    drawNotice(hud.notice);
    mBoardRepaint.endFrame();
}

void Scene::forgetBoardLayer() {
    mBoardLayerValid = false;
    mBoardRepaint.forget();
}

// The board changes only when a cell does (a brick burns, a power-up is
// taken), while drawing its 660 tiles one by one costs a software renderer
// far more than copying one texture. So the board is kept in a texture in
// which only changed cells are redrawn; the pixels are the same.
void Scene::renderBoard(const World& world) {
    SDL_Renderer* renderer = mRenderer;
    if (mBoardLayer == nullptr) {
        mBoardLayer =
            SDL_CreateTexture(renderer, boardLayerFormat(renderer), SDL_TEXTUREACCESS_TARGET,
                              kBoardWidth * kCellSize, kBoardHeight * kCellSize);
        mBoardLayerValid = false;
    }
    if (mBoardLayer == nullptr) {
        // Nowhere to keep it: draw the whole board straight away.
        mBoardRepaint.forget();
        drawBoardCells(world, changedBoardCells(world), kHudBarHeight, false);
        return;
    }
    // Most frames change no cell, and a switch of render target is not free.
    const std::vector<BoardCell> changed = changedBoardCells(world);
    if (!changed.empty()) {
        SDL_Texture* output = SDL_GetRenderTarget(renderer);
        if (SDL_SetRenderTarget(renderer, mBoardLayer) != 0) {
            mBoardLayerValid = false;
            mBoardRepaint.forget();
            drawBoardCells(world, changedBoardCells(world), kHudBarHeight, false);
            return;
        }
        drawBoardCells(world, changed, 0, true);
        SDL_SetRenderTarget(renderer, output);
        mBoardLayerValid = true;
    }
    copyBoardLayer(changed);
}

// The whole kept board, or, where the output still shows last frame, only
// what was drawn over it then and the cells that changed since.
void Scene::copyBoardLayer(const std::vector<BoardCell>& changed) {
    SDL_Renderer* renderer = mRenderer;
    SDL_SetTextureBlendMode(mBoardLayer, SDL_BLENDMODE_NONE);
    const SDL_Rect board{0, kHudBarHeight, kBoardWidth * kCellSize, kBoardHeight * kCellSize};
    if (!mBoardRepaint.partial()) {
        SDL_RenderCopy(renderer, mBoardLayer, nullptr, &board);
        return;
    }
    auto restore = [&](const SDL_Rect& place) {
        SDL_Rect onBoard;
        if (SDL_IntersectRect(&place, &board, &onBoard) == SDL_TRUE) {
            const SDL_Rect from{onBoard.x, onBoard.y - kHudBarHeight, onBoard.w, onBoard.h};
            SDL_RenderCopy(renderer, mBoardLayer, &from, &onBoard);
        }
    };
    for (const SDL_Rect& place : mBoardRepaint.placesToRestore()) {
        restore(place);
    }
    for (const BoardCell& cell : changed) {
        restore(
            SDL_Rect{cell.x * kCellSize, kHudBarHeight + cell.y * kCellSize, kCellSize, kCellSize});
    }
}

// A sprite over the board; its place gets the board back next frame.
void Scene::showOverBoard(Tile* tile, int x, int y, SDL_RendererFlip flip) {
    if (tile != nullptr) {
        ShowTile(mRenderer, tile, x, y, flip);
        mBoardRepaint.covered(tile->mRect);
    }
}

// Cells whose code differs from the kept board; every cell when it is not valid.
std::vector<BoardCell> Scene::changedBoardCells(const World& world) {
    std::vector<BoardCell> changed;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const int code = world.mMap.getTile(x, y);
            if (!mBoardLayerValid || mBoardLayerGrid[y][x] != code) {
                changed.push_back(BoardCell{x, y});
                mBoardLayerGrid[y][x] = code;
            }
        }
    }
    return changed;
}

// Draws the given cells, offsetY pixels down. Cells do not overlap, so they
// are drawn kind by kind, which keeps the renderer on one texture at a time.
void Scene::drawBoardCells(const World& world, const std::vector<BoardCell>& cells, int offsetY,
                           bool clearFirst) {
    SDL_Renderer* renderer = mRenderer;
    std::vector<SDL_Rect> rects;
    auto rectOf = [offsetY](const BoardCell& c) {
        return SDL_Rect{c.x * kCellSize, c.y * kCellSize + offsetY, kCellSize, kCellSize};
    };
    if (clearFirst) {
        for (const BoardCell& c : cells) {
            rects.push_back(rectOf(c));
        }
        setColour(renderer, kBackground);
        SDL_RenderFillRects(renderer, rects.data(), static_cast<int>(rects.size()));
        rects.clear();
    }
    for (const BoardCell& c : cells) {
        const int code = world.mMap.getTile(c.x, c.y);
        if (code != WALL && code != BRICK) {
            rects.push_back(rectOf(c));
        }
    }
    setColour(renderer, kFloor);
    SDL_RenderFillRects(renderer, rects.data(), static_cast<int>(rects.size()));

    const int tiledCodes[] = {WALL, BRICK, POWERUP_BOMB, POWERUP_RANGE};
    for (int code : tiledCodes) {
        Tile* tile = mTile[code].get();  // the sheet's tiles 1 to 4 follow the cell codes
        if (tile == nullptr) {
            continue;
        }
        for (const BoardCell& c : cells) {
            if (world.mMap.getTile(c.x, c.y) == code) {
                const SDL_Rect r = rectOf(c);
                ShowTile(renderer, tile, r.x, r.y, SDL_FLIP_NONE);
            }
        }
    }
}

void Scene::renderBombs(const World& world) {
    const bool frameOk = mBombAnimFrame >= 0 && mBombAnimFrame < kBombFrames;
    Tile* tile = frameOk ? mBombFrame[mBombAnimFrame].get() : nullptr;
    if (tile == nullptr) {
        tile = mTile[5].get();
    }
    for (const Bomb& bomb : world.mMap.mBombs) {
        if (nearBoard(bomb.mX, bomb.mY)) {
            showOverBoard(tile, screenX(bomb.mX), screenY(bomb.mY));
        }
    }
}

void Scene::renderExplosions(const World& world, const BoardWatch& watch) {
    // Flames of different cells never overlap and a cell listed twice shows
    // the same frame twice, so drawing them frame by frame looks the same and
    // switches textures at most 15 times.
    std::vector<const ExplosionCell*> byFrame[kExplosionFrames];
    for (const ExplosionCell& cell : world.mMap.mExplosions) {
        if (!nearBoard(cell.mX, cell.mY)) {
            continue;
        }
        byFrame[explosionFrameIndex(watch.flameAgeMs(cell.mX, cell.mY))].push_back(&cell);
    }
    for (int frame = 0; frame < kExplosionFrames; ++frame) {
        Tile* tile =
            mExplosionFrame[frame] != nullptr ? mExplosionFrame[frame].get() : mTile[6].get();
        for (const ExplosionCell* cell : byFrame[frame]) {
            showOverBoard(tile, screenX(cell->mX), screenY(cell->mY));
        }
    }
}

void Scene::renderAnts(const World& world) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& p = world.mPlayers[slot];
        if (!p.mActive || !p.mAlive || !nearBoardPx(p.mX, p.mY)) {
            continue;
        }
        const AntAnim& ant = mAnts[slot];
        const int row = ant.actionPlaying ? kActionRow : ant.row;
        const int frame = ant.frame;
        if (row < 0 || row >= kAntRows || frame < 0 || frame >= kAntColumns) {
            continue;
        }
        const bool mirrored = row >= kSidewaysRow && ant.facingLeft;
        showOverBoard(mAntFrame[slot][row * kAntColumns + frame].get(),
                      static_cast<int>(std::lround(p.mX)),
                      static_cast<int>(std::lround(p.mY)) + kHudBarHeight,
                      mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }
}

void Scene::drawHud(const std::string& line, int rightEdge) {
    if (mHudText == nullptr) {
        return;
    }
    mHudText->updateText("%s", line.c_str());
    // A long line (a match's result, a replay's clock) is cut rather than
    // written over the status.
    const SDL_Rect room{0, 0, std::max(rightEdge, 0), kHudBarHeight};
    SDL_RenderSetClipRect(mRenderer, &room);
    mHudText->draw();
    SDL_RenderSetClipRect(mRenderer, nullptr);
}

// A frame round the ant and a pointer above it, in the chip's colour with
// white, so that its player finds it among the others.
void Scene::markAnts(const World& world, const bool* marked) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& p = world.mPlayers[slot];
        if (!marked[slot] || !p.isPlaying()) {
            continue;
        }
        const int x = static_cast<int>(std::lround(p.mX));
        const int y = static_cast<int>(std::lround(p.mY)) + kHudBarHeight;
        const SDL_Color colour = mHudBar != nullptr ? mHudBar->chipColour(slot) : kWhite;
        for (int ring = 0; ring < 2; ++ring) {
            setColour(mRenderer, ring == 0 ? kWhite : colour);
            const SDL_Rect frame{x - 2 - ring, y - 2 - ring, kCellSize + 4 + 2 * ring,
                                 kCellSize + 4 + 2 * ring};
            SDL_RenderDrawRect(mRenderer, &frame);
        }
        // A small downward pointer over the ant's head.
        setColour(mRenderer, kWhite);
        for (int row = 0; row < 6; ++row) {
            const int top = y - 12 + row;
            SDL_RenderDrawLine(mRenderer, x + kCellSize / 2 - (5 - row), top,
                               x + kCellSize / 2 + (5 - row), top);
        }
        mBoardRepaint.covered(SDL_Rect{x - 3, y - 12, kCellSize + 6, kCellSize + 15});
    }
}

void Scene::drawNotice(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return;
    }
    constexpr int kLineHeight = 36;
    constexpr int kBoxWidth = 640;
    const int count = static_cast<int>(std::min<std::size_t>(lines.size(), 2));
    const int boxHeight = count * kLineHeight + 24;
    const SDL_Rect box{(kWidth - kBoxWidth) / 2, kHudBarHeight + 200, kBoxWidth, boxHeight};
    setColour(mRenderer, SDL_Color{20, 20, 28, 235});
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
    SDL_RenderFillRect(mRenderer, &box);
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Text>& text = mNoticeText[i];
        if (text == nullptr) {
            text = std::make_unique<Text>(mRenderer, 0, 0, kBoxWidth, kLineHeight, i == 0 ? 22 : 18,
                                          0, 0, 0, 0, 255, 255, 255, 255);
        }
        text->updateText("%s", lines[static_cast<std::size_t>(i)].c_str());
        // Centred in the box, whatever the line's width.
        text->mDest.x = box.x + (box.w - text->mDest.w) / 2;
        text->mDest.y = box.y + 12 + i * kLineHeight + (kLineHeight - text->mDest.h) / 2;
        text->draw();
    }
    mBoardRepaint.covered(box);
}

int Scene::drawHudBar(const HudStatus& status) {
    return mHudBar != nullptr ? mHudBar->draw(status) : kWidth;
}
