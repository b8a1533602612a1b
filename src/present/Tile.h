#pragma once
// One rectangular image in its own texture, drawn at a position.

#include <SDL.h>

class Tile {
public:
    Tile();
    ~Tile();

    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    int mAngle = 0;                          // kept with the tile; drawing does not rotate
    SDL_Rect mRect{0, 0, 0, 0};              // where and how big the tile is drawn
    SDL_Rect mSRect{0, 0, 0, 0};             // the part of the texture that is drawn
    SDL_Point mCenter{0, 0};                 // kept with the tile; drawing does not use it
    SDL_RendererFlip mFlip = SDL_FLIP_NONE;  // drawing takes the flip as an argument
    SDL_Texture* mImgData = nullptr;         // owned unless cut from a shared sheet
    bool mOwnsImage = true;
};

// A new tile (owned by the caller) holding a copy of the rectangle
// (tmp_x, tmp_y, tmp_w, tmp_h) of src. Leaves the renderer drawing to the window.
Tile* GetTileFromTexture(SDL_Renderer* renderer, SDL_Texture* src, int tmp_x, int tmp_y, int tmp_w,
                         int tmp_h);

// A copy of src, sheetW x sheetH pixels, made exactly as GetTileFromTexture
// copies a tile, so that tiles cut from it with TileFromSheet draw the same
// pixels as tiles of their own while a frame stays on one texture per sheet.
// Parts beyond src stay transparent. Owned by the caller.
SDL_Texture* CopySheetForTiles(SDL_Renderer* renderer, SDL_Texture* src, int sheetW, int sheetH);

// A new tile (owned by the caller) that draws the rectangle (x, y, w, h) of
// sheet, which must outlive it.
Tile* TileFromSheet(SDL_Texture* sheet, int x, int y, int w, int h);

// Draws the tile unscaled with its top-left corner at (x, y) on renderer,
// which must be the one its texture was made with.
void ShowTile(SDL_Renderer* renderer, Tile* tile, int x, int y, SDL_RendererFlip flip);
