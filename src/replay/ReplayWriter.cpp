/*
 * Records a replay into memory as the game runs: records go through mOut into the open block
 * mBlock, and closeBlock moves a finished block onto mBytes after the header the constructor
 * wrote. Runs of steps wait in the pending counters until another record or a block boundary
 * flushes them. advance counts game time and, at fixed intervals, adds a hash (which closes the
 * block) or a keyframe (which seals and then opens a block). Once a file reaches mRollBytes,
 * rollOver ends it and starts a new header and keyframe in the same buffer, marking the boundary
 * in mSplits. takeBytes hands the closed bytes to the caller one file at a time.
 */
#include "ReplayWriter.h"

#include <algorithm>
#include <utility>

namespace {

// A slot, or -1 for a draw.
int winnerOf(int winner) {
    // Clamps any value to the range -1..kPlayerSlots-1, so winnerOf(-2) is -1 (a draw) and a value
    // past the last slot becomes the last slot.
    return std::min(std::max(winner, -1), kPlayerSlots - 1);
}

}  // namespace

ReplayWriter::ReplayWriter(const ReplayHeader& header)
    : mHeader(header), mFormatVersion(header.formatVersion) {
    // The header goes straight into mBytes and counts toward the first file's size, so the roll
    // check in advance includes it.
    writeReplayHeader(header, mBytes);
    // mSlots starts from the header's slots so that the first keyframe records who plays each slot
    // even before any slotChanged call.
    mFileBytes = mBytes.size();
    std::copy(header.slots, header.slots + kPlayerSlots, mSlots);
}

void ReplayWriter::closeBlock() {
    // An empty block writes nothing, so calling seal or closeBlock twice in a row adds no bytes.
    if (mBlock.empty()) {
        return;
    }
    const size_t before = mBytes.size();
    // From kReplayFirstBlockVersion on, appendReplayBlock wraps the records. Older formats append
    // the bare records, so a block there is only a flush point.
    if (mFormatVersion >= kReplayFirstBlockVersion) {
        appendReplayBlock(mBlock, mBytes);
    } else {
        mBytes += mBlock;
    }
    // Adds what mBytes actually grew by, the wrapped length rather than mBlock.size().
    mFileBytes += mBytes.size() - before;
    mBlock.clear();
}

void ReplayWriter::rollOver(const ReplayWorldView& world) {
    // Closes the current file with its end mark and flushes its last block, so the split below
    // falls exactly after it.
    finish(world);
    mSplits.push_back(mBytes.size());
    ReplayHeader next = mHeader;
    // The new file's header names the current players, not the ones the recording started with.
    std::copy(mSlots, mSlots + kPlayerSlots, next.slots);
    const size_t before = mBytes.size();
    writeReplayHeader(next, mBytes);
    // From here mFileBytes counts only the new file, starting with its header.
    mFileBytes = mBytes.size() - before;
    // The new file begins with the whole world, as a seek would find it.
    mSinceKeyframeMs = 0;
    writeKeyframe(world);
}

void ReplayWriter::seal() {
    flushSteps();
    closeBlock();
}

void ReplayWriter::flushSteps() {
    if (mPendingSteps == 0) {
        return;
    }
    // One byte says a step and its length; a run repeats the last length.
    if (mPendingSteps == 1 || mPendingDt != mLastDt) {
        // Example: five pending 16 ms steps after a 17 ms step give a step byte for 16 and then a
        // run of 4. Five pending 16 ms steps after a 16 ms step give only a run of 5. A single
        // pending step always gets its own step byte.
        mOut.byte(static_cast<uint8_t>(kTagStep | mPendingDt));
        --mPendingSteps;
    }
    if (mPendingSteps > 0) {
        mOut.byte(kTagRun);
        mOut.varint(mPendingSteps);
    }
    // Later runs repeat this length, so it must match what the reader last saw.
    mLastDt = mPendingDt;
    mPendingSteps = 0;
}

void ReplayWriter::startRound(RoundStart kind, uint32_t seed, const std::string& text,
                              const ReplayWorldView& world) {
    flushSteps();
    uint8_t spawned = 0;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // One bit per active slot. Slots 0 and 2 active give 0b101, which is 5.
        spawned |= world.players[slot].mActive ? static_cast<uint8_t>(1u << slot) : 0;
    }
    mOut.byte(kTagRound);
    mOut.byte(static_cast<uint8_t>(kind));
    if (kind == RoundStart::kSeed) {
        mOut.u32(seed);
    } else {
        mOut.text(text);
    }
    // A loaded game carries its players in its saved-game text, so its mask is written as 0.
    mOut.byte(kind == RoundStart::kGame ? 0 : spawned);
    ++mRounds;
    // A board that comes out otherwise shows at once.
    writeHash(world);
}

