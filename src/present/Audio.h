#pragma once
// The mixer: sound chunks, the two music pieces and a tick loop for every
// live bomb. It exists only with an open audio device; without one the
// engine has no Audio at all and nothing asks whether sound is on.

#include <functional>
#include <memory>

#include "BoardWatch.h"
#include "CellTable.h"
#include "SoundCues.h"
#include "Storage.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

class Audio {
public:
    using SoundKind = ::SoundKind;
    static constexpr SoundKind kSoundExplosion = ::kSoundExplosion;
    static constexpr SoundKind kSoundPowerup = ::kSoundPowerup;
    static constexpr SoundKind kSoundBombTick = ::kSoundBombTick;
    static constexpr int kSoundKinds = ::kSoundKinds;
    enum MusicKind { kMusicMain, kMusicLoop, kMusicKinds };
    // The fuse hiss loops under everything else, so it plays softly (of 128).
    static constexpr int kTickVolume = 24;

    // Opens the default audio device; null (and logged) when there is none.
    static std::unique_ptr<Audio> open();
    // Frees everything loaded and closes the device.
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Loads the game's sounds and music from data/ below the working
    // directory; each file that fails is reported and stays silent.
    using LoadError = std::function<void(const char* path, const char* error)>;
    // The sounds and music of the storage's data directory.
    void loadAll(const Storage& storage, const LoadError& onError);
    bool loadSound(SoundKind kind, const char* path);
    bool loadMusic(MusicKind kind, const char* path);
    // Halts everything and frees what was loaded; safe to call again.
    void unload();

    // Every sound and music start goes through these, so that the starts
    // can be counted. A sound without its chunk does not play; the result is
    // its channel, or -1.
    int playSound(SoundKind kind);
    void playMusic(MusicKind kind);
    // The music key: the main theme (then the loop theme for ever), or off.
    void toggleMusic();
    // Halts the music and forgets the piece the finished hook would start;
    // needed before the music is freed.
    void stopMusic();
    bool musicOn() const { return mMusicOn; }
    // Pausing the game holds every channel, the tick loops with it, and
    // every sound started until it goes on.
    void setPaused(bool paused);

    // Plays what the board did in one step of dtMs: a tick loop per bomb
    // laid, its end when it goes, explosions one after another, pick-ups.
    void hear(const BoardEvents& events, int dtMs);
    // Music and effects loudness, each out of full; true when the effects'
    // loudness changed.
    bool setVolumes(int music, int effects, int full);
    // A fresh round: every tick loop halts and owed explosions are dropped.
    void reset();
    // A world put in place whole: a tick loop for each of its live bombs.
    void takeOver(const CellTable<bool>& bombCells);

    int soundStarts(SoundKind kind) const { return mSoundStarts[kind]; }
    int musicStarts(MusicKind kind) const { return mMusicStarts[kind]; }
    // The channel of the cell's tick loop, or -1.
    int tickChannel(int x, int y) const { return mCues.tickVoice(x, y); }
    int owedExplosions() const { return mCues.owedExplosions(); }
    // The rules by which the board sounds, played on this mixer.
    SoundCues& cues() { return mCues; }
    Mix_Chunk* chunk(SoundKind kind) const { return mChunks[kind]; }
    Mix_Music* music(MusicKind kind) const { return mMusic[kind]; }

private:
    Audio();

    Mix_Chunk* mChunks[kSoundKinds] = {};
    Mix_Music* mMusic[kMusicKinds] = {};
    bool mMusicOn = false;
    bool mPaused = false;
    SoundCues mCues;
    int mSoundStarts[kSoundKinds] = {0, 0, 0};
    int mMusicStarts[kMusicKinds] = {0, 0};
};
