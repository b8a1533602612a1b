/*
 * Reads replay records one at a time from bytes held in memory. In a file of blocks, next opens
 * and checks the following block whenever the reader passes the end of the current one. It then
 * reads a tag byte, and readBody hands off to a parser for that tag, which rejects any value
 * outside what a writer produces. State carried between records includes the steps since the last
 * hash, whether a step length is known, and the world bytes that the next world record changes.
 * After a failure, resync searches forward for a keyframe block to go on from, and a byte budget
 * bounds that search.
 */
#include "ReplayReader.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "GameSave.h"
#include "Map.h"

namespace {

// The most steps between two hashes: a second of 1 ms steps.
constexpr uint64_t kMaxStepsBetweenHashes = kReplayHashIntervalMs;

// Loads the text into a scratch Map that is then thrown away; only whether it parses matters.
bool boardTextReads(const std::string& text) {
    Map probe;
    return probe.deserialize(text);
}

bool gameTextReads(const std::string& text) {
    SavedGame probe;
    return parseGameSave(text, probe);
}

}  // namespace

// The resync budget is four times the file plus one largest block: for a 1,000-byte file, resync
// checks at most 4,000 + kReplayMaxBlockBytes bytes of candidate blocks.
ReplayReader::ReplayReader(const std::string& bytes, size_t pos, int formatVersion)
    : mBytes(&bytes),
      mPos(pos),
      mVersion(formatVersion),
      mResyncBudget(4 * bytes.size() + kReplayMaxBlockBytes) {}

// mBadBoard means the record was well formed but its board or game text did not load, so it
// outranks truncated and damaged.
ReplayReader::Status ReplayReader::fail(const ByteIn& in, size_t start) {
    mProblem = start;
    if (mBadBoard) {
        return Status::kBadBoard;
    }
    // Inside a block whose checksum held, a record cut short is no cut file.
    return in.ranOut() && !blocks() ? Status::kTruncated : Status::kDamaged;
}

// A block that checks bounds every read to its payload, from payloadAt to mBlockEnd; a cut block
// counts as truncated, and any other failure as damaged, both reported at the block's start.
ReplayReader::Status ReplayReader::openBlock() {
    size_t payloadAt = 0;
    size_t payloadBytes = 0;
    const BlockCheck check = checkReplayBlock(*mBytes, mPos, payloadAt, payloadBytes);
    if (check != BlockCheck::kOk) {
        mProblem = mPos;
        return check == BlockCheck::kCut ? Status::kTruncated : Status::kDamaged;
    }
    mBlockStart = mPos;
    mPos = payloadAt;
    mBlockEnd = payloadAt + payloadBytes;
    return Status::kRecord;
}

// Once the end mark is read, mEnded makes every later call return kEnd without reading.
ReplayReader::Status ReplayReader::next(ReplayRecord& out) {
    if (mEnded) {
        return Status::kEnd;
    }
    if (blocks() && mPos >= mBlockEnd) {
        const Status opened = openBlock();
        if (opened != Status::kRecord) {
            return opened;
        }
    }
    // In a file of blocks the limit is the payload's end, so no record can run on into the next
    // block's head.
    ByteIn in(mBytes->data(), blocks() ? mBlockEnd : mBytes->size(), mPos);
    const size_t start = mPos;
    uint8_t tag = 0;
    if (!in.byte(tag)) {
        mProblem = start;
        return Status::kTruncated;
    }
    out.offset = start;
    // Only a record directly after a block head can be resumed, by reopening that block; any other
    // record inside a block gets SIZE_MAX.
    const bool opensBlock = start == mBlockStart + kReplayBlockHeadBytes;
    out.resumeOffset = !blocks() ? start : opensBlock ? mBlockStart : SIZE_MAX;
    if (!readBody(in, tag, out)) {
        return fail(in, start);
    }
    // The position moves on only after a whole record reads, so a failed call leaves pos at the
    // record's start.
    mPos = in.pos();
    if (out.tag == kTagEnd) {
        mEnded = true;
        return Status::kEnd;
    }
    return Status::kRecord;
}

