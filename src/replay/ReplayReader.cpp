#include "ReplayReader.h"

#include <climits>

#include "GameSave.h"
#include "Map.h"

namespace {

// The most steps between two hashes: a second of 1 ms steps.
constexpr uint64_t kMaxStepsBetweenHashes = kReplayHashIntervalMs;

bool boardTextReads(const std::string& text) {
    Map probe;
    return probe.deserialize(text);
}

bool gameTextReads(const std::string& text) {
    SavedGame probe;
    return parseGameSave(text, probe);
}

}  // namespace

ReplayReader::ReplayReader(const std::string& bytes, size_t pos) : mBytes(bytes), mPos(pos) {}

ReplayReader::Status ReplayReader::fail(const ByteIn& in, size_t start) {
    mProblem = start;
    if (mBadBoard) {
        return Status::kBadBoard;
    }
    return in.ranOut() ? Status::kTruncated : Status::kDamaged;
}

ReplayReader::Status ReplayReader::next(ReplayRecord& out) {
    if (mEnded) {
        return Status::kEnd;
    }
    ByteIn in(mBytes.data(), mBytes.size(), mPos);
    const size_t start = mPos;
    uint8_t tag = 0;
    if (!in.byte(tag)) {
        mProblem = start;
        return Status::kTruncated;
    }
    out.offset = start;
    if (!readBody(in, tag, out)) {
        return fail(in, start);
    }
    mPos = in.pos();
    if (out.tag == kTagEnd) {
        mEnded = true;
        return Status::kEnd;
    }
    return Status::kRecord;
}

bool ReplayReader::readBody(ByteIn& in, uint8_t tag, ReplayRecord& out) {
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
            if (!readKeyframe(in, out.keyframe)) {
                return false;
            }
            if (!gameTextReads(out.keyframe.game)) {
                mBadBoard = true;
                return false;
            }
            mHaveDt = out.keyframe.dtMs > 0;
            mStepsSinceHash = 0;
            return true;
        case kTagRound:
            return readRound(in, out);
        case kTagSlot:
            return readSlot(in, out);
        case kTagEvent:
            return readEvent(in, out);
        case kTagEnd:
            return in.varint(out.count) && in.u64(out.hash);
        default:
            return false;
    }
}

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

void ReplayReader::resumeAfterKeyframe(size_t pos, const ReplayKeyframe& keyframe) {
    mPos = pos;
    mEnded = false;
    mHaveDt = keyframe.dtMs > 0;
    mStepsSinceHash = 0;
}
