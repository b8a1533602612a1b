// Little-endian 16-bit PCM WAV, written field by field.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Audio.h"

namespace assetgen {
namespace {

// The low byte is written first, which gives little-endian order.
void put16(std::FILE* f, uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// The low 16 bits go first, so the 32-bit value is also little-endian.
void put32(std::FILE* f, uint32_t v) {
    put16(f, static_cast<uint16_t>(v & 0xFFFF));
    put16(f, static_cast<uint16_t>(v >> 16));
}

}  // namespace

void normalize(Sound& sound, float peak) {
    float loudest = 0.0f;
    for (float s : sound.samples) {
        loudest = std::max(loudest, std::fabs(s));
    }
    if (loudest <= 0.0f) {
        return;
    }
    float gain = peak / loudest;
    for (float& s : sound.samples) {
        s *= gain;
    }
}

bool writeWav(const std::string& path, const Sound& sound) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    // Every sample takes two bytes, whatever the channel count.
    const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
    const uint16_t channels = static_cast<uint16_t>(sound.channels);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts everything after these 8 bytes: 4 for "WAVE", 24 for the format chunk,
    // 8 for the data header, then the data.
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);  // size of the format chunk
    put16(f, 1);   // PCM
    put16(f, channels);
    put32(f, kSampleRate);
    put32(f, kSampleRate * channels * 2);  // bytes per second
    // Block align: the number of bytes in one frame across all channels.
    put16(f, static_cast<uint16_t>(channels * 2));
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (float s : sound.samples) {
        // Samples are clamped to -1..1 and scaled by 32767, so -1.0 maps to -32767; going through
        // int16_t keeps the two's-complement bit pattern.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(f, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    bool ok = std::ferror(f) == 0;
    // fclose runs even after a stream error, so the file is always closed, and a write failure
    // that only shows at flush is still caught.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::fprintf(stderr, "assetgen: error writing %s\n", path.c_str());
    }
    return ok;
}

}  // namespace assetgen
