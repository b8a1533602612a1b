#pragma once
// What the viewer of a replay controls: pause, speed, seeking by five
// seconds through the keyframes, one step at a time while paused, back to
// the start. Frames of real time become steps of the replay at the chosen
// speed; the window and the picture export both drive it.

#include <cstdint>

#include "ReplayPlayer.h"

// What a key, a pad button or a click asks of the replay; the viewer maps
// its keys, pads and mouse onto these.
enum class ReplayCommand {
    kNone,
    kPause,  // pause or go on
    kFaster,
    kSlower,
    kBack,     // kSeekMs back
    kForward,  // kSeekMs on
    kStep,     // one step, while paused
    kStart,    // back to the start
    kQuit,     // the viewer ends; nothing here
};

class ReplayControl {
public:
    static constexpr int kSpeedCount = 6;
    static constexpr double kSpeeds[kSpeedCount] = {0.25, 0.5, 1.0, 2.0, 4.0, 8.0};
    static constexpr int kSeekMs = 5000;

    explicit ReplayControl(ReplayPlayer& player) : mPlayer(player) {}

    void togglePause() { mPaused = !mPaused; }
    bool paused() const { return mPaused; }
    void faster();
    void slower();
    double speed() const { return kSpeeds[mSpeedIndex]; }
    // Forwards or back by deltaMs of replay time (kSeekMs a key press).
    void seekBy(int64_t deltaMs);
    void home();
    // One step, only while paused.
    void stepOnce();
    void apply(ReplayCommand command);

    // The timeline spans width pixels from the start to the last step: where
    // a step is drawn, and the step a click at x goes to.
    int timelineX(uint64_t step, int width) const;
    void seekToTimeline(int x, int width);

    // A frame of realMs: plays the steps whose time has come at the speed;
    // returns how many. The replay's own step lengths set the pace, so a
    // second of real time at 1x plays a second of the game.
    int advance(int realMs);

    // True when the last advance, seek or step jumped rather than played on:
    // whatever shows the world must not take the jump for events.
    bool jumped() const { return mJumped; }
    bool atEnd() const { return mPlayer.finished(); }

private:
    void forgetDebt();

    ReplayPlayer& mPlayer;
    int mSpeedIndex = 2;
    bool mPaused = false;
    bool mJumped = false;
    double mDebtMs = 0.0;  // replay time owed to the viewer
};
