#pragma once
// Writes a replay into memory as the game goes: whoever holds it takes the
// bytes away (takeBytes) and stores them. Nothing here touches a file, so a
// step costs the writer a few comparisons; a hash once a second and a
// keyframe every ten seconds are the only larger pieces.

#include <cstdint>
#include <deque>
#include <string>

#include "ReplayFormat.h"
#include "ReplayWorld.h"
#include "Simulation.h"

class ReplayWriter {
public:
    explicit ReplayWriter(const ReplayHeader& header);
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    // A new round: from a seed, a loaded board (its text) or a loaded game
    // (its saved-game text). world is the game just after it was set up; its
    // ants already on the board are at their spawn cells.
    void startRound(RoundStart kind, uint32_t seed, const std::string& text,
                    const ReplayWorldView& world);
    // A file that begins where playback of another stands (a slice): its
    // first record is the keyframe k, and its steps and time go on from k's.
    // Called before anything else.
    void beginAt(const ReplayKeyframe& k);
    // A slot changed hands outside the world step; called before the step's
    // inputs are applied, or during the step before the slot's own input.
    void slotChanged(int slot, SlotAction action, SlotController controller,
                     const std::string& script = std::string());
    // R: a new game; the round that follows comes by startRound.
    void newGame();
    // winner: a slot, or -1 for a draw. round: the match's round number.
    void roundResult(int winner, int round, const int* wins);
    void matchResult(int winner);

    // One frame's step of the world, with the inputs it applied; held: the
    // world stood still (a match showing a result). world is the game after
    // the step.
    void step(int dtMs, const AppliedInputs& applied, bool held, const ReplayWorldView& world);
    // A step stepWorld played: the slots the computer took over (by the
    // script ai gave each, if any), then the step.
    void stepped(int dtMs, const StepReport& report, const AiController& ai,
                 const ReplayWorldView& world);

    // A joined player's step: dtMs (1-100) of the server's game time, after
    // which the world is as given. changed: it differs from the world last
    // written (a new update came); newRound: it holds a new board.
    void worldStep(int dtMs, const ReplayWorld& world, bool changed, bool newRound);

    // The end mark with the step count and the final world's hash.
    void finish(const ReplayWorldView& world);

    // Closes the open block, so that what was recorded so far can be taken
    // and read (a recording that is given up keeps its last second).
    void seal();

    // Once the file holds rollBytes, the next step ends it (end mark) and
    // the bytes go on as a new file: its header, then a keyframe. Tests set
    // a small size.
    void setRollBytes(size_t rollBytes) { mRollBytes = rollBytes; }

    // Moves the closed blocks written since the last call to the end of
    // out, up to the end of the file they belong to: true when bytes of a
    // next file follow (take them with another call).
    bool takeBytes(std::string& out);
    const std::string& pendingBytes() const { return mBytes; }
    uint64_t steps() const { return mSteps; }
    uint64_t timeMs() const { return mTimeMs; }

private:
    void closeBlock();
    void rollOver(const ReplayWorldView& world);
    void flushSteps();
    void writeHash(const ReplayWorldView& world);
    void writeKeyframe(const ReplayWorldView& world);
    void noteInputs(const AppliedInputs& applied);
    // Counts a step of dtMs; hashes, keyframes and the next file follow it.
    void advance(int dtMs, const ReplayWorldView& world);

    ReplayHeader mHeader;
    int mFormatVersion;
    std::string mBytes;          // headers and closed blocks
    std::deque<size_t> mSplits;  // where in mBytes a next file begins
    size_t mFileBytes = 0;       // of the file being written, closed blocks
    size_t mRollBytes = kReplayFileRollBytes;
    std::string mBlock;  // records of the open block
    ByteOut mOut{mBlock};
    uint64_t mSteps = 0;
    uint64_t mTimeMs = 0;
    int mSinceHashMs = 0;
    int mSinceKeyframeMs = 0;
    uint64_t mStepsSinceHash = 0;
    int mPendingDt = 0;
    uint64_t mPendingSteps = 0;
    int mLastDt = 0;  // of the last step written
    bool mHeld = false;
    uint8_t mInputs[kPlayerSlots] = {0x00, 0x40, 0x80, 0xc0};
    int mRounds = 0;
    int mMatchRound = 0;
    int mWins[kPlayerSlots] = {0, 0, 0, 0};
    int mLastRoundWinner = -2;
    int mMatchWinner = -2;
    ReplaySlot mSlots[kPlayerSlots];
    // A joined recording's last world written since the keyframe.
    std::string mWorldBase;
};
