/*
 * Converts text parts and beat positions into timed notes and mixes them into stereo sound.
 * addMelody, addDrums and addNote append NoteEvents, timed in seconds, to a Track. renderSong then
 * renders each track's notes through its voice into a mono buffer, pans it, adds its echo, fades
 * any tail and saturates the mix into interleaved stereo. Tracks must be filled before renderSong
 * runs. Each note's seed comes from its track and note index, so the same song always renders the
 * same samples.
 */
#include "Sequencer.h"

#include <cmath>
#include <sstream>

namespace assetgen {
namespace {

std::vector<std::string> tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string t;
    while (in >> t) {
        out.push_back(t);
    }
    return out;
}

// Mixes both indices so that notes get distinct but repeatable random seeds.
uint32_t noteSeed(size_t trackIndex, size_t noteIndex) {
    return static_cast<uint32_t>(0x1234567u + trackIndex * 7919u + noteIndex * 104729u);
}

// Renders a track's notes into a mono buffer of `frames`, folding onto the
// start when the song loops.
std::vector<float> renderTrack(const Track& track, size_t trackIndex, size_t frames, bool loop) {
    std::vector<float> mono(frames, 0.0f);
    std::vector<float> note;
    for (size_t i = 0; i < track.notes.size(); ++i) {
        const NoteEvent& ev = track.notes[i];
        // The voice refills the reused note buffer for each event.
        track.voice({ev.hz, static_cast<float>(ev.length), ev.velocity, noteSeed(trackIndex, i)},
                    note);
        size_t start = static_cast<size_t>(std::llround(ev.start * kSampleRate));
        for (size_t k = 0; k < note.size(); ++k) {
            size_t at = start + k;
            if (loop) {
                // For example, a note that starts 0.1 s before the end and sounds for 0.3 s has
                // its last 0.2 s added onto the start.
                at %= frames;
            } else if (at >= frames) {
                break;
            }
            mono[at] += note[k] * track.gain;
        }
    }
    return mono;
}

// Ping-pong echo; for a loop the delay line runs over the buffer twice so its
// state at the seam matches the end of the loop.
void addEcho(const std::vector<float>& dry, float level, double delaySeconds, bool loop,
             std::vector<float>& left, std::vector<float>& right) {
    // renderSong passes a dotted eighth (0.75 beat), about 0.352 s at 128 beats per minute; delay
    // must be at least one frame.
    const size_t delay = static_cast<size_t>(delaySeconds * kSampleRate);
    const size_t n = dry.size();
    std::vector<float> lineL(delay, 0.0f), lineR(delay, 0.0f);
    size_t pos = 0;
    const int passes = loop ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            float outL = lineL[pos], outR = lineR[pos];
            // Left repeats into right and back, fading each time.
            lineL[pos] = dry[i] * level + outR * 0.45f;
            lineR[pos] = outL;
            pos = (pos + 1) % delay;
            // For a loop, the first pass only primes the lines.
            if (pass == passes - 1) {
                left[i] += outL;
                right[i] += outR;
            }
        }
    }
}

}  // namespace

int parseNoteName(const std::string& token) {
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (token.size() < 2 || token[0] < 'A' || token[0] > 'G') {
        return -1;
    }
    int note = kSemitone[token[0] - 'A'];
    size_t i = 1;
    if (token[i] == '#') {
        ++note;
        ++i;
    } else if (token[i] == 'b') {
        --note;
        ++i;
    }
    if (i + 1 != token.size() || token[i] < '0' || token[i] > '9') {
        return -1;
    }
    // Octave 4 starts at 60: A4 is 9 + 60 = 69, C#5 is 1 + 72 = 73 and Bb3 is 10 + 48 = 58.
    return note + 12 * (token[i] - '0' + 1);
}

void addNote(Track& track, const Song& song, double startBeat, double lengthBeats, int midi,
             float velocity) {
    double beat = 60.0 / song.bpm;
    track.notes.push_back(
        {startBeat * beat, lengthBeats * beat, midiToHz(static_cast<float>(midi)), velocity});
}

void addMelody(Track& track, const Song& song, int firstBar, const std::vector<std::string>& bars,
               float velocity) {
    NoteEvent* open = nullptr;
    for (size_t b = 0; b < bars.size(); ++b) {
        std::vector<std::string> steps = tokens(bars[b]);
        // Step length depends on each bar's token count: eight tokens give eighth notes.
        double stepSeconds = song.barSeconds() / steps.size();
        for (size_t s = 0; s < steps.size(); ++s) {
            double at = (firstBar + b) * song.barSeconds() + s * stepSeconds;
            if (steps[s] == ".") {
                if (open) {
                    // A hold can carry across a bar line, because open survives between bars; a
                    // hold after a rest is silent.
                    open->length += stepSeconds;
                }
                continue;
            }
            int midi = parseNoteName(steps[s]);
            if (midi < 0) {
                open = nullptr;
                continue;
            }
            track.notes.push_back(
                {at, stepSeconds * 0.92, midiToHz(static_cast<float>(midi)), velocity});
            // Taken after push_back, which may move the vector's elements; no other push_back
            // happens before open is used.
            open = &track.notes.back();
        }
    }
}

void addDrums(Track& track, const Song& song, int firstBar, const std::vector<std::string>& bars) {
    for (size_t b = 0; b < bars.size(); ++b) {
        const std::string& pattern = bars[b];
        // Steps are always sixteenths, whatever the pattern length, so characters past the 16th
        // land in the next bar.
        double stepSeconds = song.barSeconds() / 16.0;
        for (size_t s = 0; s < pattern.size(); ++s) {
            if (pattern[s] != 'x' && pattern[s] != 'o') {
                continue;
            }
            bool accent = pattern[s] == 'o';
            double at = (firstBar + b) * song.barSeconds() + s * stepSeconds;
            // Accented hits are louder, and held longer (an open hat).
            track.notes.push_back({at, accent ? 0.2 : 0.05, 440.0f, accent ? 1.0f : 0.75f});
        }
    }
}

Sound renderSong(const Song& song) {
    // A loop gets no tail, so its length is exactly bars times the bar length.
    double seconds = song.bars * song.barSeconds() + (song.loop ? 0.0 : song.tailSeconds);
    size_t frames = static_cast<size_t>(std::llround(seconds * kSampleRate));
    std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        const Track& track = song.tracks[t];
        std::vector<float> mono = renderTrack(track, t, frames, song.loop);
        // Equal-power panning.
        float angle = (track.pan + 1.0f) * 0.25f * 3.14159265f;
        float gl = std::cos(angle), gr = std::sin(angle);
        for (size_t i = 0; i < frames; ++i) {
            left[i] += mono[i] * gl;
            right[i] += mono[i] * gr;
        }
        if (track.echo > 0.0f) {
            addEcho(mono, track.echo, 0.75 * 60.0 / song.bpm, song.loop, left, right);
        }
    }
    if (!song.loop && song.tailSeconds > 0.0) {
        // Let the echoes die away instead of stopping on a step.
        size_t fade = static_cast<size_t>(song.tailSeconds * kSampleRate);
        for (size_t k = 0; k < fade && k < frames; ++k) {
            float g = static_cast<float>(k) / fade;
            left[frames - 1 - k] *= g;
            right[frames - 1 - k] *= g;
        }
    }
    Sound out;
    out.channels = 2;
    out.samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // Gentle saturation keeps drum peaks from dominating the level.
        out.samples[2 * i] = std::tanh(left[i] * 1.2f);
        out.samples[2 * i + 1] = std::tanh(right[i] * 1.2f);
    }
    return out;
}

}  // namespace assetgen