bool ReplayReader::readBody(ByteIn& in, uint8_t tag, ReplayRecord& out) {
    // The low seven bits are the step's length in ms, from 1 to kReplayMaxStepMs; a step is
    // refused once the steps since the last hash have reached the limit.
    if ((tag & kTagStep) != 0) {
        const int dt = tag & 0x7f;
        if (dt < 1 || dt > kReplayMaxStepMs || mStepsSinceHash >= kMaxStepsBetweenHashes) {
            return false;
        }
        out.tag = kTagStep;
        out.dtMs = dt;
        mHaveDt = true;
        ++mStepsSinceHash;
        return true;
    }
    out.tag = static_cast<ReplayTag>(tag);
    switch (tag) {
        case kTagRun:
            return readStepCount(in, out);
        case kTagInput:
            return in.byte(out.input);
        case kTagHold: {
            uint8_t hold = 0;
            if (!in.byte(hold) || hold > 1) {
                return false;
            }
            out.hold = hold == 1;
            return true;
        }
        case kTagHash:
            mStepsSinceHash = 0;
            return in.u64(out.hash);
        case kTagKeyframe:
            if (!readKeyframe(in, mVersion, out.keyframe)) {
                return false;
            }
            if (!gameTextReads(out.keyframe.game)) {
                mBadBoard = true;
                return false;
            }
            // A keyframe carries its own step length, so runs can follow it directly unless its
            // dtMs is 0; it also restarts the hash count and empties the world base.
            mHaveDt = out.keyframe.dtMs > 0;
            mStepsSinceHash = 0;
            mWorldBase.clear();
            return true;
        case kTagWorld:
            return readWorldRecord(in, mWorldBase, out.newRound, out.world);
        case kTagRound:
            return readRound(in, out);
        case kTagSlot:
            return readSlot(in, out);
        case kTagEvent:
            return readEvent(in, out);
        case kTagEnd:
            // The end mark holds the file's total step count and a final hash.
            return in.varint(out.count) && in.u64(out.hash);
        default:
            return false;
    }
}

// A run repeats the last step length, so it needs one to be known; its count must be at least 1
// and must keep the steps since the hash within the limit, so with the counter one short of the
// limit only a run of 1 reads.
bool ReplayReader::readStepCount(ByteIn& in, ReplayRecord& out) {
    if (!in.varint(kMaxStepsBetweenHashes, out.count) || !mHaveDt || out.count == 0 ||
        mStepsSinceHash + out.count > kMaxStepsBetweenHashes) {
        return false;
    }
    mStepsSinceHash += out.count;
    return true;
}

bool ReplayReader::readRound(ByteIn& in, ReplayRecord& out) {
    uint8_t kind = 0;
    // A seed round carries a u32, while board and game rounds carry bounded text; spawned must fit
    // in the low four bits.
    if (!in.byte(kind) || kind > static_cast<uint8_t>(RoundStart::kGame)) {
        return false;
    }
    out.roundKind = static_cast<RoundStart>(kind);
    out.text.clear();
    const bool read = out.roundKind == RoundStart::kSeed
                          ? in.u32(out.seed)
                          : in.text(kReplayMaxGameTextBytes, out.text);
    if (!read || !in.byte(out.spawned) || out.spawned > 0x0f) {
        return false;
    }
    // mBadBoard is set or cleared on every round, so one good round clears an earlier bad one.
    const bool fits =
        out.roundKind == RoundStart::kSeed ||
        (out.roundKind == RoundStart::kBoard ? boardTextReads(out.text) : gameTextReads(out.text));
    mBadBoard = !fits;
    return fits;
}

