#pragma once
// Pixel buffers for the generated sprite sheets. Colours are straight RGBA in
// 0..1; the buffer keeps them premultiplied so that blending and box
// filtering stay correct at soft edges.

#include <string>
#include <vector>

namespace assetgen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba rgb255(int r, int g, int b, float a = 1.0f);
Rgba mix(const Rgba& x, const Rgba& y, float t);
Rgba scaled(const Rgba& c, float k);  // brightness, alpha kept

class Image {
public:
    Image() = default;
    Image(int width, int height);

    int width() const { return mWidth; }
    int height() const { return mHeight; }

    // Straight colour of a pixel.
    Rgba get(int x, int y) const;
    // Overwrites a pixel with a straight colour.
    void set(int x, int y, const Rgba& c);
    // Source-over blend of a straight colour with extra coverage 0..1.
    void blend(int x, int y, const Rgba& c, float coverage);
    // Copies another image with its top-left corner at (dx, dy), source over.
    void draw(const Image& src, int dx, int dy);
    // Mirror copy around the vertical axis.
    Image mirrored() const;
    // Box-filters blocks of factor x factor pixels into one.
    Image downsampled(int factor) const;
    // Nearest-neighbour enlargement, for previews.
    Image enlarged(int factor) const;

    bool savePng(const std::string& path) const;

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<Rgba> mPremul;
};

}  // namespace assetgen
