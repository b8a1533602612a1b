/*
 * Opens a replay held whole in memory, indexes it and plays it back step by step. open reads the
 * header, then scan walks every record once without simulating to learn the totals, the keyframes
 * one can seek to and the damaged stretches (gaps) a later keyframe bridges; restart then puts a
 * fresh reader at the body. step feeds non-step records through read and apply until a step record
 * or a pending run advances one step, and crosses a recorded gap by reopening the reader at its
 * keyframe. Seeks jump to the last indexed keyframe at or before the target and play on; hash and
 * keyframe records latch the first mismatch, which verifyReplay reports.
 */
#include "ReplayPlayer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Simulation.h"
#include "WholeFile.h"

namespace {

// The version appears only in the kNewerVersion text; kOk gets an empty string.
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

// The keyframe index and the reader are dropped first, and mHeader is replaced only once the
// header reads. A board beyond the world's limits found by scan is refused as kOtherWorld, with
// mEndOffset the byte where it was found.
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

// Running totals of the scan: dt is the last step's length, which a run repeats, and needWorld is
// true at the start and after each gap, when the next keyframe becomes the world rather than a
// check.
struct ReplayPlayer::ScanState {
    uint64_t steps = 0;
    uint64_t timeMs = 0;
    int dt = 0;
    int rounds = 0;
    bool needWorld = true;
    ReplaySlot slots[kPlayerSlots];
};

// Keeps the same books as step and read, without simulating. takesWorld is taken before needWorld
// is cleared, so only the first record after the start or a gap can adopt a keyframe. Example: a
// step of 16 ms then a run of 3 adds 4 steps and 64 ms.
void ReplayPlayer::scanRecord(const ReplayRecord& r, ScanState& st) {
    const bool takesWorld = st.needWorld && r.tag == kTagKeyframe;
    st.needWorld = false;
    if (r.tag == kTagStep) {
        st.dt = r.dtMs;
        ++st.steps;
        st.timeMs += static_cast<uint64_t>(st.dt);
    } else if (r.tag == kTagRun) {
        st.steps += r.count;
        st.timeMs += r.count * static_cast<uint64_t>(st.dt);
    } else if (r.tag == kTagRound || (r.tag == kTagWorld && r.newRound)) {
        ++st.rounds;
    } else if (r.tag == kTagSlot) {
        st.slots[r.slot] = ReplaySlot{r.controller, r.script};
    } else if (r.tag == kTagKeyframe && r.resumeOffset != SIZE_MAX &&
               (takesWorld || (r.keyframe.step == st.steps && r.keyframe.timeMs == st.timeMs))) {
        // One that disagrees with its place is no way in; playing past
        // it shows the mismatch.
        if (takesWorld) {
            st.steps = r.keyframe.step;
            st.timeMs = r.keyframe.timeMs;
            // The first adopted keyframe before any gap sets where the file begins, so a slice
            // starting mid-game counts from that keyframe's step and time.
            if (mKeyframes.empty() && mGaps.empty()) {
                mFirstStep = st.steps;
                mFirstTimeMs = st.timeMs;
            }
        }
        // Older keyframes carry no slots; these keep the slots built from the header and the slot
        // records.
        if (mHeader.formatVersion >= kReplayFirstBlockVersion) {
            std::copy(r.keyframe.slots, r.keyframe.slots + kPlayerSlots, st.slots);
        }
        st.dt = r.keyframe.dtMs;
        KeyframeMark mark{r.resumeOffset, st.steps, st.timeMs, {}};
        std::copy(st.slots, st.slots + kPlayerSlots, mark.slots);
        mKeyframes.push_back(std::move(mark));
    }
}

// Stops at a clean end or a bad board; each damaged or cut stretch that resync gets past becomes a
// Gap holding the problem offset, the step reached before it and the index the next keyframe will
// take.
bool ReplayPlayer::scan() {
    ReplayReader reader(mBytes, mBodyStart, mHeader.formatVersion);
    ReplayRecord r;
    ScanState st;
    std::copy(mHeader.slots, mHeader.slots + kPlayerSlots, st.slots);
    mGaps.clear();
    mFirstStep = 0;
    mFirstTimeMs = 0;
    ReplayReader::Status status;
    while (true) {
        status = reader.next(r);
        if (status == ReplayReader::Status::kRecord) {
            scanRecord(r, st);
            continue;
        }
        if (status == ReplayReader::Status::kEnd || status == ReplayReader::Status::kBadBoard) {
            break;
        }
        // Damaged or cut: a whole keyframe further on takes play over the
        // stretch between.
        const size_t problem = reader.problemOffset();
        if (!reader.resync(st.steps, st.timeMs)) {
            break;
        }
        mGaps.push_back(Gap{problem, st.steps, mKeyframes.size()});
        st.needWorld = true;
    }
    // A gap whose keyframe did not come through is none: the file ends there.
    while (!mGaps.empty() && mGaps.back().keyframe >= mKeyframes.size()) {
        mGaps.pop_back();
    }
    mTotalSteps = st.steps;
    mTotalMs = st.timeMs;
    mTotalRounds = st.rounds;
    mEnding = status;
    // A clean end stores the reader's position, any other the problem offset that endMessage
    // reports. Only a bad board makes open fail.
    mEndOffset = status == ReplayReader::Status::kEnd ? reader.pos() : reader.problemOffset();
    return status != ReplayReader::Status::kBadBoard;
}

// Each input byte starts as its slot in the top two bits, with no button bits and the applied bit
// clear, the same form packInput writes.
void ReplayPlayer::restart() {
    mWorld = ReplayWorld();
    mWorld.mSuddenDeath.setStartMs(mHeader.suddenDeathMs);
    mReader = std::make_unique<ReplayReader>(mBytes, mBodyStart, mHeader.formatVersion);
    mNeedWorld = true;
    mStepInputs = StepInputs();
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        mInputBytes[slot] = static_cast<uint8_t>(slot << 6);
    }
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

// Once finished, or with no reader, it repeats how scan found the file to end: kEnd for a clean
// end, kCut otherwise. Steps left in a run are played before any further record is read.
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
            // A problem at an offset scan bridged continues from that gap's keyframe; any other
            // stops play, and later calls repeat scan's ending.
            if (crossGap(mReader->problemOffset())) {
                return Step::kSkipped;
            }
            mFinished = true;
            return Step::kCut;
        }
        if (mRecord.tag == kTagStep) {
            // A step before any keyframe means the world comes from round records, so a later
            // keyframe is only checked.
            mNeedWorld = false;
            mDtMs = mRecord.dtMs;
            playStep();
            return Step::kStepped;
        }
        read(mRecord);
    }
}

