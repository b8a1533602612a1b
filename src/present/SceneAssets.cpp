// Loading and releasing the scene's images, cutting the sheets into tiles,
// fitting the board sheet to the dark floor and colouring each ant.

#include "SceneAssets.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "HudBar.h"
#include "Scene.h"
#include "Storage.h"
#include "Text.h"
#include "Tile.h"

namespace {

// Every frame is 32 by 32 pixels; the board sheet has 7 tiles, so mTile[7] stays null. A channel
// matches a key colour within 12 either way.
constexpr int kFrame = 32;
constexpr int kBoardSheetTiles = 7;
constexpr int kKeyTolerance = 12;

// Slot 0 keeps the sheet's own colours.
const float sAntHueShiftDeg[kPlayerSlots] = {0.0f, 107.0f, 202.0f, 37.0f};

// Names in the data directory; the storage knows where that is.
const char* const kTilesPath = "tiles.png";
const char* const kExplosionPath = "explosion_32x32_tiled.png";
const char* const kBombPath = "acid_32x32_tiles.png";
const char* const kAntPath = "ant_32x32_tiled.png";

// All three channels must lie within the tolerance, inclusive: (112, 100, 100) is near (100, 100,
// 100), (113, 100, 100) is not.
bool near(int r, int g, int b, int kr, int kg, int kb) {
    return std::abs(r - kr) <= kKeyTolerance && std::abs(g - kg) <= kKeyTolerance &&
           std::abs(b - kb) <= kKeyTolerance;
}

// Rows are stepped by pitch, which may be wider than w * 4, and read as 32-bit words, so the
// surface must hold 4 bytes per pixel.
std::uint32_t* pixelRow(SDL_Surface* surf, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surf->pixels) +
                                            static_cast<size_t>(y) * surf->pitch);
}

std::uint8_t channelByte(float channel, float m) {
    return static_cast<std::uint8_t>(std::lround((channel + m) * 255.0f));
}

// One pixel's hue rotated in HSV, in single precision.
void rotateHue(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue, float hueShiftDeg) {
    const float r = red / 255.0f;
    const float g = green / 255.0f;
    const float b = blue / 255.0f;
    const float maxc = std::fmax(r, std::fmax(g, b));
    const float minc = std::fmin(r, std::fmin(g, b));
    const float delta = maxc - minc;
    const float v = maxc;
    // Black has saturation 0; greys (delta near 0) keep hue 0 and chroma near 0, so rotation
    // leaves them grey.
    const float s = maxc > 0.0f ? delta / maxc : 0.0f;
    float h = 0.0f;
    if (delta > 0.0001f) {
        if (maxc == r) {
            // fmod keeps the sign, so g below b gives a negative hue that the next lines wrap.
            h = 60.0f * std::fmod((g - b) / delta, 6.0f);
        } else if (maxc == g) {
            h = 60.0f * ((b - r) / delta + 2.0f);
        } else {
            h = 60.0f * ((r - g) / delta + 4.0f);
        }
        if (h < 0.0f) {
            h += 360.0f;
        }
    }
    // The sum is wrapped into [0, 360): hue 300 shifted by 107 gives 47.
    h = std::fmod(h + hueShiftDeg, 360.0f);
    if (h < 0.0f) {
        h += 360.0f;
    }

    // Back to RGB: pure red shifted by 107 has h 107, c 1, x 0.217 and m 0, so it becomes (55,
    // 255, 0). The initial values serve the 300 to 360 sector.
    const float c = v * s;
    const float x = c * (1.0f - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1.0f));
    const float m = v - c;
    float nr = c, ng = 0.0f, nb = x;
    if (h < 60.0f) {
        nr = c, ng = x, nb = 0.0f;
    } else if (h < 120.0f) {
        nr = x, ng = c, nb = 0.0f;
    } else if (h < 180.0f) {
        nr = 0.0f, ng = c, nb = x;
    } else if (h < 240.0f) {
        nr = 0.0f, ng = x, nb = c;
    } else if (h < 300.0f) {
        nr = x, ng = 0.0f, nb = c;
    }
    red = channelByte(nr, m);
    green = channelByte(ng, m);
    blue = channelByte(nb, m);
}

template <typename T, size_t N>
void deleteAll(std::unique_ptr<T> (&items)[N]) {
    for (std::unique_ptr<T>& item : items) {
        item.reset();
    }
}

// The pointer is nulled, so a second unload finds nothing to destroy.
void destroyTexture(SDL_Texture*& texture) {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
}

}  // namespace

bool isBorder(int r, int g, int b) {
    return near(r, g, b, 190, 190, 176);
}

bool isCardBg(int r, int g, int b) {
    return near(r, g, b, 214, 214, 200);
}

// Column 0 is floor and 3 and 4 the power-ups; the wall and brick columns keep their light pixels.
bool recolorable(int tileColumn) {
    return tileColumn == 0 || tileColumn == 3 || tileColumn == 4;
}

