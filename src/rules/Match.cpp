/*
 * Keeps a match's score: after each world step, update checks who took part and who still plays
 * through roundOutcome, scores a decided round in finishRound, holds the result for kResultMs and
 * then asks the caller for a fresh board. MatchFollower rebuilds the same score on a client from
 * snapshots alone. It times how long each decided result stays before isNewBoard reports a changed
 * grid.
 */
#include "Match.h"

#include <algorithm>
#include <cstdlib>

#include "Round.h"
#include "morvax/mxDebug.h"

void Match::start(int winsToTake) {
    // Out-of-range lengths are pinned: 12 becomes 9, and -3 becomes 0, which turns matches off.
    mWinsToTake = std::clamp(winsToTake, 0, kMaxWinsToTake);
    mPhase = mWinsToTake > 0 ? Phase::kPlaying : Phase::kOff;
    mRound = 1;
    std::fill(std::begin(mWins), std::end(mWins), 0);
    std::fill(std::begin(mTookPart), std::end(mTookPart), false);
    mRoundWinner = kRoundDraw;
    mResultMs = 0;
}

bool Match::update(const Player* players, bool flamesBurning, int dtMs) {
    switch (mPhase) {
        case Phase::kPlaying: {
            noteTookPart(mTookPart, players);
            const int winner = roundOutcome(mTookPart, players, flamesBurning);
            if (winner != kRoundOpen) {
                finishRound(winner);
            }
            // This is false even on the step that decides the round, because the result must show
            // for kResultMs before a new board is due.
            return false;
        }
        case Phase::kRoundOver:
            mResultMs += dtMs;
            // With 16 ms steps, the 188th pause step reaches 3008 ms and opens the next round.
            if (mResultMs < kResultMs) {
                return false;
            }
            nextRound();
            return true;
        default:
            return false;
    }
}

void Match::finishRound(int winner) {
    mRoundWinner = winner;
    mResultMs = 0;
    if (winner >= 0) {
        ++mWins[winner];
        mxLog(MX_LOG_INFO, "Match: Runde %d an Slot %d, Stand %d:%d:%d:%d", mRound, winner,
              mWins[0], mWins[1], mWins[2], mWins[3]);
    } else {
        mxLog(MX_LOG_INFO, "Match: Runde %d unentschieden, Stand %d:%d:%d:%d", mRound, mWins[0],
              mWins[1], mWins[2], mWins[3]);
    }
    // A draw never ends the match; it only pauses before the next round.
    if (winner >= 0 && mWins[winner] >= mWinsToTake) {
        mxLog(MX_LOG_INFO, "Match: Slot %d gewinnt %d:%d:%d:%d", winner, mWins[0], mWins[1],
              mWins[2], mWins[3]);
        mPhase = Phase::kMatchOver;
    } else {
        mPhase = Phase::kRoundOver;
    }
}

// mRoundWinner is kept, so the last decided round can still be read while the next one runs;
// finishRound clears mResultMs instead.
void Match::nextRound() {
    ++mRound;
    std::fill(std::begin(mTookPart), std::end(mTookPart), false);
    mPhase = Phase::kPlaying;
}

Match::State Match::state() const {
    State s;
    s.phase = mPhase;
    s.winsToTake = mWinsToTake;
    s.round = mRound;
    std::copy(std::begin(mWins), std::end(mWins), s.wins);
    std::copy(std::begin(mTookPart), std::end(mTookPart), s.tookPart);
    s.roundWinner = mRoundWinner;
    s.resultMs = mResultMs;
    return s;
}

void Match::restore(const State& s) {
    mPhase = s.phase;
    mWinsToTake = s.winsToTake;
    mRound = s.round;
    std::copy(std::begin(s.wins), std::end(s.wins), mWins);
    std::copy(std::begin(s.tookPart), std::end(s.tookPart), mTookPart);
    mRoundWinner = s.roundWinner;
    mResultMs = s.resultMs;
}

void MatchFollower::observe(const Player* players, bool flamesBurning, bool newBoard, int dtMs) {
    if (mCounted) {
        mHeldMs += dtMs;  // up to this snapshot, which may be the next board
    }
    if (newBoard) {
        // A result held between 1500 and 4500 ms, such as 3100 ms, reads as the server's own next
        // round. Anything else restarts the count as a new match, and that includes a new board
        // before any decided round.
        const bool serversNextRound = mCounted && std::abs(mHeldMs - Match::kResultMs) <= kSlackMs;
        if (serversNextRound) {
            mSeen = true;
            ++mRound;
        } else {
            mRound = 1;
            std::fill(std::begin(mWins), std::end(mWins), 0);
        }
        startBoard();
    }
    noteTookPart(mTookPart, players);
    // Once counted, a board's round is never scored again, even if later snapshots change who is
    // playing.
    if (mCounted) {
        return;
    }
    const int winner = roundOutcome(mTookPart, players, flamesBurning);
    if (winner != kRoundOpen) {
        mCounted = true;
        mRoundWinner = winner;
        if (winner >= 0) {
            ++mWins[winner];
        }
    }
}

void MatchFollower::startBoard() {
    std::fill(std::begin(mTookPart), std::end(mTookPart), false);
    mCounted = false;
    mHeldMs = 0;
}

Match::Phase MatchFollower::phase() const {
    if (!mCounted) {
        return Match::Phase::kPlaying;
    }
    // After 4500 ms the server's next round can no longer be expected, so the result is taken as
    // the match's end.
    return mHeldMs > Match::kResultMs + kSlackMs ? Match::Phase::kMatchOver
                                                 : Match::Phase::kRoundOver;
}

bool isNewBoard(const Map::Grid& before, const Map::Grid& after) {
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const int was = before[y][x];
            const int is = after[y][x];
            if ((is == BRICK && was != BRICK) || (was == WALL && is != WALL)) {
                return true;
            }
        }
    }
    return false;
}
