// Text lines. The font is opened for every update and closed again, so no
// font handle outlives a call.

#include "Text.h"

#include <SDL_ttf.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "global.h"
#include "morvax/mxDebug.h"

namespace {

const char* const kFontPath = "data/zindrel.ttf";

std::uint8_t byteOf(int value) {
    return static_cast<std::uint8_t>(value);
}

}  // namespace

// Colours arrive as ints and are cut to their low byte, so 256 becomes 0 and -1 becomes 255; the
// background comes first in the arguments but is stored after the foreground.
Text::Text(int x, int y, int w, int h, int font_size, int bcr, int bcg, int bcb, int bca, int fcr,
           int fcg, int fcb, int fca)
    : mColorRed(byteOf(fcr)),
      mColorGreen(byteOf(fcg)),
      mColorBlue(byteOf(fcb)),
      mColorAlpha(byteOf(fca)),
      mBackgroundColorRed(byteOf(bcr)),
      mBackgroundColorGreen(byteOf(bcg)),
      mBackgroundColorBlue(byteOf(bcb)),
      mBackgroundColorAlpha(byteOf(bca)),
      mFontSize(font_size),
      mX(x),
      mY(y),
      mW(w),
      mH(h) {}

Text::~Text() {
    releaseImage();
}

void Text::releaseImage() {
    if (mImage != nullptr) {
        SDL_DestroyTexture(mImage);
        mImage = nullptr;
    }
}

// A null format drops both the texture and the text; otherwise vsnprintf measures on a copy of the
// arguments, since a va_list can be read only once, then writes into a buffer one longer for the
// terminator, e.g. "%d" with 42 gives length 2 and a buffer of 3.
void Text::updateText(const char* string, ...) {
    if (string == nullptr) {
        releaseImage();
        mText.clear();
        return;
    }

    va_list args;
    va_start(args, string);
    va_list measureArgs;
    va_copy(measureArgs, args);
    const int length = std::vsnprintf(nullptr, 0, string, measureArgs);
    va_end(measureArgs);
    // A format error leaves the old text and texture as they were.
    if (length < 0) {
        va_end(args);
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), string, args);
    va_end(args);
    mText.assign(buffer.data(), static_cast<size_t>(length));

    renderLine();
}

void Text::renderLine() {
    TTF_Font* font = TTF_OpenFont(kFontPath, mFontSize);
    if (font == nullptr) {
        mxLog(MX_LOG_ERROR, "Can't open font: %s", TTF_GetError());
        return;
    }
    TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    const SDL_Color color{mColorRed, mColorGreen, mColorBlue, mColorAlpha};
    SDL_Surface* surface = TTF_RenderText_Blended(font, mText.c_str(), color);
    // The font is closed before the surface check, so it is closed on both paths; a failed render
    // keeps the previous texture.
    TTF_CloseFont(font);
    if (surface == nullptr) {
        return;
    }

    // The old texture goes only once a new surface exists, and the destination takes the surface's
    // size, not mW and mH.
    releaseImage();
    mImage = SDL_CreateTextureFromSurface(GlobalGameRenderer, surface);
    mDest = SDL_Rect{mX, mY, surface->w, surface->h};
    SDL_FreeSurface(surface);
}

void Text::draw() {
    if (mImage != nullptr) {
        SDL_RenderCopy(GlobalGameRenderer, mImage, nullptr, &mDest);
    }
}
