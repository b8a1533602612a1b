/*
 * Deterministic value noise that tiles. hash2 turns a lattice point and a seed into a value in [0,
 * 1). periodicNoise wraps lattice coordinates by period and smoothly blends the four surrounding
 * corner values, and periodicFbm sums octaves of it. Nothing is kept between calls, so equal
 * inputs give equal outputs.
 */
#include "Noise.h"

#include <cmath>

namespace assetgen {

float hash2(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the top 24 bits and scales them by 2^-24, which gives a value in [0, 1).
    return (h >> 8) * (1.0f / 16777216.0f);
}

namespace {

int wrap(int v, int period) {
    // Gives a non-negative result for negative v too, e.g. wrap(-1, 4) = 3; period must be
    // positive.
    return ((v % period) + period) % period;
}

float fade(float t) {
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

float periodicNoise(float x, float y, int period, uint32_t seed) {
    int xi = static_cast<int>(std::floor(x));
    int yi = static_cast<int>(std::floor(y));
    float fx = fade(x - xi), fy = fade(y - yi);
    int x0 = wrap(xi, period), x1 = wrap(xi + 1, period);
    int y0 = wrap(yi, period), y1 = wrap(yi + 1, period);
    float a = hash2(x0, y0, seed), b = hash2(x1, y0, seed);
    float c = hash2(x0, y1, seed), d = hash2(x1, y1, seed);
    float top = a + (b - a) * fx;
    float bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

float periodicFbm(float x, float y, int period, int octaves, uint32_t seed) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * periodicNoise(x, y, period, seed + 101u * i);
        norm += amp;
        x *= 2.0f;
        y *= 2.0f;
        // Doubling period along with the coordinates keeps every octave repeating over the same
        // span. With 3 octaves the weights 0.5, 0.25 and 0.125 make norm 0.875.
        period *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

}  // namespace assetgen
