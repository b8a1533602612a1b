#pragma once
// Which parts of the kept board a frame copies to the screen. SDL's software
// renderer draws straight into the window's surface, which keeps its pixels
// from one frame to the next; there only the places drawn over last frame and
// the cells that changed need the board again, instead of all 675,840 pixels.
// Wherever the output may not hold last frame's picture, the whole board is
// copied.

#include <SDL.h>

#include <vector>

class BoardRepaint {
public:
    // keepsPixels: the output shows what was drawn last frame, one scene
    // pixel per output pixel.
    void beginFrame(bool keepsPixels);
    // Whether this frame may copy only the places from placesToRestore().
    bool partial() const { return mPartial; }
    // Drawn over the board last frame.
    const std::vector<SDL_Rect>& placesToRestore() const { return mLast; }
    // Drawn over the board this frame.
    void covered(const SDL_Rect& place) { mNow.push_back(place); }
    void endFrame();
    // The output's pixels are no longer known (window changed, fallback
    // drawing): the next frame copies the whole board.
    void forget() { mKnown = false; }

private:
    std::vector<SDL_Rect> mLast;
    std::vector<SDL_Rect> mNow;
    bool mKnown = false;
    bool mKeeps = false;
    bool mPartial = false;
};
