#include "ReplayPlayer.h"

#include <algorithm>
#include <utility>

#include "Simulation.h"
#include "WholeFile.h"

namespace {

std::string refusalOf(ReplayPlayer::Open result, int version) {
    switch (result) {
        case ReplayPlayer::Open::kNotReplay:
            return "not a replay file (wrong magic)";
        case ReplayPlayer::Open::kNewerVersion:
            return "replay format version " + std::to_string(version) +
                   " is newer than this game reads (" + std::to_string(kReplayFormatVersion) + ")";
        case ReplayPlayer::Open::kOtherWorld:
            return "replay is for another world: its board or slot count is not this game's";
        case ReplayPlayer::Open::kCutHeader:
            return "replay ends early: cut inside its header";
        case ReplayPlayer::Open::kDamaged:
            return "replay header damaged";
        case ReplayPlayer::Open::kOk:
            break;
    }
    return std::string();
}

ReplayPlayer::Open openResultOf(HeaderResult result) {
    switch (result) {
        case HeaderResult::kNotReplay:
            return ReplayPlayer::Open::kNotReplay;
        case HeaderResult::kNewerVersion:
            return ReplayPlayer::Open::kNewerVersion;
        case HeaderResult::kOtherWorld:
            return ReplayPlayer::Open::kOtherWorld;
        case HeaderResult::kTruncated:
            return ReplayPlayer::Open::kCutHeader;
        case HeaderResult::kDamaged:
            return ReplayPlayer::Open::kDamaged;
        case HeaderResult::kOk:
            break;
    }
    return ReplayPlayer::Open::kOk;
}

}  // namespace

ReplayPlayer::Open ReplayPlayer::open(std::string bytes) {
    mBytes = std::move(bytes);
    mKeyframes.clear();
    mReader.reset();
    ByteIn in(mBytes.data(), mBytes.size());
    ReplayHeader header;
    const Open result = openResultOf(readReplayHeader(in, header));
    if (result != Open::kOk) {
        mRefusal = refusalOf(result, header.formatVersion);
        return result;
    }
    mHeader = header;
    mBodyStart = in.pos();
    if (!scan()) {
        mRefusal =
            "replay holds a board outside the world's limits at byte " + std::to_string(mEndOffset);
        return Open::kOtherWorld;
    }
    restart();
    return Open::kOk;
}

bool ReplayPlayer::scan() {
    ReplayReader reader(mBytes, mBodyStart);
    ReplayRecord r;
    uint64_t steps = 0;
    uint64_t timeMs = 0;
    int dt = 0;
    int rounds = 0;
    ReplaySlot slots[kPlayerSlots];
    std::copy(mHeader.slots, mHeader.slots + kPlayerSlots, slots);
    ReplayReader::Status status;
    while ((status = reader.next(r)) == ReplayReader::Status::kRecord) {
        if (r.tag == kTagStep) {
            dt = r.dtMs;
            ++steps;
            timeMs += static_cast<uint64_t>(dt);
        } else if (r.tag == kTagRun) {
            steps += r.count;
            timeMs += r.count * static_cast<uint64_t>(dt);
        } else if (r.tag == kTagRound) {
            ++rounds;
        } else if (r.tag == kTagSlot) {
            slots[r.slot] = ReplaySlot{r.controller, r.script};
        } else if (r.tag == kTagKeyframe && r.keyframe.step == steps &&
                   r.keyframe.timeMs == timeMs) {
            // One that disagrees with its place is no way in; playing past
            // it shows the mismatch.
            dt = r.keyframe.dtMs;
            KeyframeMark mark{r.offset, steps, timeMs, {}};
            std::copy(slots, slots + kPlayerSlots, mark.slots);
            mKeyframes.push_back(std::move(mark));
        }
    }
    mTotalSteps = steps;
    mTotalMs = timeMs;
    mTotalRounds = rounds;
    mEnding = status;
    mEndOffset = status == ReplayReader::Status::kEnd ? reader.pos() : reader.problemOffset();
    return status != ReplayReader::Status::kBadBoard;
}

void ReplayPlayer::restart() {
    mWorld = ReplayWorld();
    mWorld.mSuddenDeath.setStartMs(mHeader.suddenDeathMs);
    mReader = std::make_unique<ReplayReader>(mBytes, mBodyStart);
    mStepInputs = StepInputs();
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        mSlots[slot] = mHeader.slots[slot];
        mWins[slot] = 0;
    }
    mDtMs = 0;
    mPendingRun = 0;
    mHeld = false;
    mFinished = false;
    mSteps = 0;
    mTimeMs = 0;
    mRounds = 0;
    mMatchRound = 0;
    mLastRoundWinner = -2;
    mMatchWinner = -2;
    mMismatch = false;
    mMismatchStep = 0;
    mLastMatchedStep = 0;
}

