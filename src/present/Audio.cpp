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
constexpr int kExplosionSoundStaggerMs = 90;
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

std::unique_ptr<Audio> Audio::open() {
    if (Mix_OpenAudio(kAudioFrequency, AUDIO_S16LSB, kAudioChannels, kAudioChunkFrames) != 0) {
        mxLog(MX_LOG_ERROR, "Can't open audio device, running muted: %s", SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<Audio>(new Audio());
}

Audio::~Audio() {
    unload();
    Mix_CloseAudio();
}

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
    Mix_Chunk* chunk = stream != nullptr ? Mix_LoadWAV_RW(stream, 1) : nullptr;
    if (chunk != nullptr && kind == kSoundBombTick) {
        Mix_VolumeChunk(chunk, kTickVolume);
    }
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
    haltAllTicks();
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
    if (kind < 0 || kind >= kSoundKinds || mChunks[kind] == nullptr) {
        return -1;
    }
    ++mSoundStarts[kind];
    const int loops = kind == kSoundBombTick ? kLoopForever : kPlayOnce;
    return Mix_PlayChannelTimed(kFirstFreeChannel, mChunks[kind], loops, kNoTimeLimit);
}

void Audio::playMusic(MusicKind kind) {
    Mix_Music* piece = mMusic[kind];
    if (piece == nullptr) {
        return;
    }
    ++mMusicStarts[kind];
    Mix_PlayMusic(piece, kind == kMusicMain ? kPlayOnce : kLoopForever);
}

void Audio::stopMusic() {
    mMusicOn = false;
    sLoopMusicForFinishedCallback.store(nullptr);
    Mix_HaltMusic();
}

void Audio::toggleMusic() {
    if (mMusicOn) {
        stopMusic();
        return;
    }
    mMusicOn = true;
    sLoopMusicForFinishedCallback.store(mMusic[kMusicLoop]);
    Mix_HookMusicFinished(onMainMusicFinished);
    if (mMusic[kMusicMain] != nullptr) {
        playMusic(kMusicMain);
    } else if (mMusic[kMusicLoop] != nullptr) {
        playMusic(kMusicLoop);
    }
}

void Audio::setPaused(bool paused) {
    if (paused) {
        Mix_Pause(kAllChannels);
    } else {
        Mix_Resume(kAllChannels);
    }
}

void Audio::hear(const BoardEvents& events, int dtMs) {
    for (const BoardCell& cell : events.bombsGone) {
        haltTick(cell.x, cell.y);
    }
    for (const BoardCell& cell : events.bombsLaid) {
        // A channel left over from a loaded game would otherwise loop on.
        haltTick(cell.x, cell.y);
        mTickChannel[cell.y][cell.x] = playSound(kSoundBombTick);
    }
    // Several bombs going off together are heard one after another.
    const int gone = static_cast<int>(events.bombsGone.size());
    if (gone > 0) {
        playSound(kSoundExplosion);
        mOwedExplosions += gone - 1;
        mExplosionStaggerMs = kExplosionSoundStaggerMs;
    }
    playOwedExplosion(dtMs);
    if (events.powerUpTaken) {
        playSound(kSoundPowerup);
    }
}

void Audio::playOwedExplosion(int dtMs) {
    if (mOwedExplosions <= 0) {
        return;
    }
    mExplosionStaggerMs -= dtMs;
    if (mExplosionStaggerMs <= 0) {
        playSound(kSoundExplosion);
        --mOwedExplosions;
        mExplosionStaggerMs = kExplosionSoundStaggerMs;
    }
}

void Audio::reset() {
    haltAllTicks();
    mOwedExplosions = 0;
    mExplosionStaggerMs = 0;
}

void Audio::takeOver(const CellTable<bool>& bombCells) {
    reset();
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            if (bombCells[y][x]) {
                mTickChannel[y][x] = playSound(kSoundBombTick);
            }
        }
    }
}

void Audio::haltTick(int x, int y) {
    int& channel = mTickChannel[y][x];
    if (channel >= 0) {
        Mix_HaltChannel(channel);
        channel = -1;
    }
}

void Audio::haltAllTicks() {
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            haltTick(x, y);
        }
    }
}
