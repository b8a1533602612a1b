#pragma once
// Rounds and round wins of a match, without SDL. The engine (local play or
// server) drives it after every step of the world; a client follows the
// server's match from the snapshots it shows.

#include "Map.h"
#include "Player.h"

class Match {
public:
    // How long a round's result stays on screen before the next round.
    static constexpr int kResultMs = 3000;
    static constexpr int kMaxWinsToTake = 9;

    enum class Phase {
        kOff,        // no match: rounds end only by R
        kPlaying,    // a round is running
        kRoundOver,  // the round is decided; the next one comes after kResultMs
        kMatchOver,  // a slot has taken the match; waits for a new match
    };

    // A new match to winsToTake round wins (0 turns matches off): scores
    // zero, round 1, playing.
    void start(int winsToTake);
    // A new match to the same number of wins.
    void restart() { start(mWinsToTake); }
    bool enabled() const { return mPhase != Phase::kOff; }

    // After a step of the world. A round is decided once at least two ants
    // have taken part, at most one of them is still playing and no flame
    // burns any more. Returns true when the next round is due: the caller
    // puts a fresh board down, and the match counts it as the new round.
    bool update(const Player* players, bool flamesBurning, int dtMs);

    // While a result shows, the world stands still, so the picture that
    // decided the round is the one everyone sees, and the last snapshot
    // before the next board tells a client the same result.
    bool holdsWorld() const { return mPhase == Phase::kRoundOver || mPhase == Phase::kMatchOver; }

    Phase phase() const { return mPhase; }
    int winsToTake() const { return mWinsToTake; }
    int round() const { return mRound; }
    int wins(int slot) const { return isPlayerSlot(slot) ? mWins[slot] : 0; }
    // Slot that won the last decided round, -1 for a draw.
    int roundWinner() const { return mRoundWinner; }

    // All a match is, for a server to send and a client to take over whole.
    struct State {
        Phase phase = Phase::kOff;
        int winsToTake = 0;
        int round = 0;
        int wins[kPlayerSlots] = {0, 0, 0, 0};
        bool tookPart[kPlayerSlots] = {false, false, false, false};
        int roundWinner = -1;
        int resultMs = 0;
    };
    State state() const;
    void restore(const State& state);

private:
    void finishRound(int winner);
    void nextRound();

    Phase mPhase = Phase::kOff;
    int mWinsToTake = 0;
    int mRound = 0;
    int mWins[kPlayerSlots] = {0, 0, 0, 0};
    // Slots whose ant was in this round at some step; one that leaves
    // the game still counts, so the ant left behind wins.
    bool mTookPart[kPlayerSlots] = {false, false, false, false};
    int mRoundWinner = -1;
    int mResultMs = 0;
};

// A client's view of the server's match, built from what the snapshots show:
// a decided round counts once per board, and a new board after a decided
// round that stayed on screen about kResultMs is the server's next round.
// The client is not told the match's length: a result that stays longer
// counts as the end of the match, a new board after it or after an
// undecided round (R on the server) as a new match.
class MatchFollower {
public:
    // Once per applied snapshot; newBoard when the snapshot shows a board
    // that is not the one before.
    void observe(const Player* players, bool flamesBurning, bool newBoard, int dtMs);

    // True once the server has been seen to start a round by itself, that
    // is, when it plays a match.
    bool seen() const { return mSeen; }
    Match::Phase phase() const;
    int round() const { return mRound; }
    int wins(int slot) const { return isPlayerSlot(slot) ? mWins[slot] : 0; }
    int roundWinner() const { return mRoundWinner; }

    // How far the time a result stayed on screen may differ from kResultMs
    // for its end to count as the server's next round.
    static constexpr int kSlackMs = 1500;

private:
    void startBoard();

    bool mSeen = false;
    bool mCounted = false;
    int mHeldMs = 0;
    int mRound = 1;
    int mWins[kPlayerSlots] = {0, 0, 0, 0};
    bool mTookPart[kPlayerSlots] = {false, false, false, false};
    int mRoundWinner = -1;
};

// True when after shows another board than before rather than the same one
// a few steps on: within a round bricks only burn away and cells only ever
// turn into wall, so a brick that appears or a wall that opens means a new
// board.
bool isNewBoard(const Map::Grid& before, const Map::Grid& after);
