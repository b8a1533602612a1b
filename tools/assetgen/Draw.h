#pragma once
// Shape drawing on a supersampled canvas. Shapes are signed distance
// functions in output-pixel units; the canvas renders them at `scale` times
// the output size and box-filters down, which gives clean soft edges.

#include <algorithm>
#include <cmath>

#include "Image.h"

namespace assetgen {

constexpr float kPi = 3.14159265358979f;

struct Vec2 {
    float x = 0, y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float k) {
    return {a.x * k, a.y * k};
}
inline float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float length(Vec2 a) {
    return std::sqrt(dot(a, a));
}
inline Vec2 rotated(Vec2 a, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}
inline Vec2 direction(float angle) {
    return {std::cos(angle), std::sin(angle)};
}

inline float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float sdCircle(Vec2 p, Vec2 c, float r);
// Ellipse with radii (rx, ry) turned by angle (radians); a close approximation.
float sdEllipse(Vec2 p, Vec2 c, float rx, float ry, float angle);
// Round-ended stroke from a to b with radius r.
float sdCapsule(Vec2 p, Vec2 a, Vec2 b, float r);
// Cone with round ends: radius ra at a, rb at b.
float sdTaperedCapsule(Vec2 p, Vec2 a, Vec2 b, float ra, float rb);
float sdRoundRect(Vec2 p, Vec2 c, float halfW, float halfH, float radius);

class Canvas {
public:
    Canvas(int width, int height, int scale) : mScale(scale), mHi(width * scale, height * scale) {}

    // Paints every point whose distance sdf(p) is negative with shade(p), a
    // straight colour; x0..y1 bound the work in output pixels.
    template <class Sdf, class Shade>
    void fill(float x0, float y0, float x1, float y1, Sdf sdf, Shade shade) {
        int px0 = std::max(0, static_cast<int>(std::floor(x0 * mScale)));
        int py0 = std::max(0, static_cast<int>(std::floor(y0 * mScale)));
        int px1 = std::min(mHi.width(), static_cast<int>(std::ceil(x1 * mScale)));
        int py1 = std::min(mHi.height(), static_cast<int>(std::ceil(y1 * mScale)));
        const float inv = 1.0f / mScale;
        for (int py = py0; py < py1; ++py) {
            for (int px = px0; px < px1; ++px) {
                Vec2 p{(px + 0.5f) * inv, (py + 0.5f) * inv};
                float coverage = std::clamp(0.5f - sdf(p) * mScale, 0.0f, 1.0f);
                if (coverage > 0.0f) {
                    mHi.blend(px, py, shade(p), coverage);
                }
            }
        }
    }

    // Same, over the whole canvas.
    template <class Sdf, class Shade>
    void fillAll(Sdf sdf, Shade shade) {
        fill(0.0f, 0.0f, static_cast<float>(mHi.width()) / mScale,
             static_cast<float>(mHi.height()) / mScale, sdf, shade);
    }

    Image resolve() const { return mHi.downsampled(mScale); }
    // Box-filters by `factor` only: a canvas drawn at a scale above `factor`
    // gives a larger picture of the same shapes.
    Image resolve(int factor) const { return mHi.downsampled(factor); }

private:
    int mScale;
    Image mHi;
};

void fillCircle(Canvas& cv, Vec2 c, float r, const Rgba& color);
void fillEllipse(Canvas& cv, Vec2 c, float rx, float ry, float angle, const Rgba& color);
void strokeLine(Canvas& cv, Vec2 a, Vec2 b, float width, const Rgba& color);
void fillTaper(Canvas& cv, Vec2 a, Vec2 b, float ra, float rb, const Rgba& color);

// Light that comes from above and a little towards the viewer, so that a
// mirrored sprite is lit the same way.
struct Shading {
    float ambient = 0.45f;
    float diffuse = 0.75f;
    float specular = 0.55f;
    float shininess = 18.0f;
};

// Ellipse lit as if it were the upper half of an ellipsoid.
void fillShadedEllipse(Canvas& cv, Vec2 c, float rx, float ry, float angle, const Rgba& base,
                       const Shading& shading = Shading{});

}  // namespace assetgen
