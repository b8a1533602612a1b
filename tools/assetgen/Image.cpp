/*
 * Image keeps row-major premultiplied float RGBA. get and set convert from and to straight colour,
 * blend composites source-over in premultiplied form, and downsampled averages premultiplied
 * blocks, which is what Canvas::resolve relies on. savePng turns straight colour into 8-bit
 * channels and writes them through an SDL surface with SDL_image.
 */
#include "Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace assetgen {

Rgba rgb255(int r, int g, int b, float a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}

Rgba mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

Rgba scaled(const Rgba& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

Image::Image(int width, int height)
    : mWidth(width), mHeight(height), mPremul(static_cast<size_t>(width) * height) {}

Rgba Image::get(int x, int y) const {
    // x and y must lie inside the image: unlike blend, get and set do no range check.
    const Rgba& p = mPremul[static_cast<size_t>(y) * mWidth + x];
    // Fully transparent pixels come back as all zeros instead of dividing by zero.
    if (p.a <= 0.0f) {
        return {};
    }
    return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

void Image::set(int x, int y, const Rgba& c) {
    mPremul[static_cast<size_t>(y) * mWidth + x] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

void Image::blend(int x, int y, const Rgba& c, float coverage) {
    // Writes outside the image are dropped, so shapes and sheets may hang over its edges.
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
        return;
    }
    float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0.0f) {
        return;
    }
    Rgba& d = mPremul[static_cast<size_t>(y) * mWidth + x];
    // Source-over in premultiplied form. Red at coverage 0.5 over an empty pixel stores (0.5, 0,
    // 0, 0.5), which get returns as (1, 0, 0, 0.5).
    d.r = c.r * a + d.r * (1.0f - a);
    d.g = c.g * a + d.g * (1.0f - a);
    d.b = c.b * a + d.b * (1.0f - a);
    d.a = a + d.a * (1.0f - a);
}

void Image::draw(const Image& src, int dx, int dy) {
    for (int y = 0; y < src.mHeight; ++y) {
        for (int x = 0; x < src.mWidth; ++x) {
            // The source is read back as straight colour and blended at full coverage, so its own
            // alpha decides how much shows.
            blend(dx + x, dy + y, src.get(x, y), 1.0f);
        }
    }
}

Image Image::mirrored() const {
    Image out(mWidth, mHeight);
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            // Both buffers are premultiplied, so pixels are copied without conversion.
            out.mPremul[static_cast<size_t>(y) * mWidth + x] =
                mPremul[static_cast<size_t>(y) * mWidth + (mWidth - 1 - x)];
        }
    }
    return out;
}

Image Image::downsampled(int factor) const {
    // Integer division drops edge rows and columns that do not fill a whole block: width 130 at
    // factor 4 gives 32.
    Image out(mWidth / factor, mHeight / factor);
    // Transparent samples add zero to the premultiplied sum, so a block half covered by red gets
    // alpha 0.5 with red at full strength, not darkened.
    const float n = static_cast<float>(factor * factor);
    for (int y = 0; y < out.mHeight; ++y) {
        for (int x = 0; x < out.mWidth; ++x) {
            Rgba sum;
            for (int sy = 0; sy < factor; ++sy) {
                for (int sx = 0; sx < factor; ++sx) {
                    const Rgba& p =
                        mPremul[static_cast<size_t>(y * factor + sy) * mWidth + x * factor + sx];
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                    sum.a += p.a;
                }
            }
            out.mPremul[static_cast<size_t>(y) * out.mWidth + x] = {sum.r / n, sum.g / n, sum.b / n,
                                                                    sum.a / n};
        }
    }
    return out;
}

Image Image::enlarged(int factor) const {
    Image out(mWidth * factor, mHeight * factor);
    for (int y = 0; y < out.mHeight; ++y) {
        for (int x = 0; x < out.mWidth; ++x) {
            out.mPremul[static_cast<size_t>(y) * out.mWidth + x] =
                mPremul[static_cast<size_t>(y / factor) * mWidth + x / factor];
        }
    }
    return out;
}

namespace {

uint8_t toByte(float v) {
    // Clamps to 0..1 before rounding, so out-of-range floats give 0 or 255.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

bool Image::savePng(const std::string& path) const {
    SDL_Surface* surf =
        SDL_CreateRGBSurfaceWithFormat(0, mWidth, mHeight, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surf) {
        std::fprintf(stderr, "assetgen: surface for %s: %s\n", path.c_str(), SDL_GetError());
        return false;
    }
    for (int y = 0; y < mHeight; ++y) {
        // Rows are addressed through pitch, which may be wider than width * 4 bytes.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surf->pixels) +
                                                static_cast<size_t>(y) * surf->pitch);
        for (int x = 0; x < mWidth; ++x) {
            Rgba c = get(x, y);
            uint8_t a = toByte(c.a);
            // Pixels whose alpha rounds to 0 are written as all zeros, with no colour left in
            // them.
            row[x] =
                a == 0 ? 0 : SDL_MapRGBA(surf->format, toByte(c.r), toByte(c.g), toByte(c.b), a);
        }
    }
    // IMG_SavePNG returns 0 on success.
    bool ok = IMG_SavePNG(surf, path.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), IMG_GetError());
    }
    // The surface is freed whether or not saving worked.
    SDL_FreeSurface(surf);
    return ok;
}

}  // namespace assetgen
