/*
 * A frame is partial only when the last frame's pixels were kept; endFrame hands this frame's
 * places on to the next frame.
 */
#include "BoardRepaint.h"

void BoardRepaint::beginFrame(bool keepsPixels) {
    mKeeps = keepsPixels;
    mPartial = mKnown && keepsPixels;
    mNow.clear();
}

void BoardRepaint::endFrame() {
    mLast.swap(mNow);
    mNow.clear();
    mKnown = mKeeps;
}