bool ReplayReader::readSlot(ByteIn& in, ReplayRecord& out) {
    uint8_t slot = 0;
    uint8_t action = 0;
    uint8_t controller = 0;
    if (!in.byte(slot) || !in.byte(action) || !in.byte(controller) ||
        !in.text(kReplayMaxNameBytes, out.script)) {
        return false;
    }
    // Ranges are checked only after every field has read, so a record that runs out of bytes is
    // reported by fail as running out rather than as out of range.
    if (slot >= kPlayerSlots || action >= kSlotActionCount || controller >= kSlotControllerCount) {
        return false;
    }
    out.slot = slot;
    out.action = static_cast<SlotAction>(action);
    out.controller = static_cast<SlotController>(controller);
    return true;
}

bool ReplayReader::readEvent(ByteIn& in, ReplayRecord& out) {
    uint8_t kind = 0;
    if (!in.byte(kind) || kind > static_cast<uint8_t>(ReplayEventKind::kMatchResult)) {
        return false;
    }
    out.event = static_cast<ReplayEventKind>(kind);
    // A new-game event has no further fields, a match result has only a winner, and a round result
    // adds the round number and each slot's wins; a winner of -1 is a draw.
    if (out.event == ReplayEventKind::kNewGame) {
        return true;
    }
    int64_t winner = 0;
    if (!in.signedVarint(winner) || winner < -1 || winner >= kPlayerSlots) {
        return false;
    }
    out.winner = static_cast<int>(winner);
    if (out.event == ReplayEventKind::kMatchResult) {
        return true;
    }
    uint64_t round = 0;
    if (!in.varint(INT_MAX, round)) {
        return false;
    }
    out.round = static_cast<int>(round);
    for (int& w : out.wins) {
        uint64_t wins = 0;
        if (!in.varint(INT_MAX, wins)) {
            return false;
        }
        w = static_cast<int>(wins);
    }
    return true;
}

// The candidate's claimed length, clipped to the bytes left, is charged to the budget first; a
// block that would overdraw it sets the budget to 0, which ends resync's search.
bool ReplayReader::keyframeBlockAt(size_t pos, uint64_t step, uint64_t timeMs) {
    const std::string& bytes = *mBytes;
    if (bytes.size() - pos < kReplayBlockHeadBytes) {
        return false;
    }
    ByteIn head(bytes.data(), bytes.size(), pos + sizeof kReplayBlockMark);
    uint32_t length = 0;
    head.u32(length);
    const size_t cost = std::min<size_t>(length, bytes.size() - pos);
    if (cost > mResyncBudget) {
        mResyncBudget = 0;
        return false;
    }
    mResyncBudget -= cost;
    size_t payloadAt = 0;
    size_t payloadBytes = 0;
    if (checkReplayBlock(bytes, pos, payloadAt, payloadBytes) != BlockCheck::kOk ||
        static_cast<uint8_t>(bytes[payloadAt]) != kTagKeyframe) {
        return false;
    }
    ByteIn in(bytes.data(), payloadAt + payloadBytes, payloadAt + 1);
    ReplayKeyframe k;
    // The keyframe must not go back before the given step and time, and its game text must load,
    // or playing on from it could not work.
    return readKeyframe(in, mVersion, k) && k.step >= step && k.timeMs >= timeMs &&
           gameTextReads(k.game);
}

bool ReplayReader::resync(uint64_t step, uint64_t timeMs) {
    if (!blocks()) {
        return false;
    }
    const std::string mark(kReplayBlockMark, sizeof kReplayBlockMark);
    // The search begins one byte past the failed place, so a mark exactly there is never taken
    // again.
    for (size_t at = mBytes->find(mark, mProblem + 1); at != std::string::npos && mResyncBudget > 0;
         at = mBytes->find(mark, at + 1)) {
        if (keyframeBlockAt(at, step, timeMs)) {
            mPos = at;
            mBlockStart = at;
            // With mBlockEnd at 0, the next call to next() opens the found block at mPos.
            mBlockEnd = 0;
            mEnded = false;
            mBadBoard = false;
            return true;
        }
    }
    return false;
}