ReplayPlayer::Step ReplayPlayer::step() {
    if (!mReader || mFinished) {
        return mEnding == ReplayReader::Status::kEnd ? Step::kEnd : Step::kCut;
    }
    while (true) {
        if (mPendingRun > 0) {
            --mPendingRun;
            playStep();
            return Step::kStepped;
        }
        const ReplayReader::Status status = mReader->next(mRecord);
        if (status == ReplayReader::Status::kEnd) {
            mFinished = true;
            // A wrong step count is a mismatch like a wrong hash.
            checkHash(mRecord.count == mSteps ? mRecord.hash : ~worldHash(viewOf(mWorld)));
            return Step::kEnd;
        }
        if (status != ReplayReader::Status::kRecord) {
            mFinished = true;
            return Step::kCut;
        }
        if (mRecord.tag == kTagStep) {
            mDtMs = mRecord.dtMs;
            playStep();
            return Step::kStepped;
        }
        apply(mRecord);
    }
}

void ReplayPlayer::playStep() {
    ++mSteps;
    mTimeMs += static_cast<uint64_t>(mDtMs);
    if (!mHeld) {
        mWorld.step(mStepInputs, mDtMs);
    }
}

void ReplayPlayer::apply(const ReplayRecord& r) {
    switch (r.tag) {
        case kTagRun:
            mPendingRun = r.count;
            break;
        case kTagInput: {
            int slot = 0;
            bool applied = false;
            NetInputMsg in;
            unpackInput(r.input, slot, applied, in);
            mStepInputs.input[slot] = toSlotInput(in);
            mStepInputs.played[slot] = applied;
            break;
        }
        case kTagHold:
            mHeld = r.hold;
            break;
        case kTagHash:
            checkHash(r.hash);
            break;
        case kTagKeyframe:
            checkKeyframe(r.keyframe);
            break;
        case kTagRound:
            applyRound(r);
            break;
        case kTagSlot:
            applySlot(r);
            break;
        case kTagEvent:
            applyEvent(r);
            break;
        default:
            break;
    }
}

void ReplayPlayer::applyRound(const ReplayRecord& r) {
    ++mRounds;
    if (r.roundKind == RoundStart::kGame) {
        loadGameText(r.text, mWorld);
        return;
    }
    if (r.roundKind == RoundStart::kSeed) {
        mWorld.startRound(r.seed);
    } else {
        mWorld.mMap.deserialize(r.text);
        mWorld.resetRound();
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if ((r.spawned >> slot) & 1) {
            mWorld.seatPerson(slot);
        }
    }
}

void ReplayPlayer::applySlot(const ReplayRecord& r) {
    const int s = r.slot;
    Player& p = mWorld.mPlayers[s];
    switch (r.action) {
        case SlotAction::kSpawn:
            mWorld.handOver(s, playerAtSpawn(s), true);
            break;
        case SlotAction::kSeat:
            mWorld.seatPerson(s);
            break;
        case SlotAction::kEmpty:
            mWorld.emptySlot(s);
            break;
        case SlotAction::kLeave:
            p.mActive = false;
            p.mAlive = false;
            break;
    }
    mSlots[s] = ReplaySlot{r.controller, r.script};
}

void ReplayPlayer::applyEvent(const ReplayRecord& r) {
    switch (r.event) {
        case ReplayEventKind::kNewGame:
            mMatchRound = 0;
            std::fill(mWins, mWins + kPlayerSlots, 0);
            mLastRoundWinner = -2;
            mMatchWinner = -2;
            break;
        case ReplayEventKind::kRoundResult:
            mLastRoundWinner = r.winner;
            mMatchRound = r.round;
            std::copy(r.wins, r.wins + kPlayerSlots, mWins);
            break;
        case ReplayEventKind::kMatchResult:
            mMatchWinner = r.winner;
            break;
    }
}

void ReplayPlayer::checkHash(uint64_t hash) {
    if (hash == worldHash(viewOf(mWorld))) {
        if (!mMismatch) {
            mLastMatchedStep = mSteps;
        }
        return;
    }
    if (!mMismatch) {
        mMismatch = true;
        mMismatchStep = mSteps;
    }
}