void ReplayWriter::beginAt(const ReplayKeyframe& k) {
    // The counters resume from the keyframe, so steps, time, inputs and match state continue from
    // where the source playback stood.
    mSteps = k.step;
    mTimeMs = k.timeMs;
    mLastDt = k.dtMs;
    mHeld = k.held;
    std::copy(k.inputs, k.inputs + kPlayerSlots, mInputs);
    mRounds = k.rounds;
    mMatchRound = k.matchRound;
    std::copy(k.wins, k.wins + kPlayerSlots, mWins);
    mLastRoundWinner = k.lastRoundWinner;
    mMatchWinner = k.matchWinner;
    std::copy(k.slots, k.slots + kPlayerSlots, mSlots);
    // Whatever was buffered is closed first, so the keyframe is the first record of its own block.
    seal();
    mOut.byte(kTagKeyframe);
    ::writeKeyframe(k, mFormatVersion, mOut);
    // The next world record after this keyframe is written whole, with no base.
    mWorldBase.clear();
}

void ReplayWriter::slotChanged(int slot, SlotAction action, SlotController controller,
                               const std::string& script) {
    // Slot numbers outside the player slots are ignored and write no record.
    if (!isPlayerSlot(slot)) {
        return;
    }
    flushSteps();
    mOut.byte(kTagSlot);
    mOut.byte(static_cast<uint8_t>(slot));
    mOut.byte(static_cast<uint8_t>(action));
    mOut.byte(static_cast<uint8_t>(controller));
    // The script is cut to kReplayMaxNameBytes both in the file and in mSlots, so later keyframes
    // hold the same name the record did.
    mOut.text(script.substr(0, kReplayMaxNameBytes));
    mSlots[slot] = ReplaySlot{controller, script.substr(0, kReplayMaxNameBytes)};
}

void ReplayWriter::newGame() {
    flushSteps();
    mOut.byte(kTagEvent);
    mOut.byte(static_cast<uint8_t>(ReplayEventKind::kNewGame));
    // Resets the match state that keyframes capture, matching what a reader does on this event.
    mMatchRound = 0;
    std::fill(mWins, mWins + kPlayerSlots, 0);
    mLastRoundWinner = -2;
    mMatchWinner = -2;
}

void ReplayWriter::roundResult(int winner, int round, const int* wins) {
    flushSteps();
    mOut.byte(kTagEvent);
    mOut.byte(static_cast<uint8_t>(ReplayEventKind::kRoundResult));
    mOut.signedVarint(winnerOf(winner));
    // A negative round is written as 0. wins must point to kPlayerSlots counts, and any negative
    // count is also written as 0.
    mOut.varint(static_cast<uint64_t>(std::max(round, 0)));
    mMatchRound = std::max(round, 0);
    mLastRoundWinner = winnerOf(winner);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        mWins[slot] = std::max(wins[slot], 0);
        mOut.varint(static_cast<uint64_t>(mWins[slot]));
    }
}

void ReplayWriter::matchResult(int winner) {
    flushSteps();
    mOut.byte(kTagEvent);
    mOut.byte(static_cast<uint8_t>(ReplayEventKind::kMatchResult));
    mOut.signedVarint(winnerOf(winner));
    mMatchWinner = winnerOf(winner);
}

void ReplayWriter::noteInputs(const AppliedInputs& applied) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // An input nobody applied leaves no trace, whatever its bits.
        const bool on = applied.applied[slot];
        // The packed byte is compared with the last one written for the slot, and only a change
        // produces a record. The initial mInputs values match the keyframe defaults, so the first
        // step writes only slots whose input differs.
        const uint8_t packed = packInput(slot, on, on ? applied.input[slot] : NetInputMsg());
        if (packed != mInputs[slot]) {
            flushSteps();
            mOut.byte(kTagInput);
            mOut.byte(packed);
            mInputs[slot] = packed;
        }
    }
}

void ReplayWriter::stepped(int dtMs, const StepReport& report, const AiController& ai,
                           const ReplayWorldView& world) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // Takeovers are recorded before the step's inputs, so a reader sees the new controller
        // before the step that uses it.
        if (report.takenOver[static_cast<std::size_t>(slot)]) {
            const std::string script = ai.scriptName(slot);
            slotChanged(slot, SlotAction::kSpawn, computerController(script), script);
        }
    }
    step(dtMs, report.applied, false, world);
}

void ReplayWriter::step(int dtMs, const AppliedInputs& applied, bool held,
                        const ReplayWorldView& world) {
    // dt is clamped to 1..kReplayMaxStepMs. Example: 0 becomes 1, and a long stall becomes
    // kReplayMaxStepMs.
    dtMs = std::min(std::max(dtMs, 1), kReplayMaxStepMs);
    // The size check runs before this step's records are added, so a block can go past the target
    // by one step's records.
    if (mBlock.size() >= kReplayBlockTargetBytes) {
        seal();
    }
    noteInputs(applied);
    // A hold record is written only when the held state changes.
    if (held != mHeld) {
        flushSteps();
        mOut.byte(kTagHold);
        mOut.byte(held ? 1 : 0);
        mHeld = held;
    }
    advance(dtMs, world);
}

