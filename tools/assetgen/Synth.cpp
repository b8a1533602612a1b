/*
 * Builds the instruments. Each voice function turns one NoteSpec into a mono buffer long enough
 * for the held time plus its release or decay, and the sequencer adds that buffer into a track.
 * Voices combine Oscillator phase accumulators, one-pole LowPass filters and the adsr envelope;
 * the saw and square outputs get PolyBLEP corrections at their jumps. Oscillators, filters and
 * random generators are local to each call, so notes share no state. The noise voices seed from
 * n.seed, so every render matches.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

#include "Audio.h"
#include "Noise.h"

namespace assetgen {
namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kDt = 1.0f / kSampleRate;

// t is the phase in [0, 1) and dt is the phase step. A correction is returned only within one step
// of the wrap and 0 elsewhere; for example, dt 0.01 and t 0.005 give -0.25.
float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Attack, decay to sustain while held, then release; time in seconds.
float adsr(float t, float held, float attack, float decay, float sustain, float release) {
    float level;
    if (t < attack) {
        level = t / attack;
    } else {
        level = sustain + (1.0f - sustain) * std::exp(-(t - attack) / decay);
    }
    if (t > held) {
        // Release starts from the level reached at held, so letting go during attack or decay
        // never jumps up. It then falls linearly to 0 over release.
        float atRelease = held < attack
                              ? held / attack
                              : sustain + (1.0f - sustain) * std::exp(-(held - attack) / decay);
        level = std::min(level, atRelease) * std::max(0.0f, 1.0f - (t - held) / release);
    }
    return level;
}

// Vibrato fades in after the note has started.
float vibratoDepth(float t) {
    // Depth is 0 until 0.15 s and reaches full depth at 0.4 s.
    return std::clamp((t - 0.15f) / 0.25f, 0.0f, 1.0f);
}

size_t frameCount(float seconds) {
    return static_cast<size_t>(seconds * kSampleRate) + 1;
}

}  // namespace

float midiToHz(float midi) {
    // Note 69 is 440 Hz, and every 12 notes double the frequency; fractional notes give bends.
    return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
}

void LowPass::setCutoff(float hz) {
    // Computes the one-pole coefficient from the cutoff, capped at 0.45 of the sample rate to stay
    // below Nyquist.
    mA = 1.0f - std::exp(-kTwoPi * std::min(hz, kSampleRate * 0.45f) * kDt);
}

float Oscillator::advance(float hz) {
    mStep = hz * kDt;
    float p = mPhase;
    mPhase += mStep;
    if (mPhase >= 1.0f) {
        mPhase -= 1.0f;
    }
    // Returns the phase before stepping, and mStep is kept for the PolyBLEP corrections. One
    // subtraction keeps the phase in [0, 1) while hz is below the sample rate.
    return p;
}

float Oscillator::saw(float hz) {
    float p = advance(hz);
    return 2.0f * p - 1.0f - polyBlep(p, mStep);
}

float Oscillator::square(float hz, float width) {
    float p = advance(hz);
    float v = p < width ? 1.0f : -1.0f;
    v += polyBlep(p, mStep);
    // q is the phase measured from the falling edge at width, wrapped into [0, 1), so that edge
    // gets its own correction.
    float q = p - width;
    if (q < 0.0f) {
        q += 1.0f;
    }
    v -= polyBlep(q, mStep);
    return v;
}

float Oscillator::sine(float hz) {
    return std::sin(kTwoPi * advance(hz));
}

float Oscillator::triangle(float hz) {
    float p = advance(hz);
    return 1.0f - 4.0f * std::fabs(p - 0.5f);
}

void bassVoice(const NoteSpec& n, std::vector<float>& out) {
    const float release = 0.05f;
    out.assign(frameCount(n.seconds + release), 0.0f);
    Oscillator saw, sub;
    LowPass filter, filter2;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = i * kDt;
        // Filter sweep: about 1780 Hz at the start, settling toward 280 Hz with a 70 ms time
        // constant.
        filter.setCutoff(280.0f + 1500.0f * std::exp(-t / 0.07f));
        filter2.setCutoff(1400.0f);
        float raw = 0.7f * saw.saw(n.hz) + 0.5f * sub.sine(n.hz * 0.5f);
        float env = adsr(t, n.seconds, 0.004f, 0.12f, 0.7f, release);
        out[i] = filter2.process(filter.process(raw)) * env * n.velocity;
    }
}

void leadVoice(const NoteSpec& n, std::vector<float>& out) {
    const float release = 0.09f;
    out.assign(frameCount(n.seconds + release), 0.0f);
    Oscillator a, b, vib;
    LowPass filter;
    filter.setCutoff(3800.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = i * kDt;
        float depth = 0.25f * vibratoDepth(t);
        float hz = n.hz * std::pow(2.0f, depth * vib.sine(5.6f) / 12.0f);
        float raw = 0.55f * a.square(hz, 0.32f) + 0.35f * b.saw(hz * 1.004f);
        float env = adsr(t, n.seconds, 0.008f, 0.15f, 0.72f, release);
        out[i] = filter.process(raw) * env * n.velocity;
    }
}

// Plucked string (Karplus-Strong): a burst of noise in a damped delay line.
void pluckVoice(const NoteSpec& n, std::vector<float>& out) {
    out.assign(frameCount(std::max(n.seconds, 0.05f) + 0.35f), 0.0f);
    // The delay length in whole frames sets the pitch, with a minimum of 2.
    const int period = std::max(2, static_cast<int>(std::lround(kSampleRate / n.hz)));
    std::vector<float> line(period);
    Rng rng(n.seed);
    LowPass soften;
    soften.setCutoff(n.hz * 6.0f);
    for (float& s : line) {
        s = soften.process(rng.bipolar());
    }
    float prev = 0.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        size_t k = i % period;
        float cur = line[k];
        // Averaging neighbouring samples with 0.996 damping makes each trip round the line quieter
        // and darker, so the pluck decays.
        line[k] = 0.996f * 0.5f * (cur + prev);
        prev = cur;
        float t = i * kDt;
        float fade = t > n.seconds ? std::exp(-(t - n.seconds) / 0.08f) : 1.0f;
        out[i] = cur * fade * n.velocity;
    }
}

void padVoice(const NoteSpec& n, std::vector<float>& out) {
    const float release = 0.4f;
    out.assign(frameCount(n.seconds + release), 0.0f);
    Oscillator a, b;
    LowPass filter;
    filter.setCutoff(1200.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = i * kDt;
        // Two triangles 0.3% apart in pitch beat slowly against each other.
        float raw = a.triangle(n.hz * 0.997f) + b.triangle(n.hz * 1.003f);
        float env = adsr(t, n.seconds, 0.25f, 0.6f, 0.8f, release);
        out[i] = filter.process(raw) * 0.5f * env * n.velocity;
    }
}

void kickVoice(const NoteSpec& n, std::vector<float>& out) {
    // The length is fixed at 0.35 s whatever the note's length, while the pitch falls from 166 Hz
    // toward 46 Hz.
    out.assign(frameCount(0.35f), 0.0f);
    Oscillator body;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = i * kDt;
        float hz = 46.0f + 120.0f * std::exp(-t / 0.035f);
        float attack = std::min(1.0f, t / 0.0015f);
        float env = std::exp(-t / 0.16f);
        float click = std::exp(-t / 0.004f) * 0.35f;
        out[i] = (body.sine(hz) * env + click) * attack * n.velocity;
    }
}

void snareVoice(const NoteSpec& n, std::vector<float>& out) {
    out.assign(frameCount(0.3f), 0.0f);
    Oscillator tone;
    Rng rng(n.seed);
    LowPass low, high;
    low.setCutoff(7000.0f);
    high.setCutoff(900.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = i * kDt;
        float noise = low.process(rng.bipolar());
        // Subtracting the 900 Hz low-pass leaves noise between about 900 Hz and 7 kHz.
        noise -= high.process(noise);
        float env = std::exp(-t / 0.09f) * std::min(1.0f, t / 0.001f);
        float body = tone.sine(185.0f + 40.0f * std::exp(-t / 0.02f)) * std::exp(-t / 0.05f);
        out[i] = (0.8f * noise * env + 0.5f * body) * n.velocity;
    }
}

// Short hat; a held note (over 0.1 s) rings like an open hat.
void hatVoice(const NoteSpec& n, std::vector<float>& out) {
    float decay = n.seconds > 0.1f ? 0.12f : 0.025f;
    // The buffer holds six time constants of decay: 0.72 s for an open hat, 0.15 s otherwise.
    out.assign(frameCount(decay * 6.0f), 0.0f);
    Rng rng(n.seed);
    LowPass low;
    low.setCutoff(6000.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = i * kDt;
        float x = rng.bipolar();
        // x minus its low-passed part keeps the content above about 6 kHz.
        float bright = x - low.process(x);
        out[i] = bright * std::exp(-t / decay) * n.velocity;
    }
}

}  // namespace assetgen
