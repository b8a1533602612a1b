#pragma once
// Sound effects and music. Buffers hold interleaved float samples in -1..1.

#include <string>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;

// Every sound and theme is written at its own peak (explosion 0.9, power-up
// 0.8, tick 0.85, themes 0.89) times this level, so that the loudest scene
// the mixer can play stays below full scale: four explosions at once, four
// ticking bombs (the game plays the tick at 24/128) and a theme at its
// loudest add up to (4 * 0.9 + 0.89 + 4 * 0.85 * 24 / 128) * 0.17 = 0.87,
// -1.2 dBFS, whatever their alignment. Louder, and their peaks can clip.
constexpr float kMixLevel = 0.17f;

struct Sound {
    int channels = 1;
    std::vector<float> samples;  // interleaved
    size_t frames() const { return samples.size() / channels; }
};

Sound makeExplosionSound();
Sound makePowerupSound();
Sound makeTickSound();

Sound makeMainTheme();
Sound makeLoopTheme();

// 16-bit PCM WAV.
bool writeWav(const std::string& path, const Sound& sound);
// Ogg Vorbis at the given VBR quality (-0.1..1).
bool writeOgg(const std::string& path, const Sound& sound, float quality);

// Scales the sound so that its loudest sample sits at `peak`.
void normalize(Sound& sound, float peak);

}  // namespace assetgen
