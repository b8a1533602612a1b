#pragma once
// The sprite sheets: every frame is 32 x 32, frames side by side in rows.

#include "Image.h"

namespace assetgen {

constexpr int kFrame = 32;
constexpr int kFlameFrames = 15;
constexpr int kBombFrames = 8;
constexpr int kAntColumns = 9;
constexpr int kAntRows = 4;

// Board tiles: floor, wall, brick, two power-up cards, bomb and flame fallbacks.
Image makeTilesSheet();
Image makeFlameSheet();
Image makeBombSheet();
Image makeAntSheet();
// Square icon, size a multiple of 8; 32 is the window icon.
Image makeIcon(int size = kFrame);

// One row of frames, frame i drawn by drawFrame(i) at x = 32 * i.
template <typename DrawFrame>
Image frameStrip(int frames, DrawFrame drawFrame) {
    Image sheet(kFrame * frames, kFrame);
    for (int i = 0; i < frames; ++i) {
        sheet.draw(drawFrame(i), i * kFrame, 0);
    }
    return sheet;
}

// Single frames, also used for the board sheet's fallback tiles.
Image drawFlameFrame(int frame);
Image drawBombFrame(int frame);

}  // namespace assetgen