// A surface that cannot be locked stays unchanged. Pixels are read as 32-bit words, so
// loadBoardSheet converts to ABGR8888 first; the floor colour matches the one SceneRender fills
// floor cells with.
void recolorBoardSheet(SDL_Surface* surf) {
    if (SDL_LockSurface(surf) != 0) {
        return;
    }
    const Uint32 floor = SDL_MapRGBA(surf->format, 32, 20, 14, 255);
    for (int y = 0; y < surf->h; ++y) {
        std::uint32_t* row = pixelRow(surf, y);
        for (int x = 0; x < surf->w; ++x) {
            // The column is x / 32: x 70 lies in column 2, brick, skipped in the top row; rows
            // from 32 down are recoloured in every column.
            if (y < kFrame && !recolorable(x / kFrame)) {
                continue;
            }
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], surf->format, &r, &g, &b, &a);
            if (a == 255 && (isBorder(r, g, b) || isCardBg(r, g, b))) {
                row[x] = floor;
            }
        }
    }
    SDL_UnlockSurface(surf);
}

void hueRotateSurface(SDL_Surface* surf, float hueShiftDeg) {
    if (SDL_LockSurface(surf) != 0) {
        return;
    }
    // count covers pitch / 4 words per row, padding included, all inside the locked buffer; the
    // surface must be 32-bit, which loadAntSheet ensures.
    auto* words = static_cast<std::uint32_t*>(surf->pixels);
    const size_t count = static_cast<size_t>(surf->pitch / 4) * surf->h;
    for (size_t i = 0; i < count; ++i) {
        Uint8 r, g, b, a;
        SDL_GetRGBA(words[i], surf->format, &r, &g, &b, &a);
        if (a == 0) {
            continue;
        }
        rotateHue(r, g, b, hueShiftDeg);
        words[i] = SDL_MapRGBA(surf->format, r, g, b, a);
    }
    SDL_UnlockSurface(surf);
}

SDL_Color dominantColour(SDL_Surface* surf) {
    SDL_Color colour{160, 160, 160, 255};
    // Works on its own ABGR8888 copy, so any input format serves; a failed conversion or lock
    // returns the grey default.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ABGR8888, 0);
    if (rgba == nullptr || SDL_LockSurface(rgba) != 0) {
        SDL_FreeSurface(rgba);
        return colour;
    }
    double sum[3] = {0, 0, 0};
    long count = 0;
    for (int y = 0; y < rgba->h; ++y) {
        const std::uint32_t* row = pixelRow(rgba, y);
        for (int x = 0; x < rgba->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], rgba->format, &r, &g, &b, &a);
            if (a == 255) {
                sum[0] += r;
                sum[1] += g;
                sum[2] += b;
                ++count;
            }
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    // Scales the sums so the strongest channel becomes 255: sums in the ratio 100, 50, 25 give
    // (255, 128, 64). No opaque pixel, or only black ones, keeps the grey.
    const double strongest = std::fmax(sum[0], std::fmax(sum[1], sum[2]));
    if (count > 0 && strongest > 0) {
        colour.r = static_cast<Uint8>(std::lround(255.0 * sum[0] / strongest));
        colour.g = static_cast<Uint8>(std::lround(255.0 * sum[1] / strongest));
        colour.b = static_cast<Uint8>(std::lround(255.0 * sum[2] / strongest));
    }
    return colour;
}

float antHueShiftDeg(int slot) {
    return isPlayerSlot(slot) ? sAntHueShiftDeg[slot] : 0.0f;
}

void Scene::assetError(const char* path, const char* error) {
    SDL_Log("Kann %s nicht laden: %s", path, error);
    ++mAssetErrors;
}

// A texture from a surface, which is freed either way.
SDL_Texture* Scene::textureFrom(SDL_Surface* surf) {
    // The surface is freed even when no texture is made, and null comes back then.
    SDL_Texture* texture = SDL_CreateTextureFromSurface(mRenderer, surf);
    SDL_FreeSurface(surf);
    return texture;
}

// Swaps a loaded sheet for its copy made for tiles (columns x rows frames),
// from which the tiles are then cut without copying.
void Scene::prepareSheet(SDL_Texture*& sheet, int columns, int rows) {
    // A null sheet from a failed load is left as it is.
    if (sheet == nullptr) {
        return;
    }
    SDL_Texture* copy = CopySheetForTiles(mRenderer, sheet, kFrame * columns, kFrame * rows);
    SDL_DestroyTexture(sheet);
    sheet = copy;
}

// Cuts count frames of the top row of a sheet.
void Scene::cutRow(SDL_Texture*& sheet, std::unique_ptr<Tile>* tiles, int count) {
    prepareSheet(sheet, count, 1);
    for (int i = 0; i < count; ++i) {
        // Frame i starts at x 32 * i, so frame 3 starts at 96.
        tiles[i].reset(TileFromSheet(sheet, kFrame * i, 0, kFrame, kFrame));
    }
}

// An image file as a surface, or none after an asset error.
SDL_Surface* Scene::loadImage(const Storage& storage, const char* name) {
    const std::string path = storage.dataFile(name);
    // The failure is logged with the full path and counted.
    SDL_Surface* surf = IMG_Load(path.c_str());
    if (surf == nullptr) {
        assetError(path.c_str(), IMG_GetError());
    }
    return surf;
}

