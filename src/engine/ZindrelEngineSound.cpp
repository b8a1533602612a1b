// Sounds and music. Nothing in the rules raises a sound: every step compares
// the board with the previous step, so a client that only copies snapshots
// hears the same bombs, explosions and pick-ups as the server.

#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "ZindrelEngine.h"

namespace {

constexpr int kExplosionSoundStaggerMs = 90;
constexpr int kLoopForever = -1;
constexpr int kPlayOnce = 0;
constexpr int kFirstFreeChannel = -1;
constexpr int kNoTimeLimit = -1;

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

void haltTickChannel(int& channel, bool audioAvailable) {
    if (channel >= 0) {
        if (audioAvailable) {
            Mix_HaltChannel(channel);
        }
        channel = -1;
    }
}

bool livePlayerOnCell(const Player* players, int x, int y) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& p = players[slot];
        if (p.isPlaying() && p.cellX() == x && p.cellY() == y) {
            return true;
        }
    }
    return false;
}

// Cells on the board that hold at least one of the given bombs or flames.
template <typename Cells>
CellTable<bool> cellsHolding(const Cells& cells) {
    CellTable<bool> mask = filledCellTable(false);
    for (const auto& cell : cells) {
        if (Map::inBounds(cell.mX, cell.mY)) {
            mask[cell.mY][cell.mX] = true;
        }
    }
    return mask;
}

// Flames that burn on and on (only from a loaded game) must not overflow.
int addClamped(int value, long long amount) {
    const long long sum = value + amount;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

bool isPowerup(int code) {
    return code == POWERUP_BOMB || code == POWERUP_RANGE;
}

}  // namespace

int ZindrelEngine::playSound(SoundKind kind) {
    Mix_Chunk* chunk = nullptr;
    int loops = kPlayOnce;
    switch (kind) {
        case kSoundExplosion:
            chunk = mExplosionSound;
            break;
        case kSoundPowerup:
            chunk = mPowerupSound;
            break;
        case kSoundBombTick:
            chunk = mBombTickSound;
            loops = kLoopForever;
            break;
        default:
            return -1;
    }
    if (!mAudioAvailable || chunk == nullptr) {
        return -1;
    }
    ++mSoundStarts[kind];
    return Mix_PlayChannelTimed(kFirstFreeChannel, chunk, loops, kNoTimeLimit);
}

void ZindrelEngine::playMusic(MusicKind kind) {
    Mix_Music* piece = kind == kMusicMain ? mMusicMain : mMusicLoop;
    if (!mAudioAvailable || piece == nullptr) {
        return;
    }
    ++mMusicStarts[kind];
    Mix_PlayMusic(piece, kind == kMusicMain ? kPlayOnce : kLoopForever);
}

void ZindrelEngine::stopMusic() {
    mMusicOn = false;
    sLoopMusicForFinishedCallback.store(nullptr);
    if (mAudioAvailable) {
        Mix_HaltMusic();
    }
}

void ZindrelEngine::toggleMusic() {
    if (mMusicOn) {
        stopMusic();
        return;
    }
    mMusicOn = true;
    sLoopMusicForFinishedCallback.store(mMusicLoop);
    if (mAudioAvailable) {
        Mix_HookMusicFinished(onMainMusicFinished);
    }
    if (mMusicMain != nullptr) {
        playMusic(kMusicMain);
    } else if (mMusicLoop != nullptr) {
        playMusic(kMusicLoop);
    }
}

void ZindrelEngine::updateExplosionTiming(int dtMs) {
    const CellTable<bool> burning = cellsHolding(mMap.mExplosions);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const bool keepsBurning = burning[y][x] && mPrevExplosionMask[y][x];
            mExplosionAgeMs[y][x] = keepsBurning ? addClamped(mExplosionAgeMs[y][x], dtMs) : 0;
        }
    }
    mPrevExplosionMask = burning;

    const CellTable<bool> bombs = cellsHolding(mMap.mBombs);
    int gone = 0;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const bool prev = mPrevBombMask[y][x];
            const bool cur = bombs[y][x];
            if (!prev && cur) {
                ++mTestmodeBombsPlaced;
                // A channel left over from a loaded game would otherwise loop on.
                haltTickChannel(mBombTickChannel[y][x], mAudioAvailable);
                mBombTickChannel[y][x] = playSound(kSoundBombTick);
            } else if (prev && !cur) {
                ++gone;
                haltTickChannel(mBombTickChannel[y][x], mAudioAvailable);
            }
        }
    }
    mPrevBombMask = bombs;
    mTestmodeBombsExploded += gone;

    // Several bombs going off together are heard one after another.
    if (gone > 0) {
        playSound(kSoundExplosion);
        mQueuedExplosionSounds += gone - 1;
        mExplosionSoundStaggerMs = kExplosionSoundStaggerMs;
    }
    if (mQueuedExplosionSounds > 0) {
        mExplosionSoundStaggerMs -= dtMs;
        if (mExplosionSoundStaggerMs <= 0) {
            playSound(kSoundExplosion);
            --mQueuedExplosionSounds;
            mExplosionSoundStaggerMs = kExplosionSoundStaggerMs;
        }
    }
}

void ZindrelEngine::updatePowerupSound() {
    bool pickedUp = false;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const int now = mMap.mGrid[y][x];
            if (isPowerup(mPrevGrid[y][x]) && now == EMPTY && livePlayerOnCell(mPlayers, x, y)) {
                pickedUp = true;
            }
            mPrevGrid[y][x] = now;
        }
    }
    if (pickedUp) {
        playSound(kSoundPowerup);
    }
}

void ZindrelEngine::resetSoundBookkeeping() {
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            mExplosionAgeMs[y][x] = 0;
            mPrevExplosionMask[y][x] = false;
            mPrevBombMask[y][x] = false;
            haltTickChannel(mBombTickChannel[y][x], mAudioAvailable);
            mPrevGrid[y][x] = mMap.mGrid[y][x];
        }
    }
    mQueuedExplosionSounds = 0;
    mExplosionSoundStaggerMs = 0;
}

void ZindrelEngine::takeOverSoundBookkeeping() {
    CellTable<bool> bombs = filledCellTable(false);
    for (const Bomb& bomb : mMap.mBombs) {
        if (!bomb.mExploded && Map::inBounds(bomb.mX, bomb.mY)) {
            bombs[bomb.mY][bomb.mX] = true;
        }
    }
    // A flame burns 500 ms, so it has burned for what it no longer has left;
    // the last flame listed for a cell decides.
    CellTable<bool> flames = filledCellTable(false);
    CellTable<int> ages = filledCellTable(0);
    for (const ExplosionCell& cell : mMap.mExplosions) {
        if (Map::inBounds(cell.mX, cell.mY)) {
            flames[cell.mY][cell.mX] = true;
            ages[cell.mY][cell.mX] =
                addClamped(Map::kBurnMs, -static_cast<long long>(cell.mRemainingMs));
        }
    }
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            mPrevGrid[y][x] = mMap.mGrid[y][x];
            haltTickChannel(mBombTickChannel[y][x], mAudioAvailable);
            if (bombs[y][x]) {
                mBombTickChannel[y][x] = playSound(kSoundBombTick);
            }
        }
    }
    mPrevBombMask = bombs;
    mPrevExplosionMask = flames;
    mExplosionAgeMs = ages;
    mQueuedExplosionSounds = 0;
    mExplosionSoundStaggerMs = 0;
}
