#pragma once
// What a server without a window needs instead of one: a steady 60 Hz step
// on the monotonic clock (no vsync or frame delay to pace it) and a way to
// be stopped, since there is no Escape key or close button.

#include <chrono>
#include <cstdint>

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

    // The server could not listen, so there is nothing to run.
    void markStartFailed() { mStartFailed = true; }
    bool startFailed() const { return mStartFailed; }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point mStart;
    Clock::time_point mNextStep;
    bool mStartFailed = false;
};
