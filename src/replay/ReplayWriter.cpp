#include "ReplayWriter.h"

#include <algorithm>
#include <utility>

namespace {

// A slot, or -1 for a draw.
int winnerOf(int winner) {
    return std::min(std::max(winner, -1), kPlayerSlots - 1);
}

}  // namespace

ReplayWriter::ReplayWriter(const ReplayHeader& header) {
    writeReplayHeader(header, mBytes);
}

void ReplayWriter::flushSteps() {
    if (mPendingSteps == 0) {
        return;
    }
    // One byte says a step and its length; a run repeats the last length.
    if (mPendingSteps == 1 || mPendingDt != mLastDt) {
        mOut.byte(static_cast<uint8_t>(kTagStep | mPendingDt));
        --mPendingSteps;
    }
    if (mPendingSteps > 0) {
        mOut.byte(kTagRun);
        mOut.varint(mPendingSteps);
    }
    mLastDt = mPendingDt;
    mPendingSteps = 0;
}

void ReplayWriter::startRound(RoundStart kind, uint32_t seed, const std::string& text,
                              const ReplayWorldView& world) {
    flushSteps();
    uint8_t spawned = 0;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        spawned |= world.players[slot].mActive ? static_cast<uint8_t>(1u << slot) : 0;
    }
    mOut.byte(kTagRound);
    mOut.byte(static_cast<uint8_t>(kind));
    if (kind == RoundStart::kSeed) {
        mOut.u32(seed);
    } else {
        mOut.text(text);
    }
    mOut.byte(kind == RoundStart::kGame ? 0 : spawned);
    ++mRounds;
    // A board that comes out otherwise shows at once.
    writeHash(world);
}

void ReplayWriter::slotChanged(int slot, SlotAction action, SlotController controller,
                               const std::string& script) {
    if (!isPlayerSlot(slot)) {
        return;
    }
    flushSteps();
    mOut.byte(kTagSlot);
    mOut.byte(static_cast<uint8_t>(slot));
    mOut.byte(static_cast<uint8_t>(action));
    mOut.byte(static_cast<uint8_t>(controller));
    mOut.text(script.substr(0, kReplayMaxNameBytes));
}

void ReplayWriter::newGame() {
    flushSteps();
    mOut.byte(kTagEvent);
    mOut.byte(static_cast<uint8_t>(ReplayEventKind::kNewGame));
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
        const uint8_t packed = packInput(slot, on, on ? applied.input[slot] : NetInputMsg());
        if (packed != mInputs[slot]) {
            flushSteps();
            mOut.byte(kTagInput);
            mOut.byte(packed);
            mInputs[slot] = packed;
        }
    }
}

void ReplayWriter::step(int dtMs, const AppliedInputs& applied, bool held,
                        const ReplayWorldView& world) {
    dtMs = std::min(std::max(dtMs, 1), kReplayMaxStepMs);
    noteInputs(applied);
    if (held != mHeld) {
        flushSteps();
        mOut.byte(kTagHold);
        mOut.byte(held ? 1 : 0);
        mHeld = held;
    }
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
        mSinceHashMs -= kReplayHashIntervalMs;
        writeHash(world);
    }
    if (mSinceKeyframeMs >= kReplayKeyframeIntervalMs) {
        mSinceKeyframeMs -= kReplayKeyframeIntervalMs;
        writeKeyframe(world);
    }
}

void ReplayWriter::writeHash(const ReplayWorldView& world) {
    flushSteps();
    mOut.byte(kTagHash);
    mOut.u64(worldHash(world));
    mStepsSinceHash = 0;
}

void ReplayWriter::writeKeyframe(const ReplayWorldView& world) {
    flushSteps();
    ReplayKeyframe k;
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
    mOut.byte(kTagKeyframe);
    ::writeKeyframe(k, mOut);
}

void ReplayWriter::finish(const ReplayWorldView& world) {
    flushSteps();
    mOut.byte(kTagEnd);
    mOut.varint(mSteps);
    mOut.u64(worldHash(world));
}

void ReplayWriter::takeBytes(std::string& out) {
    out += mBytes;
    mBytes.clear();
}
