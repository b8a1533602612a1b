#pragma once
// Deterministic noise: the same seed always draws the same pictures and
// sounds, so the generated files do not change from build to build.

#include <cstdint>

namespace assetgen {

// Small fast generator (xorshift32) with a fixed seed.
class Rng {
public:
    explicit Rng(uint32_t seed) : mState(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState;
    }
    // Uniform in [0, 1).
    float uniform() { return (next() >> 8) * (1.0f / 16777216.0f); }
    // Uniform in [-1, 1).
    float bipolar() { return uniform() * 2.0f - 1.0f; }

private:
    uint32_t mState;
};

// Smooth value noise in [0, 1] that repeats every `period` lattice cells in x
// and y, so a sprite that uses it tiles without seams.
float periodicNoise(float x, float y, int period, uint32_t seed);
// Sum of octaves of periodicNoise, in [0, 1].
float periodicFbm(float x, float y, int period, int octaves, uint32_t seed);
// Hash of integer coordinates into [0, 1).
float hash2(int x, int y, uint32_t seed);

}  // namespace assetgen
