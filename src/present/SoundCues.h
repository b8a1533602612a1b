#pragma once
// What the board's events sound like, as voices started and stopped: a tick
// loop for every bomb while it lies, its explosion when it goes (several in
// one step one after another), a pick-up. The game's mixer and the picture
// export's offline mixer both play these, so a video sounds as the game did.

#include <functional>

#include "BoardWatch.h"
#include "CellTable.h"

enum SoundKind { kSoundExplosion, kSoundPowerup, kSoundBombTick, kSoundKinds };

class SoundCues {
public:
    // start begins a sound (a tick for ever, the others once) and returns
    // its voice, or -1; stop ends a voice.
    using Start = std::function<int(SoundKind kind)>;
    using Stop = std::function<void(int voice)>;
    SoundCues(Start start, Stop stop) : mStart(std::move(start)), mStop(std::move(stop)) {}

    // What the board did in one step of dtMs.
    void hear(const BoardEvents& events, int dtMs);
    // A fresh round: every tick loop stops and owed explosions are dropped.
    void reset();
    // A world put in place whole: a tick loop for each of its live bombs.
    void takeOver(const CellTable<bool>& bombCells);

    // The voice of the cell's tick loop, or -1.
    int tickVoice(int x, int y) const { return mTickVoice[y][x]; }
    int owedExplosions() const { return mOwedExplosions; }

private:
    void stopTick(int x, int y);
    void playOwedExplosion(int dtMs);

    Start mStart;
    Stop mStop;
    CellTable<int> mTickVoice = filledCellTable(-1);
    int mOwedExplosions = 0;
    int mExplosionStaggerMs = 0;
};
