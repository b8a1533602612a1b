#pragma once
// Reads a replay record by record from bytes held in memory. Every value is
// checked against what the writer can produce before anything uses it: a
// hostile file ends as damaged or truncated, never with a crash, a hang or
// an allocation beyond the file's own size.

#include <cstdint>
#include <string>

#include "ReplayFormat.h"
#include "ReplayWorld.h"

struct ReplayRecord {
    ReplayTag tag = kTagEnd;
    size_t offset = 0;  // of its first byte
    // Where a reader starts to read this record again: its offset, or in a
    // file of blocks the start of the block it begins (keyframes do).
    size_t resumeOffset = 0;
    int dtMs = 0;        // kTagStep
    uint64_t count = 0;  // kTagRun: steps; kTagEnd: all steps of the file
    uint8_t input = 0;   // kTagInput, packed
    bool hold = false;   // kTagHold
    uint64_t hash = 0;   // kTagHash, kTagEnd
    ReplayKeyframe keyframe;
    RoundStart roundKind = RoundStart::kSeed;  // kTagRound
    uint32_t seed = 0;
    std::string text;  // board or saved-game text of a loaded round
    uint8_t spawned = 0;
    int slot = 0;  // kTagSlot
    SlotAction action = SlotAction::kSpawn;
    SlotController controller = SlotController::kNone;
    std::string script;
    ReplayEventKind event = ReplayEventKind::kNewGame;  // kTagEvent
    int winner = -1;
    int round = 0;
    int wins[kPlayerSlots] = {0, 0, 0, 0};
    bool newRound = false;  // kTagWorld
    ReplayWorld world;
};

class ReplayReader {
public:
    enum class Status {
        kRecord,
        kEnd,        // the end mark was read
        kTruncated,  // the bytes stop before the end mark
        kDamaged,    // a record no writer makes
        kBadBoard,   // a board or game this world cannot hold
    };

    // bytes must outlive the reader; pos: just after the header, or where a
    // record's resumeOffset says.
    ReplayReader(const std::string& bytes, size_t pos, int formatVersion);

    Status next(ReplayRecord& out);

    // After a damaged or cut place in a file of blocks: on to the next whole
    // block that begins with a keyframe at or after step and timeMs, so that
    // next() reads that keyframe. False when there is none.
    bool resync(uint64_t step, uint64_t timeMs);

    size_t pos() const { return mPos; }
    // Where the last failed record began.
    size_t problemOffset() const { return mProblem; }

private:
    bool blocks() const { return mVersion >= kReplayFirstBlockVersion; }
    Status openBlock();
    bool keyframeBlockAt(size_t pos, uint64_t step, uint64_t timeMs);
    Status fail(const ByteIn& in, size_t start);
    bool readBody(ByteIn& in, uint8_t tag, ReplayRecord& out);
    bool readStepCount(ByteIn& in, ReplayRecord& out);
    bool readRound(ByteIn& in, ReplayRecord& out);
    bool readSlot(ByteIn& in, ReplayRecord& out);
    bool readEvent(ByteIn& in, ReplayRecord& out);

    const std::string* mBytes;
    size_t mPos;
    int mVersion;
    size_t mBlockStart = 0;
    size_t mBlockEnd = 0;  // of the open block's payload; 0 before the first
    // Bytes resync may still check: a hostile file of false marks costs a
    // bounded multiple of its size.
    size_t mResyncBudget;
    size_t mProblem = 0;
    // The bytes of the last world record since the keyframe: what the next
    // one changes.
    std::string mWorldBase;
    bool mHaveDt = false;
    bool mEnded = false;
    bool mBadBoard = false;
    // Steps since the last hash: the writer never lets a second pass without
    // one, and a step takes at least 1 ms, so a run past this is no replay.
    uint64_t mStepsSinceHash = 0;
};