// The first keyframe while a world is needed is restored; any later one is only checked. mSeen
// sees every record passed here, never a step record.
void ReplayPlayer::read(const ReplayRecord& r) {
    const bool takesWorld = mNeedWorld && r.tag == kTagKeyframe;
    mNeedWorld = false;
    if (takesWorld) {
        const bool blocks = mHeader.formatVersion >= kReplayFirstBlockVersion;
        takeKeyframe(r.keyframe, blocks ? r.keyframe.slots : nullptr);
    } else {
        apply(r);
    }
    if (mSeen) {
        mSeen(r);
    }
}

// Finds the gap by the exact offset scan recorded, reopens the reader at its keyframe and drops
// any pending run so the broken stretch's steps do not continue. Returns false, and the caller
// ends as cut, if no record can be read there.
bool ReplayPlayer::crossGap(size_t problemOffset) {
    for (const Gap& gap : mGaps) {
        if (gap.offset == problemOffset) {
            const KeyframeMark& mark = mKeyframes[gap.keyframe];
            mReader = std::make_unique<ReplayReader>(mBytes, mark.offset, mHeader.formatVersion);
            mNeedWorld = true;
            mPendingRun = 0;
            ReplayRecord r;
            if (mReader->next(r) != ReplayReader::Status::kRecord) {
                return false;
            }
            read(r);
            return true;
        }
    }
    return false;
}

// Step and time count on even while held or in a joined recording, whose worlds arrive through
// world records instead.
void ReplayPlayer::playStep() {
    ++mSteps;
    mTimeMs += static_cast<uint64_t>(mDtMs);
    // A joined player's recording holds the worlds its steps came to.
    if (!mHeld && mHeader.kind == ReplayKind::kPlayed) {
        mWorld.step(mStepInputs, mDtMs);
    }
}

