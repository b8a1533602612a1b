#pragma once
// Sound effects and music. Buffers hold interleaved float samples in -1..1.

#include <string>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;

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
