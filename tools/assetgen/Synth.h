#pragma once
// Oscillators, filters and the instruments of the music and sound effects.

#include <cstdint>
#include <vector>

namespace assetgen {

float midiToHz(float midi);

// One-pole low-pass filter.
class LowPass {
public:
    void setCutoff(float hz);
    float process(float x) {
        mZ += mA * (x - mZ);
        return mZ;
    }

private:
    float mA = 1.0f;
    float mZ = 0.0f;
};

// Band-limited oscillator (polyBLEP), so high notes do not alias.
class Oscillator {
public:
    float saw(float hz);
    float square(float hz, float width = 0.5f);
    float sine(float hz);
    float triangle(float hz);

private:
    float advance(float hz);  // returns the phase before the step
    float mPhase = 0.0f;
    float mStep = 0.0f;
};

// One note of an instrument, rendered from its start into `out` (mono).
// `seconds` is how long the key is held; the release rings on after it.
struct NoteSpec {
    float hz;
    float seconds;
    float velocity;
    uint32_t seed;
};
using Instrument = void (*)(const NoteSpec& note, std::vector<float>& out);

void bassVoice(const NoteSpec& note, std::vector<float>& out);
void leadVoice(const NoteSpec& note, std::vector<float>& out);
void pluckVoice(const NoteSpec& note, std::vector<float>& out);
void padVoice(const NoteSpec& note, std::vector<float>& out);
void kickVoice(const NoteSpec& note, std::vector<float>& out);
void snareVoice(const NoteSpec& note, std::vector<float>& out);
void hatVoice(const NoteSpec& note, std::vector<float>& out);

}  // namespace assetgen