void ReplayWriter::worldStep(int dtMs, const ReplayWorld& world, bool changed, bool newRound) {
    dtMs = std::min(std::max(dtMs, 1), kReplayMaxStepMs);
    if (mBlock.size() >= kReplayBlockTargetBytes) {
        seal();
    }
    if (changed) {
        flushSteps();
        // The new world is written against mWorldBase, either whole or as changed bytes, and then
        // becomes the base for the next world record.
        const std::string bytes = encodeRecordedWorld(world);
        mOut.byte(kTagWorld);
        writeWorldRecord(mWorldBase, bytes, newRound, mOut);
        mWorldBase = bytes;
    }
    if (newRound) {
        ++mRounds;
    }
    advance(dtMs, viewOf(world));
}

void ReplayWriter::advance(int dtMs, const ReplayWorldView& world) {
    // A change of step length ends the pending run, because a run can hold only one length.
    if (mPendingSteps > 0 && dtMs != mPendingDt) {
        flushSteps();
    }
    mPendingDt = dtMs;
    ++mPendingSteps;
    ++mSteps;
    ++mStepsSinceHash;
    mTimeMs += static_cast<uint64_t>(dtMs);
    mSinceHashMs += dtMs;
    mSinceKeyframeMs += dtMs;
    if (mSinceHashMs >= kReplayHashIntervalMs) {
        // Subtracting the interval instead of zeroing keeps the remainder. If the interval were
        // 1000 ms with 300 ms steps, hashes would fall at 1200 ms and 2100 ms.
        mSinceHashMs -= kReplayHashIntervalMs;
        writeHash(world);
    }
    if (mSinceKeyframeMs >= kReplayKeyframeIntervalMs) {
        mSinceKeyframeMs -= kReplayKeyframeIntervalMs;
        writeKeyframe(world);
    }
    // Files roll over only in block formats. The size includes the open block, so the file ends
    // just after the step that crosses mRollBytes.
    if (mFormatVersion >= kReplayFirstBlockVersion && mFileBytes + mBlock.size() >= mRollBytes) {
        rollOver(world);
    }
}

void ReplayWriter::writeHash(const ReplayWorldView& world) {
    // Pending steps are flushed first, so the hash follows the steps it covers.
    flushSteps();
    mOut.byte(kTagHash);
    mOut.u64(worldHash(world));
    mStepsSinceHash = 0;
    // A damaged byte costs its block: a second of play at most.
    closeBlock();
}

void ReplayWriter::writeKeyframe(const ReplayWorldView& world) {
    // A keyframe opens its block, so that reading can start there.
    seal();
    ReplayKeyframe k;
    // The keyframe stores both the captured world and the writer's own state, so a reader can
    // start at this record with nothing that came before.
    k.step = mSteps;
    k.timeMs = mTimeMs;
    captureWorld(world, k);
    k.held = mHeld;
    k.dtMs = mLastDt;
    std::copy(mInputs, mInputs + kPlayerSlots, k.inputs);
    k.rounds = mRounds;
    k.matchRound = mMatchRound;
    std::copy(mWins, mWins + kPlayerSlots, k.wins);
    k.lastRoundWinner = mLastRoundWinner;
    k.matchWinner = mMatchWinner;
    std::copy(mSlots, mSlots + kPlayerSlots, k.slots);
    mOut.byte(kTagKeyframe);
    ::writeKeyframe(k, mFormatVersion, mOut);
    // What follows a keyframe reads without what came before it.
    mWorldBase.clear();
}

void ReplayWriter::finish(const ReplayWorldView& world) {
    flushSteps();
    mOut.byte(kTagEnd);
    // The end mark holds the total step count and the final world's hash.
    mOut.varint(mSteps);
    mOut.u64(worldHash(world));
    closeBlock();
}

bool ReplayWriter::takeBytes(std::string& out) {
    // With no split pending, everything closed so far goes out and false says no further file
    // follows. The open block stays behind until it is sealed.
    if (mSplits.empty()) {
        out += mBytes;
        mBytes.clear();
        return false;
    }
    const size_t end = mSplits.front();
    mSplits.pop_front();
    out.append(mBytes, 0, end);
    mBytes.erase(0, end);
    // The remaining splits are shifted to match the erased prefix. Example: splits {100, 250} hand
    // out 100 bytes and leave {150}.
    for (size_t& split : mSplits) {
        split -= end;
    }
    return true;
}
