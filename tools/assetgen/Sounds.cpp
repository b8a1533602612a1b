// Sound effects: an explosion (noise burst over a low thump), a power-up
// chirp (a rising bright arpeggio) and the fuse hiss that loops while a bomb
// burns.

#include <algorithm>
#include <cmath>

#include "Audio.h"
#include "Noise.h"
#include "Synth.h"

namespace assetgen {
namespace {

constexpr float kDt = 1.0f / kSampleRate;

Sound monoOfLength(float seconds) {
    Sound s;
    s.channels = 1;
    s.samples.assign(static_cast<size_t>(seconds * kSampleRate), 0.0f);
    return s;
}

// Short fade at the end so the sound never stops on a step.
void fadeOut(Sound& s, float seconds) {
    size_t n = std::min(s.samples.size(), static_cast<size_t>(seconds * kSampleRate));
    for (size_t i = 0; i < n; ++i) {
        s.samples[s.samples.size() - 1 - i] *= static_cast<float>(i) / n;
    }
}

}  // namespace

Sound makeExplosionSound() {
    Sound s = monoOfLength(1.3f);
    Rng rng(0xB0071u);
    Oscillator thump;
    LowPass noise1, noise2, rumbleFilter;
    rumbleFilter.setCutoff(160.0f);
    float crackle = 0.0f;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        float t = i * kDt;
        float attack = std::min(1.0f, t / 0.003f);
        // The noise darkens as the blast dies away.
        float cutoff = 250.0f + 8000.0f * std::exp(-t / 0.1f);
        noise1.setCutoff(cutoff);
        noise2.setCutoff(cutoff);
        float white = rng.bipolar();
        float burst = noise2.process(noise1.process(white)) * 1.4f * std::exp(-t / 0.25f);
        float rumble = rumbleFilter.process(white) * 3.0f * std::exp(-t / 0.45f);
        float hz = 38.0f + 110.0f * std::exp(-t / 0.06f);
        float boom = thump.sine(hz) * std::exp(-t / 0.2f);
        // Debris: short crackling grains, thinning out over half a second.
        if (t < 0.6f && rng.uniform() < 0.0015f * (1.0f - t / 0.6f)) {
            crackle = 0.4f + 0.6f * rng.uniform();
        }
        crackle *= 0.992f;
        float grain = crackle * rng.bipolar() * 0.5f;
        s.samples[i] = attack * (0.9f * burst + 0.5f * rumble + 0.9f * boom + grain);
    }
    for (float& v : s.samples) {
        v = std::tanh(v * 1.4f);
    }
    fadeOut(s, 0.05f);
    normalize(s, 0.9f * kMixLevel);
    return s;
}

Sound makePowerupSound() {
    static const int kNotes[] = {72, 76, 79, 84, 88, 91};  // C major, rising
    const float step = 0.055f;
    Sound s = monoOfLength(step * 6 + 0.35f);
    Oscillator osc, shimmer, vib;
    LowPass filter;
    filter.setCutoff(6000.0f);
    for (size_t i = 0; i < s.samples.size(); ++i) {
        float t = i * kDt;
        int index = std::min(5, static_cast<int>(t / step));
        float local = t - index * step;
        // Each note bends up a little; the last one shimmers with vibrato.
        float bend = 0.35f * std::min(1.0f, local / 0.02f);
        float wobble = index == 5 ? 0.25f * vib.sine(11.0f) : 0.0f;
        float hz = midiToHz(kNotes[index] + bend + wobble);
        float env = std::min(1.0f, local / 0.003f) *
                    (index < 5 ? 0.9f - 0.3f * local / step : std::exp(-local / 0.12f));
        float tone = 0.5f * osc.square(hz, 0.25f) + 0.35f * shimmer.sine(hz * 2.0f);
        s.samples[i] = filter.process(tone) * env;
    }
    // A short echo makes it sparkle.
    const size_t delay = static_cast<size_t>(0.075f * kSampleRate);
    for (size_t i = s.samples.size(); i-- > delay;) {
        s.samples[i] += 0.3f * s.samples[i - delay];
    }
    fadeOut(s, 0.03f);
    normalize(s, 0.8f * kMixLevel);
    return s;
}

// Fuse hiss of exactly half a second that repeats without a seam: the noise
// is periodic, the filters run over it twice, and the flutter completes
// whole cycles per loop. Two ticks sit away from the loop point.
Sound makeTickSound() {
    Sound s = monoOfLength(0.5f);
    const size_t n = s.samples.size();
    Rng rng(0xF05Eu);
    std::vector<float> noise(n);
    for (float& v : noise) {
        v = rng.bipolar();
    }
    LowPass low, high;
    low.setCutoff(9000.0f);
    high.setCutoff(2500.0f);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            float band = low.process(noise[i]);
            band -= high.process(band);
            float t = i * kDt;
            float flutter = 0.75f + 0.15f * std::sin(2 * 3.14159265f * 6.0f * t) +
                            0.1f * std::sin(2 * 3.14159265f * 22.0f * t);
            s.samples[i] = band * flutter * 0.5f;
        }
    }
    for (float tickAt : {0.06f, 0.31f}) {
        Oscillator click;
        size_t start = static_cast<size_t>(tickAt * kSampleRate);
        for (size_t k = 0; k < static_cast<size_t>(0.03f * kSampleRate); ++k) {
            float t = k * kDt;
            float env = std::min(1.0f, t / 0.0005f) * std::exp(-t / 0.006f);
            s.samples[start + k] += 1.0f * click.sine(2100.0f - 9000.0f * t) * env;
        }
    }
    normalize(s, 0.85f * kMixLevel);
    return s;
}

}  // namespace assetgen
