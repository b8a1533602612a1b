// Text lines. The font is opened for every rendering and closed again, so no
// font handle outlives a call; an unchanged line is not rendered again.

#include "Text.h"

#include <SDL_ttf.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "morvax/mxDebug.h"

namespace {

std::string& fontFile() {
    static std::string file = "data/zindrel.ttf";
    return file;
}
// Far beyond any real font; keeps a broken file from taking the memory.
constexpr Sint64 kMaxFontBytes = 64 * 1024 * 1024;

std::uint8_t byteOf(int value) {
    return static_cast<std::uint8_t>(value);
}

}  // namespace

Text::Text(SDL_Renderer* renderer, int x, int y, int w, int h, int font_size, int bcr, int bcg,
           int bcb, int bca, int fcr, int fcg, int fcb, int fca)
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
      mH(h),
      mRenderer(renderer) {}

Text::~Text() {
    releaseImage();
}

void Text::releaseImage() {
    if (mImage != nullptr) {
        SDL_DestroyTexture(mImage);
        mImage = nullptr;
    }
}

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
    if (length < 0) {
        va_end(args);
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), string, args);
    va_end(args);
    std::string line(buffer.data(), static_cast<size_t>(length));

    // Rendering opens the font and shapes the line, which costs more than the
    // rest of a frame; the head-up line changes only when something happens.
    const bool shown = mImage != nullptr && line == mImageText && mImageLook == currentLook();
    mText = std::move(line);
    if (!shown) {
        renderLine();
    }
}

Text::Look Text::currentLook() const {
    return Look{mColorRed, mColorGreen, mColorBlue, mColorAlpha, mFontSize, mX, mY};
}

// The font file is read whole and the font opened from those bytes: the
// library would otherwise seek and read the file in small pieces for every
// glyph, which costs more than the rest of a frame together.
bool Text::readFontFile(std::vector<char>& bytes) {
    SDL_RWops* file = SDL_RWFromFile(fontFile().c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    const Sint64 size = SDL_RWsize(file);
    bool ok = size > 0 && size <= kMaxFontBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = SDL_RWread(file, bytes.data(), 1, bytes.size()) == bytes.size();
    }
    if (!ok) {
        SDL_SetError("Can't read %s", fontFile().c_str());
    }
    SDL_RWclose(file);
    return ok;
}

void Text::useFontFile(const std::string& path) {
    fontFile() = path;
}

void Text::renderLine() {
    // Kept between renderings only as memory to read into; the file itself
    // is opened, read and closed on every rendering.
    static std::vector<char> sFontBytes;
    TTF_Font* font = nullptr;
    if (readFontFile(sFontBytes)) {
        font = TTF_OpenFontRW(
            SDL_RWFromConstMem(sFontBytes.data(), static_cast<int>(sFontBytes.size())), 1,
            mFontSize);
    }
    if (font == nullptr) {
        mxLog(MX_LOG_ERROR, "Can't open font: %s", TTF_GetError());
        return;
    }
    TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    const SDL_Color color{mColorRed, mColorGreen, mColorBlue, mColorAlpha};
    // UTF-8, so that the lines of every language keep their letters; plain
    // ASCII renders as it always did.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, mText.c_str(), color);
    TTF_CloseFont(font);
    if (surface == nullptr) {
        return;
    }

    releaseImage();
    mImage = SDL_CreateTextureFromSurface(mRenderer, surface);
    mDest = SDL_Rect{mX, mY, surface->w, surface->h};
    mImageLook = currentLook();
    mImageText = mText;
    SDL_FreeSurface(surface);
}

void Text::draw() {
    if (mImage != nullptr) {
        SDL_RenderCopy(mRenderer, mImage, nullptr, &mDest);
    }
}
