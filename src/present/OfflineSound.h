#pragma once
// The game's sounds mixed into memory at the replay's own pace rather than
// an audio device's real-time one: the picture export's sound track. The
// board's events come through the same SoundCues as in the game, and the
// voices are mixed as the game's mixer does (each added at its volume and
// clipped), 44100 frames a second, 16-bit stereo.

#include <cstdint>
#include <string>
#include <vector>

#include "SoundCues.h"

class Storage;

class OfflineSound {
public:
    static constexpr int kRate = 44100;

    OfflineSound();
    OfflineSound(const OfflineSound&) = delete;
    OfflineSound& operator=(const OfflineSound&) = delete;

    // Reads the sounds from the data directory; one that does not load stays
    // silent (false, with SDL's error).
    bool load(const Storage& storage);
    // Takes the sound of one kind from samples: 16-bit stereo at kRate.
    void setSound(SoundKind kind, std::vector<int16_t> samples);

    SoundCues& cues() { return mCues; }
    // Mixes the voices on up to ms from the track's start.
    void renderTo(uint64_t ms);
    const std::vector<int16_t>& samples() const { return mOut; }
    // A RIFF WAVE file of what was mixed; false when it can't be written.
    bool writeWav(const std::string& path) const;

private:
    struct Voice {
        SoundKind kind;
        size_t at;  // next sample
        bool on;
    };
    int start(SoundKind kind);

    std::vector<int16_t> mSounds[kSoundKinds];
    std::vector<Voice> mVoices;
    std::vector<int16_t> mOut;  // interleaved left, right
    SoundCues mCues;
};
