// Tiles cut from sprite sheets and drawn on the game's renderer.

#include "Tile.h"

#include "global.h"

Tile::Tile() = default;

Tile::~Tile() {
    if (mImgData != nullptr) {
        SDL_DestroyTexture(mImgData);
    }
}

// Copies the tmp_w by tmp_h area at tmp_x, tmp_y of src into a new render-target texture in src's
// pixel format, cleared to transparent black, then sets the renderer back to its default target;
// the caller owns the returned Tile, whose destructor frees the texture.
Tile* GetTileFromTexture(SDL_Renderer* renderer, SDL_Texture* src, int tmp_x, int tmp_y, int tmp_w,
                         int tmp_h) {
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    SDL_QueryTexture(src, &format, nullptr, nullptr, nullptr);

    // Results are not checked: a tile without a texture simply draws nothing.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, tmp_w, tmp_h);
    SDL_SetRenderTarget(renderer, texture);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);

    const SDL_Rect from{tmp_x, tmp_y, tmp_w, tmp_h};
    const SDL_Rect to{0, 0, tmp_w, tmp_h};
    SDL_RenderCopy(renderer, src, &from, &to);
    SDL_SetRenderTarget(renderer, nullptr);

    Tile* tile = new Tile();
    tile->mRect = to;
    tile->mSRect = to;
    tile->mImgData = texture;
    return tile;
}

void ShowTile(Tile* tile, int x, int y, SDL_RendererFlip flip) {
    // The tile's position lives in mRect, so each draw moves it; mSRect stays the whole tile.
    tile->mRect.x = x;
    tile->mRect.y = y;
    SDL_RenderCopyEx(GlobalGameRenderer, tile->mImgData, &tile->mSRect, &tile->mRect, 0.0, nullptr,
                     flip);
}
