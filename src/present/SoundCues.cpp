/*
 * Turns board events into voices started and stopped through the Start and Stop callbacks, keeping
 * one tick voice per cell and a count of owed explosions. Bombs going off together play one
 * explosion at once and the rest one by one over later hear calls.
 */
#include "SoundCues.h"

namespace {

constexpr int kExplosionSoundStaggerMs = 90;

}  // namespace

void SoundCues::hear(const BoardEvents& events, int dtMs) {
    for (const BoardCell& cell : events.bombsGone) {
        stopTick(cell.x, cell.y);
    }
    for (const BoardCell& cell : events.bombsLaid) {
        // A voice left over from a loaded game would otherwise loop on.
        stopTick(cell.x, cell.y);
        mTickVoice[cell.y][cell.x] = mStart(kSoundBombTick);
    }
    // Several bombs going off together are heard one after another.
    const int gone = static_cast<int>(events.bombsGone.size());
    if (gone > 0) {
        mStart(kSoundExplosion);
        // Example: three bombs gone with 30 ms steps start one explosion now and owe two; the 90
        // ms stagger counts down including this step, so the others sound two and five steps
        // later.
        mOwedExplosions += gone - 1;
        mExplosionStaggerMs = kExplosionSoundStaggerMs;
    }
    playOwedExplosion(dtMs);
    if (events.powerUpTaken) {
        mStart(kSoundPowerup);
    }
}

void SoundCues::playOwedExplosion(int dtMs) {
    if (mOwedExplosions <= 0) {
        return;
    }
    mExplosionStaggerMs -= dtMs;
    if (mExplosionStaggerMs <= 0) {
        mStart(kSoundExplosion);
        --mOwedExplosions;
        mExplosionStaggerMs = kExplosionSoundStaggerMs;
    }
}

void SoundCues::reset() {
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            stopTick(x, y);
        }
    }
    mOwedExplosions = 0;
    mExplosionStaggerMs = 0;
}

void SoundCues::takeOver(const CellTable<bool>& bombCells) {
    reset();
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            if (bombCells[y][x]) {
                mTickVoice[y][x] = mStart(kSoundBombTick);
            }
        }
    }
}

void SoundCues::stopTick(int x, int y) {
    int& voice = mTickVoice[y][x];
    if (voice >= 0) {
        mStop(voice);
        // -1 marks a cell without a tick, so stopping the same cell again does nothing.
        voice = -1;
    }
}
