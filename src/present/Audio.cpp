/*
 * Wraps SDL_mixer for the game. open() builds an Audio only once the device has opened, and
 * loadAll fills the chunk and music slots from the data directory. Every start goes through
 * playSound or playMusic so it is counted, and SoundCues reaches the mixer through those same two
 * paths. The main theme plays once, and the music-finished hook then starts the loop piece held in
 * a file-level atomic; stopMusic clears that atomic before halting, so a halt restarts nothing.
 * The pause state is remembered so that sounds started while paused pause at once.
 */
#include "Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <string>

#include "morvax/mxDebug.h"

namespace {

constexpr int kAudioFrequency = 44100;
constexpr int kAudioChannels = 2;
constexpr int kAudioChunkFrames = 1024;
constexpr int kLoopForever = -1;
constexpr int kPlayOnce = 0;
constexpr int kFirstFreeChannel = -1;
constexpr int kNoTimeLimit = -1;
constexpr int kAllChannels = -1;

// Names in the data directory.
const char* const kSoundFiles[Audio::kSoundKinds] = {"explosion.wav", "powerup.wav",
                                                     "bomb_tick.wav"};
const char* const kMusicFiles[Audio::kMusicKinds] = {"ant_main.ogg", "ant_loop.ogg"};

// The piece the music-finished hook starts. The hook runs on the audio
// thread (or inside Mix_HaltMusic), so it only ever reads this one atomic;
// it is cleared before every halt so that switching the music off stays off.
std::atomic<Mix_Music*> sLoopMusicForFinishedCallback{nullptr};

void onMainMusicFinished() {
    Mix_Music* loop = sLoopMusicForFinishedCallback.load();
    if (loop != nullptr) {
        Mix_PlayMusic(loop, kLoopForever);
    }
}

}  // namespace

// SoundCues gets two callbacks: starting a kind returns the channel that playSound chose, and
// stopping halts that channel.
Audio::Audio()
    : mCues([this](SoundKind kind) { return playSound(kind); },
            [](int channel) { Mix_HaltChannel(channel); }) {}