void ReplayPlayer::checkKeyframe(const ReplayKeyframe& k) {
    ReplayWorld probe;
    const bool same = k.step == mSteps && k.timeMs == mTimeMs && restoreWorld(k, probe);
    checkHash(same ? worldHash(viewOf(probe)) : ~worldHash(viewOf(mWorld)));
}

const ReplayPlayer::KeyframeMark* ReplayPlayer::lastKeyframeBefore(uint64_t step,
                                                                   uint64_t timeMs) const {
    const KeyframeMark* found = nullptr;
    for (const KeyframeMark& mark : mKeyframes) {
        if (mark.step > step || mark.timeMs > timeMs) {
            break;
        }
        found = &mark;
    }
    return found;
}

void ReplayPlayer::fromKeyframe(const KeyframeMark& mark) {
    ReplayReader reader(mBytes, mark.offset);
    ReplayRecord r;
    if (!mReader || reader.next(r) != ReplayReader::Status::kRecord || r.tag != kTagKeyframe) {
        return;
    }
    const ReplayKeyframe& k = r.keyframe;
    restart();
    restoreWorld(k, mWorld);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        int packedSlot = 0;
        NetInputMsg in;
        unpackInput(k.inputs[slot], packedSlot, mStepInputs.played[slot], in);
        mStepInputs.input[slot] = toSlotInput(in);
        mSlots[slot] = mark.slots[slot];
        mWins[slot] = k.wins[slot];
    }
    mHeld = k.held;
    mDtMs = k.dtMs;
    mSteps = k.step;
    mTimeMs = k.timeMs;
    mRounds = k.rounds;
    mMatchRound = k.matchRound;
    mLastRoundWinner = k.lastRoundWinner;
    mMatchWinner = k.matchWinner;
    mLastMatchedStep = k.step;
    mReader->resumeAfterKeyframe(reader.pos(), k);
}

void ReplayPlayer::jumpNear(const KeyframeMark* mark, bool behind) {
    // A keyframe ahead, or any when going back, is nearer than where we are.
    if (mark != nullptr && (behind || mark->step > mSteps)) {
        fromKeyframe(*mark);
    } else if (behind) {
        restart();
    }
}

void ReplayPlayer::seekToStep(uint64_t step) {
    jumpNear(lastKeyframeBefore(step, UINT64_MAX), mSteps > step);
    while (mSteps < step && this->step() == Step::kStepped) {
    }
}

void ReplayPlayer::seekToTime(uint64_t timeMs) {
    jumpNear(lastKeyframeBefore(UINT64_MAX, timeMs), mTimeMs > timeMs);
    while (mTimeMs < timeMs && step() == Step::kStepped) {
    }
}

std::string ReplayPlayer::endMessage() const {
    const std::string where = "byte " + std::to_string(mEndOffset) + " of " +
                              std::to_string(mBytes.size()) + ", after step " +
                              std::to_string(mTotalSteps);
    switch (mEnding) {
        case ReplayReader::Status::kTruncated:
            return "replay ends early: cut at " + where;
        case ReplayReader::Status::kDamaged:
        case ReplayReader::Status::kBadBoard:
            return "replay damaged at " + where;
        case ReplayReader::Status::kEnd:
        case ReplayReader::Status::kRecord:
            break;
    }
    return std::string();
}

ReplayVerdict verifyReplay(std::string bytes) {
    ReplayPlayer player;
    const ReplayPlayer::Open open = player.open(std::move(bytes));
    if (open != ReplayPlayer::Open::kOk) {
        return ReplayVerdict{open == ReplayPlayer::Open::kCutHeader ? 1 : 2, player.refusal()};
    }
    ReplayPlayer::Step step = ReplayPlayer::Step::kStepped;
    while (step == ReplayPlayer::Step::kStepped && !player.mismatched()) {
        step = player.step();
    }
    if (player.mismatched()) {
        return ReplayVerdict{1, "replay differs at step " + std::to_string(player.mismatchStep()) +
                                    " (it last matched after step " +
                                    std::to_string(player.lastMatchedStep()) + ")"};
    }
    if (step == ReplayPlayer::Step::kCut) {
        return ReplayVerdict{1, player.endMessage()};
    }
    return ReplayVerdict{0, "replay ok: " + std::to_string(player.steps()) + " steps, " +
                                std::to_string(player.rounds()) + " rounds"};
}

ReplayVerdict verifyReplayFile(const std::string& path) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        return ReplayVerdict{2, "cannot read replay " + path};
    }
    return verifyReplay(std::move(bytes));
}
