#pragma once
// Plays a replay back into a world of its own: no computer players, no
// scripts, no keyboard; the inputs in the file drive the ants. Checks every
// hash and keyframe on the way, and seeks through the keyframes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReplayFormat.h"
#include "ReplayReader.h"
#include "ReplayWorld.h"
#include "network.h"

class ReplayPlayer {
public:
    enum class Open {
        kOk,
        kNotReplay,
        kNewerVersion,
        kOtherWorld,  // another board size or slot count, or a board it cannot hold
        kCutHeader,   // the file stops inside its header
        kDamaged,     // a header value no writer makes
    };

    ReplayPlayer() = default;
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // Takes the file's bytes, reads the header and runs through the records
    // once (without playing them) to learn their length and keyframes. Plays
    // from the start afterwards. Anything but kOk leaves nothing to play.
    Open open(std::string bytes);
    // Why open refused, in a line for the player.
    std::string refusal() const { return mRefusal; }

    enum class Step {
        kStepped,
        kEnd,      // the end mark: everything played
        kCut,      // truncated or damaged here; endMessage says where
        kSkipped,  // over a damaged stretch to the keyframe after it; no step played
    };
    // Plays the records up to and including the next step.
    Step step();
    bool finished() const { return mFinished; }

    void restart();
    // To the first step that ends at or after timeMs (or the last one),
    // through the nearest keyframe before it.
    void seekToTime(uint64_t timeMs);
    // To just after that many steps, the same way.
    void seekToStep(uint64_t step);

    // A hash or keyframe that did not match the world played so far.
    bool mismatched() const { return mMismatch; }
    uint64_t mismatchStep() const { return mMismatchStep; }
    uint64_t lastMatchedStep() const { return mLastMatchedStep; }

    // What the scan found: the whole length, and how the file ends.
    uint64_t totalSteps() const { return mTotalSteps; }
    uint64_t totalMs() const { return mTotalMs; }
    int totalRounds() const { return mTotalRounds; }
    ReplayReader::Status ending() const { return mEnding; }
    size_t fileBytes() const { return mBytes.size(); }
    size_t keyframeCount() const { return mKeyframes.size(); }
    uint64_t keyframeStep(size_t index) const { return mKeyframes[index].step; }
    // Where and how a truncated or damaged file stops.
    std::string endMessage() const;

    // Damaged stretches that playback goes over, from keyframe to keyframe
    // (files of blocks only): where each begins and where play goes on.
    struct Gap {
        size_t offset;      // the damaged place
        uint64_t lastGood;  // steps played before it
        size_t keyframe;    // index of the keyframe play goes on from
    };
    size_t gapCount() const { return mGaps.size(); }
    const Gap& gap(size_t index) const { return mGaps[index]; }
    std::string gapMessage(size_t index) const;
    // Where a file that begins with a keyframe (a slice, a later part)
    // begins: 0 for one that begins with a round.
    uint64_t firstStep() const { return mFirstStep; }
    uint64_t firstTimeMs() const { return mFirstTimeMs; }

    // Told of every record playback applies, after it took effect (steps
    // aside): what a slice copies.
    void onRecord(std::function<void(const ReplayRecord&)> seen) { mSeen = std::move(seen); }
    // The length of the last step played, and each slot's input byte as the
    // next step applies it.
    int lastStepMs() const { return mDtMs; }
    uint8_t inputByte(int slot) const { return mInputBytes[slot & 3]; }
    // A keyframe of where playback stands: the world and everything a file
    // that begins here needs.
    ReplayKeyframe keyframeNow() const;

    const ReplayHeader& header() const { return mHeader; }
    const ReplayWorld& world() const { return mWorld; }
    uint64_t steps() const { return mSteps; }
    uint64_t timeMs() const { return mTimeMs; }
    int rounds() const { return mRounds; }
    bool held() const { return mHeld; }
    // Who plays each slot now.
    const ReplaySlot& slot(int index) const { return mSlots[index]; }
    int matchRound() const { return mMatchRound; }
    int wins(int slot) const { return isPlayerSlot(slot) ? mWins[slot] : 0; }
    // The result of the last decided round, -1 for a draw; -2 before one.
    int lastRoundWinner() const { return mLastRoundWinner; }
    int matchWinner() const { return mMatchWinner; }

private:
    struct KeyframeMark {
        size_t offset;
        uint64_t step;
        uint64_t timeMs;
        ReplaySlot slots[kPlayerSlots];
    };

    struct ScanState;
    bool scan();
    void scanRecord(const ReplayRecord& r, ScanState& state);
    void read(const ReplayRecord& r);
    bool crossGap(size_t problemOffset);
    void takeKeyframe(const ReplayKeyframe& k, const ReplaySlot* slots);
    void apply(const ReplayRecord& r);
    void applyRound(const ReplayRecord& r);
    void applySlot(const ReplayRecord& r);
    void applyEvent(const ReplayRecord& r);
    void checkHash(uint64_t hash);
    void checkKeyframe(const ReplayKeyframe& k);
    void playStep();
    void fromKeyframe(const KeyframeMark& mark);
    void jumpNear(const KeyframeMark* mark, bool behind);
    const KeyframeMark* lastKeyframeBefore(uint64_t step, uint64_t timeMs) const;

    std::string mBytes;
    std::string mRefusal;
    ReplayHeader mHeader;
    size_t mBodyStart = 0;
    std::unique_ptr<ReplayReader> mReader;
    ReplayRecord mRecord;

    uint64_t mTotalSteps = 0;
    uint64_t mTotalMs = 0;
    int mTotalRounds = 0;
    ReplayReader::Status mEnding = ReplayReader::Status::kEnd;
    size_t mEndOffset = 0;
    std::vector<KeyframeMark> mKeyframes;
    std::vector<Gap> mGaps;
    uint64_t mFirstStep = 0;
    uint64_t mFirstTimeMs = 0;
    std::function<void(const ReplayRecord&)> mSeen;
    uint8_t mInputBytes[kPlayerSlots] = {0x00, 0x40, 0x80, 0xc0};

    ReplayWorld mWorld;
    StepInputs mStepInputs;  // the inputs the next step applies
    ReplaySlot mSlots[kPlayerSlots];
    int mDtMs = 0;
    uint64_t mPendingRun = 0;
    bool mHeld = false;
    bool mFinished = false;
    // The next keyframe read puts the world in place rather than being
    // checked: at the start and after a damaged stretch.
    bool mNeedWorld = true;
    uint64_t mSteps = 0;
    uint64_t mTimeMs = 0;
    int mRounds = 0;
    int mMatchRound = 0;
    int mWins[kPlayerSlots] = {0, 0, 0, 0};
    int mLastRoundWinner = -2;
    int mMatchWinner = -2;
    bool mMismatch = false;
    uint64_t mMismatchStep = 0;
    uint64_t mLastMatchedStep = 0;
};

// What --verify-replay tells: exit code 0 (every hash matched to the end),
// 1 (differs, truncated or damaged) or 2 (refused), and one line.
struct ReplayVerdict {
    int exitCode = 0;
    std::string message;
    uint64_t lastGoodStep = 0;  // before the first fault, or every step
};
ReplayVerdict verifyReplay(std::string bytes);
// The whole file, up to the largest the recorder writes; false when it can't
// be read or is larger.
bool readReplayFile(const std::string& path, std::string& bytes);
ReplayVerdict verifyReplayFile(const std::string& path);