// On failure no Audio exists, so the destructor's Mix_CloseAudio only ever runs for a device that
// opened.
std::unique_ptr<Audio> Audio::open() {
    if (Mix_OpenAudio(kAudioFrequency, AUDIO_S16LSB, kAudioChannels, kAudioChunkFrames) != 0) {
        mxLog(MX_LOG_ERROR, "Can't open audio device, running muted: %s", SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<Audio>(new Audio());
}

// Everything loaded is halted and freed before the device closes.
Audio::~Audio() {
    unload();
    Mix_CloseAudio();
}

// A file that fails leaves its slot null, and loading goes on with the next file; playSound and
// playMusic later skip the null slot.
void Audio::loadAll(const Storage& storage, const LoadError& onError) {
    for (int kind = 0; kind < kSoundKinds; ++kind) {
        const std::string path = storage.dataFile(kSoundFiles[kind]);
        if (!loadSound(static_cast<SoundKind>(kind), path.c_str())) {
            onError(path.c_str(), Mix_GetError());
        }
    }
    for (int kind = 0; kind < kMusicKinds; ++kind) {
        const std::string path = storage.dataFile(kMusicFiles[kind]);
        if (!loadMusic(static_cast<MusicKind>(kind), path.c_str())) {
            onError(path.c_str(), Mix_GetError());
        }
    }
}

bool Audio::loadSound(SoundKind kind, const char* path) {
    SDL_RWops* stream = SDL_RWFromFile(path, "rb");
    // Passing 1 lets SDL_mixer close the stream itself; if the file could not be opened, the chunk
    // stays null.
    Mix_Chunk* chunk = stream != nullptr ? Mix_LoadWAV_RW(stream, 1) : nullptr;
    if (chunk != nullptr && kind == kSoundBombTick) {
        // Only the bomb tick is turned down; the other chunks keep their default volume.
        Mix_VolumeChunk(chunk, kTickVolume);
    }
    // Stored even when null, so a failed load leaves that kind silent.
    mChunks[kind] = chunk;
    return chunk != nullptr;
}

bool Audio::loadMusic(MusicKind kind, const char* path) {
    mMusic[kind] = Mix_LoadMUS(path);
    return mMusic[kind] != nullptr;
}

void Audio::unload() {
    // The music may be playing, and its finished hook must not start a piece
    // that is about to be freed.
    stopMusic();
    // Tick loops halt through the cues while their chunks still exist.
    mCues.reset();
    for (Mix_Chunk*& chunk : mChunks) {
        if (chunk != nullptr) {
            Mix_FreeChunk(chunk);
            chunk = nullptr;
        }
    }
    for (Mix_Music*& piece : mMusic) {
        if (piece != nullptr) {
            Mix_FreeMusic(piece);
            piece = nullptr;
        }
    }
}

int Audio::playSound(SoundKind kind) {
    // An unknown kind or a missing chunk gives -1, the same result as when the mixer finds no free
    // channel.
    if (kind < 0 || kind >= kSoundKinds || mChunks[kind] == nullptr) {
        return -1;
    }
    // Counted before playing, so a start that finds no free channel still counts.
    ++mSoundStarts[kind];
    // The bomb tick repeats until SoundCues halts its channel; every other sound plays once.
    const int loops = kind == kSoundBombTick ? kLoopForever : kPlayOnce;
    const int channel = Mix_PlayChannelTimed(kFirstFreeChannel, mChunks[kind], loops, kNoTimeLimit);
    // A sound started while paused (a seek, a loaded game) waits with the rest.
    if (mPaused && channel >= 0) {
        Mix_Pause(channel);
    }
    return channel;
}

void Audio::playMusic(MusicKind kind) {
    Mix_Music* piece = mMusic[kind];
    if (piece == nullptr) {
        return;
    }
    ++mMusicStarts[kind];
    // The main theme plays once so that the finished hook fires and switches to the loop piece,
    // which repeats by itself.
    Mix_PlayMusic(piece, kind == kMusicMain ? kPlayOnce : kLoopForever);
}

void Audio::stopMusic() {
    mMusicOn = false;
    // Cleared before Mix_HaltMusic, which may run the hook itself; with null, the hook starts
    // nothing.
    sLoopMusicForFinishedCallback.store(nullptr);
    Mix_HaltMusic();
}

void Audio::toggleMusic() {
    if (mMusicOn) {
        stopMusic();
        return;
    }
    mMusicOn = true;
    // The hook's target is set before anything plays. If the main theme is missing, the loop plays
    // at once; if both are missing, the music counts as on but nothing plays.
    sLoopMusicForFinishedCallback.store(mMusic[kMusicLoop]);
    Mix_HookMusicFinished(onMainMusicFinished);
    if (mMusic[kMusicMain] != nullptr) {
        playMusic(kMusicMain);
    } else if (mMusic[kMusicLoop] != nullptr) {
        playMusic(kMusicLoop);
    }
}

void Audio::setPaused(bool paused) {
    // Remembered so that playSound also pauses channels started later.
    mPaused = paused;
    if (paused) {
        Mix_Pause(kAllChannels);
    } else {
        Mix_Resume(kAllChannels);
    }
}

void Audio::hear(const BoardEvents& events, int dtMs) {
    mCues.hear(events, dtMs);
}

// Both volumes are scaled to MIX_MAX_VOLUME (128), e.g. music 5 of full 10 gives 64. A full of
// zero or less is refused before it could divide by zero.
bool Audio::setVolumes(int music, int effects, int full) {
    if (full <= 0) {
        return false;
    }
    Mix_VolumeMusic(music * MIX_MAX_VOLUME / full);
    const int volume = effects * MIX_MAX_VOLUME / full;
    // Passing -1 only reads the current master volume, so an unchanged effects loudness returns
    // false without setting anything.
    if (Mix_MasterVolume(-1) == volume) {
        return false;
    }
    Mix_MasterVolume(volume);
    return true;
}

void Audio::reset() {
    mCues.reset();
}

void Audio::takeOver(const CellTable<bool>& bombCells) {
    mCues.takeOver(bombCells);
}
