/*
 * Turns the worlds a joined client receives into a replay file. The first take writes the header
 * and a keyframe of that world; each later take writes the server time since the last one as world
 * steps no longer than kReplayMaxStepMs, then any round or match result seen in the match state.
 * The last written world fills gaps and is what stop ends the file with.
 */
#include "JoinedRecording.h"

#include <algorithm>
#include <utility>

#include "network2.h"

JoinedRecording::JoinedRecording(std::string path, std::string gameVersion)
    : mPath(std::move(path)), mGameVersion(std::move(gameVersion)) {}

JoinedRecording::~JoinedRecording() {
    stop();
}

void JoinedRecording::start(const ReplayWorld& world, const Match* match) {
    ReplayHeader header;
    header.kind = ReplayKind::kJoined;
    header.gameVersion = mGameVersion;
    header.stepMs = kNetTickMs;
    header.matchWins = match != nullptr ? match->winsToTake() : 0;
    header.suddenDeathMs = world.mSuddenDeath.startMs();
    // Who plays is all the client knows of the other slots.
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& p = world.mPlayers[slot];
        header.slots[slot].controller = !p.mActive              ? SlotController::kNone
                                        : world.mSlotIsAi[slot] ? SlotController::kComputer
                                                                : SlotController::kRemote;
    }
    // Set before the recorder starts, so a start that fails is not tried again on the next take.
    mStarted = true;
    if (!mRecorder.start(mPath, header)) {
        return;
    }
    ReplayKeyframe k;
    captureWorld(viewOf(world), k);
    k.rounds = 1;
    if (match != nullptr) {
        const Match::State state = match->state();
        k.matchRound = state.round;
        std::copy(state.wins, state.wins + kPlayerSlots, k.wins);
    }
    std::copy(header.slots, header.slots + kPlayerSlots, k.slots);
    mRecorder.writer()->beginAt(k);
}

void JoinedRecording::take(const ReplayWorld& world, const Match* match, std::uint32_t tick) {
    if (!mStarted) {
        start(world, match);
        mLast = world;
        mLastTick = tick;
        if (match != nullptr) {
            mMatch = match->state();
            mHaveMatch = true;
        }
        return;
    }
    ReplayWriter* writer = mRecorder.writer();
    if (writer == nullptr) {
        return;
    }
    // A server that started again counts its ticks from the start.
    int ms = kNetTickMs;
    // Example: ticks 100 then 104 give four tick lengths, capped at kMaxGapMs; a tick not above
    // the last, as from a restarted server, counts as one. The product is formed in 64 bits so a
    // huge gap cannot wrap before the cap.
    if (tick > mLastTick) {
        const std::uint64_t gap = static_cast<std::uint64_t>(tick - mLastTick) * kNetTickMs;
        ms = static_cast<int>(std::min<std::uint64_t>(gap, kMaxGapMs));
    }
    // The time between stays on the last world.
    while (ms > kReplayMaxStepMs) {
        writer->worldStep(kReplayMaxStepMs, mLast, false, false);
        ms -= kReplayMaxStepMs;
    }
    writer->worldStep(ms, world, true, isNewBoard(mLast.mMap.mGrid, world.mMap.mGrid));
    noteMatch(*writer, match);
    mLast = world;
    mLastTick = tick;
    mRecorder.poll();
}

void JoinedRecording::noteMatch(ReplayWriter& writer, const Match* match) {
    if (match == nullptr) {
        return;
    }
    const Match::State now = match->state();
    const bool decided =
        now.phase == Match::Phase::kRoundOver || now.phase == Match::Phase::kMatchOver;
    // A result is written only on the change from playing to round or match over, so a decided
    // state repeated in several updates is written once.
    if (mHaveMatch && mMatch.phase == Match::Phase::kPlaying && decided) {
        writer.roundResult(now.roundWinner, now.round, now.wins);
        if (now.phase == Match::Phase::kMatchOver) {
            writer.matchResult(now.roundWinner);
        }
    } else if (mHaveMatch && now.round < mMatch.round) {
        writer.newGame();
    }
    mMatch = now;
    mHaveMatch = true;
}

void JoinedRecording::stop() {
    if (mStarted) {
        mRecorder.stop(viewOf(mLast));
    }
}
