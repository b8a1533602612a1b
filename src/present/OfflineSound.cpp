/*
 * Mixes the game's sound effects into an in-memory 16-bit stereo track. load decodes each kind's
 * WAV and converts it to the output format. The SoundCues built in the constructor call start when
 * the board asks for a sound, and clear a voice's on flag to stop it. renderTo extends the track
 * up to a time, adding each running voice at its kind's volume, and writeWav puts a PCM header
 * before the mixed samples. Voice entries that went quiet are reused, and the track only grows.
 */
#include "OfflineSound.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Audio.h"
#include "Storage.h"

namespace {

constexpr int kChannels = 2;
constexpr int kFullVolume = 128;

// Indexed by SoundKind, so each file goes to the kind whose value is its position.
const char* const kSoundFiles[kSoundKinds] = {"explosion.wav", "powerup.wav", "bomb_tick.wav"};

int volumeOf(SoundKind kind) {
    // The bomb tick plays at Audio's tick volume, every other kind at full volume.
    return kind == kSoundBombTick ? Audio::kTickVolume : kFullVolume;
}

// The file's samples as the mixer's device takes them.
bool readWav(const std::string& path, std::vector<int16_t>& out) {
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.c_str(), &spec, &buffer, &length) == nullptr) {
        return false;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16LSB, kChannels,
                          OfflineSound::kRate) < 0) {
        SDL_FreeWAV(buffer);
        return false;
    }
    // SDL's converter works in place and may need up to len_mult times the input length, so the
    // buffer is sized for the largest result; a len_mult below 1 counts as 1.
    std::vector<Uint8> work(static_cast<size_t>(length) * std::max(cvt.len_mult, 1));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) {
        return false;
    }
    // Without a conversion the data is already in the target format and keeps its loaded length.
    const size_t bytes = cvt.needed != 0 ? static_cast<size_t>(cvt.len_cvt) : length;
    out.resize(bytes / sizeof(int16_t));
    std::memcpy(out.data(), work.data(), out.size() * sizeof(int16_t));
    return true;
}

void putLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

}  // namespace

OfflineSound::OfflineSound()
    : mCues([this](SoundKind kind) { return start(kind); },
            [this](int voice) { mVoices[static_cast<size_t>(voice)].on = false; }) {}

bool OfflineSound::load(const Storage& storage) {
    bool all = true;
    for (int kind = 0; kind < kSoundKinds; ++kind) {
        std::vector<int16_t> samples;
        // Loading goes on after a failure so every kind gets its try; a failed kind is stored
        // empty, and start refuses it, so it stays silent.
        all = readWav(storage.dataFile(kSoundFiles[kind]), samples) && all;
        setSound(static_cast<SoundKind>(kind), std::move(samples));
    }
    return all;
}

void OfflineSound::setSound(SoundKind kind, std::vector<int16_t> samples) {
    // Drops a trailing half frame so voices always step over whole left-right pairs; 5 samples
    // become 4.
    samples.resize(samples.size() - samples.size() % kChannels);
    mSounds[kind] = std::move(samples);
}

int OfflineSound::start(SoundKind kind) {
    // -1 tells the cues that no voice was started.
    if (mSounds[kind].empty()) {
        return -1;
    }
    // A voice that went quiet is taken again; tick loops never go quiet
    // before they are stopped, so a voice the cues hold stays theirs.
    auto quiet = std::find_if(mVoices.begin(), mVoices.end(), [](const Voice& v) { return !v.on; });
    if (quiet == mVoices.end()) {
        mVoices.push_back(Voice{kind, 0, true});
        return static_cast<int>(mVoices.size() - 1);
    }
    *quiet = Voice{kind, 0, true};
    return static_cast<int>(quiet - mVoices.begin());
}

void OfflineSound::renderTo(uint64_t ms) {
    // Length in samples: 1500 ms gives 1500 * 44100 / 1000 = 66150 frames, 132300 samples. A time
    // the track already covers adds nothing, so the track never rewinds.
    const size_t end = static_cast<size_t>(ms * kRate / 1000) * kChannels;
    if (end <= mOut.size()) {
        return;
    }
    const size_t from = mOut.size();
    mOut.resize(end, 0);
    for (Voice& voice : mVoices) {
        const std::vector<int16_t>& sound = mSounds[voice.kind];
        const int volume = volumeOf(voice.kind);
        // Each voice is mixed only over the newly added range; its position carries over to the
        // next call.
        for (size_t i = from; i < end && voice.on; ++i) {
            if (voice.at >= sound.size()) {
                voice.at = 0;
                // At the end of its sound a voice of another kind turns off and its entry becomes
                // free for start; a tick wraps to its start and runs until the cues stop it.
                voice.on = voice.kind == kSoundBombTick;  // the tick loops
                if (!voice.on) {
                    break;
                }
            }
            // Voices are summed, then clipped to the 16-bit range instead of wrapping round.
            const int mixed = mOut[i] + sound[voice.at++] * volume / kFullVolume;
            mOut[i] = static_cast<int16_t>(std::clamp(mixed, -32768, 32767));
        }
    }
}

bool OfflineSound::writeWav(const std::string& path) const {
    const uint32_t dataBytes = static_cast<uint32_t>(mOut.size() * sizeof(int16_t));
    std::string head = "RIFF";
    // The RIFF size counts everything after its own field: the 36 header bytes that follow plus
    // the data.
    putLittle(head, 36 + dataBytes, 4);
    head += "WAVEfmt ";
    putLittle(head, 16, 4);
    putLittle(head, 1, 2);  // PCM
    putLittle(head, kChannels, 2);
    putLittle(head, kRate, 4);
    // Byte rate and block align for 16-bit stereo: 44100 * 2 * 2 = 176400 bytes a second, 4 bytes
    // a frame.
    putLittle(head, kRate * kChannels * 2, 4);
    putLittle(head, kChannels * 2, 2);
    putLittle(head, 16, 2);
    head += "data";
    putLittle(head, dataBytes, 4);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(reinterpret_cast<const char*>(mOut.data()), static_cast<std::streamsize>(dataBytes));
    out.close();
    // A failed open or write leaves the stream failed, which makes the result false.
    return static_cast<bool>(out);
}
