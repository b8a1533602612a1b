// Tiles cut from sprite sheets and drawn on a renderer.

#include "Tile.h"

#include <algorithm>

Tile::Tile() = default;

Tile::~Tile() {
    if (mImgData != nullptr && mOwnsImage) {
        SDL_DestroyTexture(mImgData);
    }
}

namespace {

// A transparent target texture of w x h with the rectangle from of src
// blended into its top-left corner.
SDL_Texture* copyRegion(SDL_Renderer* renderer, SDL_Texture* src, const SDL_Rect& from, int w,
                        int h) {
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    SDL_QueryTexture(src, &format, nullptr, nullptr, nullptr);

    // Results are not checked: a tile without a texture simply draws nothing.
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
    SDL_SetRenderTarget(renderer, texture);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);

    const SDL_Rect to{0, 0, from.w, from.h};
    SDL_RenderCopy(renderer, src, &from, &to);
    SDL_SetRenderTarget(renderer, nullptr);
    return texture;
}

}  // namespace

Tile* GetTileFromTexture(SDL_Renderer* renderer, SDL_Texture* src, int tmp_x, int tmp_y, int tmp_w,
                         int tmp_h) {
    const SDL_Rect from{tmp_x, tmp_y, tmp_w, tmp_h};
    Tile* tile = new Tile();
    tile->mRect = SDL_Rect{0, 0, tmp_w, tmp_h};
    tile->mSRect = tile->mRect;
    tile->mImgData = copyRegion(renderer, src, from, tmp_w, tmp_h);
    return tile;
}

SDL_Texture* CopySheetForTiles(SDL_Renderer* renderer, SDL_Texture* src, int sheetW, int sheetH) {
    int srcW = 0;
    int srcH = 0;
    SDL_QueryTexture(src, nullptr, nullptr, &srcW, &srcH);
    // Only what lies inside both, so that nothing is stretched.
    const SDL_Rect from{0, 0, std::min(srcW, sheetW), std::min(srcH, sheetH)};
    return copyRegion(renderer, src, from, sheetW, sheetH);
}

Tile* TileFromSheet(SDL_Texture* sheet, int x, int y, int w, int h) {
    Tile* tile = new Tile();
    tile->mRect = SDL_Rect{0, 0, w, h};
    tile->mSRect = SDL_Rect{x, y, w, h};
    tile->mImgData = sheet;
    tile->mOwnsImage = false;
    return tile;
}

void ShowTile(SDL_Renderer* renderer, Tile* tile, int x, int y, SDL_RendererFlip flip) {
    tile->mRect.x = x;
    tile->mRect.y = y;
    SDL_RenderCopyEx(renderer, tile->mImgData, &tile->mSRect, &tile->mRect, 0.0, nullptr, flip);
}
