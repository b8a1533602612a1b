#pragma once
// The pace of an export: picture k (from 1) shows the world after the first
// step that ends at or after k/fps s, so a replay of T seconds gives
// ceil(T·fps) pictures whatever its step lengths. A step longer than a
// picture's time shows in several pictures in a row. A file that begins
// later (a slice) begins with the first picture after its start, so that its
// pictures are the original's.

#include <cstdint>
#include <functional>

class ReplayPlayer;

class ReplayPictures {
public:
    ReplayPictures(ReplayPlayer& player, int fps);

    // Told of each step on the way (its length), or of a jump over a
    // damaged stretch to the keyframe after it (jumped, no length).
    using StepSeen = std::function<void(int dtMs, bool jumped)>;
    // Plays on to the next picture's time; false when the replay ended before
    // it.
    bool next(const StepSeen& onStep);
    // The replay time the first picture's interval begins at.
    uint64_t startMs() const { return timeOf(0); }
    // Pictures so far.
    uint64_t count() const { return mCount; }
    // The time the file's picture k stands for, in ms rounded up.
    uint64_t timeOf(uint64_t picture) const;

private:
    ReplayPlayer& mPlayer;
    int mFps;
    uint64_t mSkipped;  // pictures before the file's start
    uint64_t mCount = 0;
};
