#pragma once
// What a server without a window needs instead of one: a steady 60 Hz step
// on the monotonic clock (no vsync or frame delay to pace it) and a way to
// be stopped, since there is no Escape key or close button.

#include <chrono>
#include <cstdint>

class Player;

class HeadlessLoop {
public:
    static constexpr int kStepsPerSecond = 60;

    // Catches SIGINT and SIGTERM from here on: the first one asks the loop to
    // stop, a second one of the same kind ends the process at once.
    HeadlessLoop();
    // Puts the handlers back that were there before.
    ~HeadlessLoop();

    HeadlessLoop(const HeadlessLoop&) = delete;
    HeadlessLoop& operator=(const HeadlessLoop&) = delete;

    // Milliseconds since construction, as a wrapping counter like SDL's ticks.
    std::uint32_t ticks() const;
    // Sleeps until the next step is due. A step that ran late is not made up
    // for with a burst of short ones: the count starts again from now.
    void waitForNextStep();

    bool stopRequested() const;
    // The signal that asked to stop, 0 while none has.
    int stopSignal() const;

    // Nobody is there to press R: once a round is decided (one ant or none
    // left of two or more, or every ant out) for kNewRoundDelayMs, it is time
    // for a new board. players: the four slots; dtMs: the step just played.
    static constexpr int kNewRoundDelayMs = 3000;
    bool newRoundDue(const Player* players, int dtMs);
    // In a match, which deals its own rounds, no one is there to press R or
    // Enter either: its result stays kNewMatchDelayMs, then a new match is due.
    static constexpr int kNewMatchDelayMs = 10000;
    bool newMatchDue(bool matchOver, int dtMs);
    // A match takes two ants to decide a round: when the only ant on the
    // server has been out for kNewRoundDelayMs, it gets a fresh board.
    bool loneAntOutDue(const Player* players, int dtMs);

    // The server could not listen, so there is nothing to run.
    void markStartFailed() { mStartFailed = true; }
    bool startFailed() const { return mStartFailed; }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point mStart;
    Clock::time_point mNextStep;
    bool mStartFailed = false;
    // True once condition has held for holdMs of steps, then counts afresh.
    static bool heldFor(bool condition, int holdMs, int dtMs, int& heldMs);
    int mRoundHeldMs = 0;
    int mMatchHeldMs = 0;
    int mLoneHeldMs = 0;
};