// A sprite sheet as a texture, or none after an asset error.
SDL_Texture* Scene::loadSheet(const Storage& storage, const char* name) {
    SDL_Surface* surf = loadImage(storage, name);
    return surf != nullptr ? textureFrom(surf) : nullptr;
}

void Scene::loadSheetRow(const Storage& storage, const char* name, SDL_Texture*& sheet,
                         std::unique_ptr<Tile>* frames, int count) {
    sheet = loadSheet(storage, name);
    // A failed load leaves the sheet and its frames null; renderBombs and renderExplosions then
    // use board tiles 5 and 6.
    if (sheet != nullptr) {
        cutRow(sheet, frames, count);
    }
}

void Scene::loadBoardSheet(SDL_Surface* loaded) {
    // The 32-bit copy is what recolorBoardSheet needs; the loaded surface is freed either way, and
    // a failed conversion leaves mTileSheet null with no error counted while load still returns
    // true.
    SDL_Surface* surf = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (surf == nullptr) {
        return;
    }
    recolorBoardSheet(surf);
    mTileSheet = textureFrom(surf);
    cutRow(mTileSheet, mTile, kBoardSheetTiles);
}

// Each slot loads the sheet afresh and turns it to its own colour.
void Scene::loadAntSheet(const Storage& storage, int slot) {
    // The file is read again for each slot, so every rotation starts from the sheet's own colours.
    SDL_Surface* surf = loadImage(storage, kAntPath);
    if (surf == nullptr) {
        return;
    }
    const float shift = antHueShiftDeg(slot);
    // Slot 0 skips conversion and keeps the loaded format; dominantColour converts its own copy.
    if (shift != 0.0f) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(surf);
        if (rgba == nullptr) {
            return;
        }
        hueRotateSurface(rgba, shift);
        surf = rgba;
    }
    // Taken after rotation, so the chip matches the recoloured ant.
    mAntColour[slot] = dominantColour(surf);
    SDL_Texture*& sheet = mAntSheet[slot];
    sheet = textureFrom(surf);
    prepareSheet(sheet, kAntColumns, kAntRows);
    for (int id = 0; id < kAntFrames; ++id) {
        // id maps to column id % 9 and row id / 9: id 20 is column 2, row 2, at (64, 64).
        mAntFrame[slot][id].reset(TileFromSheet(sheet, kFrame * (id % kAntColumns),
                                                kFrame * (id / kAntColumns), kFrame, kFrame));
    }
}

bool Scene::load(const Storage& storage, int antSlots) {
    // Without a renderer nothing is loaded, no head-up line is made and no error is counted.
    if (mRenderer == nullptr) {
        return false;
    }
    SDL_Surface* loaded = loadImage(storage, kTilesPath);
    if (loaded == nullptr) {
        // Nothing else is loaded without the board sheet, but the head-up
        // line still is, so that the scene can tell what happened.
        createHud();
        return false;
    }
    loadBoardSheet(loaded);
    loadSheetRow(storage, kExplosionPath, mExplosionSheet, mExplosionFrame, kExplosionFrames);
    loadSheetRow(storage, kBombPath, mBombSheet, mBombFrame, kBombFrames);
    // antSlots is clamped: 6 loads 4 sheets, -1 loads none; mAntsLeftFrom marks where
    // loadOtherAnts resumes.
    const int now = std::clamp(antSlots, 0, kPlayerSlots);
    for (int slot = 0; slot < now; ++slot) {
        loadAntSheet(storage, slot);
    }
    mAntsLeftFrom = now;
    // Made after the sheets, so the chips take the colours of those loaded now.
    createHud();
    return true;
}

bool Scene::loadOtherAnts(const Storage& storage) {
    // After every sheet has loaded, or after unload, nothing is left and false comes back.
    if (mAntsLeftFrom >= kPlayerSlots) {
        return false;
    }
    for (int slot = mAntsLeftFrom; slot < kPlayerSlots; ++slot) {
        loadAntSheet(storage, slot);
        // createHud ran before these sheets existed, so each chip is coloured here.
        colourChip(slot);
    }
    mAntsLeftFrom = kPlayerSlots;
    return true;
}

void Scene::unload() {
    // Tiles go before the sheets they were cut from.
    deleteAll(mTile);
    deleteAll(mExplosionFrame);
    deleteAll(mBombFrame);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        deleteAll(mAntFrame[slot]);
        destroyTexture(mAntSheet[slot]);
    }
    destroyTexture(mTileSheet);
    destroyTexture(mExplosionSheet);
    destroyTexture(mBombSheet);
    // The kept board goes too, so the next draw makes and fills it anew; mAntColour stays, but
    // colourChip ignores slots without a sheet.
    destroyTexture(mBoardLayer);
    mBoardLayerValid = false;
    mBoardRepaint.forget();
    mHudText.reset();
    mNoticeText[0].reset();
    mNoticeText[1].reset();
    mHudBar.reset();
    // Reset so that loadOtherAnts does nothing until load runs again.
    mAntsLeftFrom = kPlayerSlots;
}