void ReplayPlayer::apply(const ReplayRecord& r) {
    switch (r.tag) {
        case kTagRun:
            mPendingRun = r.count;
            break;
        // An input stays in mStepInputs for every following step until its slot's next input
        // record.
        case kTagInput: {
            int slot = 0;
            bool applied = false;
            NetInputMsg in;
            unpackInput(r.input, slot, applied, in);
            mStepInputs.input[slot] = toSlotInput(in);
            mStepInputs.played[slot] = applied;
            mInputBytes[slot] = r.input;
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
        case kTagWorld:
            mWorld = r.world;
            mRounds += r.newRound ? 1 : 0;
            break;
        default:
            break;
    }
}

// Every kind counts a round. A saved game replaces the world and seats no one; otherwise bit s of
// spawned seats slot s, so 0b0101 seats slots 0 and 2.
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
            mWorld.leave(s);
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

// Only the first mismatch is latched, and mLastMatchedStep stops moving with it, so the two bound
// the stretch where the worlds first parted.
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

// A keyframe at the wrong step or time, or one that does not restore, becomes a mismatch through
// the complemented hash; otherwise its world's hash is compared with the played one.
void ReplayPlayer::checkKeyframe(const ReplayKeyframe& k) {
    ReplayWorld probe;
    const bool same = k.step == mSteps && k.timeMs == mTimeMs && restoreWorld(k, probe);
    checkHash(same ? worldHash(viewOf(probe)) : ~worldHash(viewOf(mWorld)));
}

// Walks the keyframes in file order and stops at the first past either bound; seeks pass
// UINT64_MAX for the bound they do not use. Example: marks at steps 0, 600 and 1200 with a target
// of 900 give 600; nullptr when even the first is past.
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

// The world is rebuilt from scratch with the header's sudden-death start before restoring; slots
// are taken only when given, so older keyframes keep the current owners.
void ReplayPlayer::takeKeyframe(const ReplayKeyframe& k, const ReplaySlot* slots) {
    mWorld = ReplayWorld();
    mWorld.mSuddenDeath.setStartMs(mHeader.suddenDeathMs);
    restoreWorld(k, mWorld);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        int packedSlot = 0;
        NetInputMsg in;
        unpackInput(k.inputs[slot], packedSlot, mStepInputs.played[slot], in);
        mStepInputs.input[slot] = toSlotInput(in);
        mInputBytes[slot] = k.inputs[slot];
        if (slots != nullptr) {
            mSlots[slot] = slots[slot];
        }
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
}

ReplayKeyframe ReplayPlayer::keyframeNow() const {
    ReplayKeyframe k;
    k.step = mSteps;
    k.timeMs = mTimeMs;
    captureWorld(viewOf(mWorld), k);
    k.held = mHeld;
    k.dtMs = mDtMs;
    std::copy(mInputBytes, mInputBytes + kPlayerSlots, k.inputs);
    k.rounds = mRounds;
    k.matchRound = mMatchRound;
    std::copy(mWins, mWins + kPlayerSlots, k.wins);
    k.lastRoundWinner = mLastRoundWinner;
    k.matchWinner = mMatchWinner;
    std::copy(mSlots, mSlots + kPlayerSlots, k.slots);
    return k;
}

// Reads the keyframe at the mark with a new reader and gives up, changing nothing, if the player
// is not open or no keyframe is there. The mark's slots, from scan, stand in for older keyframes
// that carry none, and a mismatch report then counts from this keyframe.
void ReplayPlayer::fromKeyframe(const KeyframeMark& mark) {
    auto reader = std::make_unique<ReplayReader>(mBytes, mark.offset, mHeader.formatVersion);
    ReplayRecord r;
    if (!mReader || reader->next(r) != ReplayReader::Status::kRecord || r.tag != kTagKeyframe) {
        return;
    }
    restart();
    mNeedWorld = false;
    takeKeyframe(r.keyframe, mark.slots);
    mLastMatchedStep = r.keyframe.step;
    mReader = std::move(reader);
}

// Going back with no keyframe at or before the target starts over from the body; going forward
// without a nearer keyframe just plays on.
void ReplayPlayer::jumpNear(const KeyframeMark* mark, bool behind) {
    // A keyframe ahead, or any when going back, is nearer than where we are.
    if (mark != nullptr && (behind || mark->step > mSteps)) {
        fromKeyframe(*mark);
    } else if (behind) {
        restart();
    }
}

namespace {

// A jump over a gap counts as progress, so seeks and verification go on past it.
bool playsOn(ReplayPlayer::Step step) {
    return step == ReplayPlayer::Step::kStepped || step == ReplayPlayer::Step::kSkipped;
}

}  // namespace

void ReplayPlayer::seekToStep(uint64_t step) {
    jumpNear(lastKeyframeBefore(step, UINT64_MAX), mSteps > step);
    // this-> is needed because the parameter named step hides the member function; the loop stops
    // at the target or when play ends.
    while (mSteps < step && playsOn(this->step())) {
    }
}

void ReplayPlayer::seekToTime(uint64_t timeMs) {
    jumpNear(lastKeyframeBefore(UINT64_MAX, timeMs), mTimeMs > timeMs);
    // Steps have lengths, so this can land past the target: from 0 with 16 ms steps, a target of
    // 1000 stops at 1008.
    while (mTimeMs < timeMs && playsOn(step())) {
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

std::string ReplayPlayer::gapMessage(size_t index) const {
    const Gap& g = mGaps[index];
    return "replay damaged at byte " + std::to_string(g.offset) + " of " +
           std::to_string(mBytes.size()) + ", after step " + std::to_string(g.lastGood) +
           "; plays on from step " + std::to_string(mKeyframes[g.keyframe].step);
}

// Code 2 when the file is refused, 1 for a cut header, a mismatch, a gap or a cut end, 0 when it
// plays through; a mismatch is reported before gaps, and gaps before a cut. Play stops at the
// first mismatch.
ReplayVerdict verifyReplay(std::string bytes) {
    ReplayPlayer player;
    const ReplayPlayer::Open open = player.open(std::move(bytes));
    if (open != ReplayPlayer::Open::kOk) {
        return ReplayVerdict{open == ReplayPlayer::Open::kCutHeader ? 1 : 2, player.refusal(), 0};
    }
    ReplayPlayer::Step step = ReplayPlayer::Step::kStepped;
    while (playsOn(step) && !player.mismatched()) {
        step = player.step();
    }
    if (player.mismatched()) {
        return ReplayVerdict{1,
                             "replay differs at step " + std::to_string(player.mismatchStep()) +
                                 " (it last matched after step " +
                                 std::to_string(player.lastMatchedStep()) + ")",
                             player.lastMatchedStep()};
    }
    if (player.gapCount() > 0) {
        std::string more;
        if (player.gapCount() > 1) {
            more = " (" + std::to_string(player.gapCount()) + " damaged stretches)";
        }
        return ReplayVerdict{1, player.gapMessage(0) + more, player.gap(0).lastGood};
    }
    if (step == ReplayPlayer::Step::kCut) {
        return ReplayVerdict{1, player.endMessage(), player.steps()};
    }
    // A joined player's file holds the server's worlds: its blocks and
    // hashes are checked, but there is nothing to compute again.
    const bool joined = player.header().kind == ReplayKind::kJoined;
    return ReplayVerdict{
        0,
        "replay ok: " + std::to_string(player.steps()) + " steps, " +
            std::to_string(player.rounds()) + " rounds" +
            (joined ? ", a joined player's recording (blocks and hashes checked)" : ""),
        player.steps()};
}

// Reads the whole file with kReplayMaxFileBytes as the limit.
bool readReplayFile(const std::string& path, std::string& bytes) {
    return readWholeFile(path, bytes, kReplayMaxFileBytes);
}

ReplayVerdict verifyReplayFile(const std::string& path) {
    std::string bytes;
    if (!readReplayFile(path, bytes)) {
        // An unreadable file gets code 2, like a refused one.
        return ReplayVerdict{2, "cannot read replay " + path};
    }
    return verifyReplay(std::move(bytes));
}
