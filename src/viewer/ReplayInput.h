#pragma once
// The replay viewer's keys, pads and mouse as commands for ReplayControl.
// Every pad plugged in may steer the replay (through SDL's game-controller
// API, no slots here); a click on the timeline seeks there, and a click on
// the picture pauses or goes on, as Space does.

#include <SDL.h>

#include "Pads.h"
#include "ReplayControl.h"

class ReplayInput {
public:
    // The timeline along the foot of the head-up bar, and the band above
    // it that a click may hit.
    static constexpr int kTimelineY = 29;
    static constexpr int kTimelineHeight = 3;
    static constexpr int kClickBandTop = 20;
    static constexpr int kClickBandBottom = 32;

    struct Action {
        ReplayCommand command = ReplayCommand::kNone;
        int timelineX = -1;  // a click on the timeline at this x (window pixels), or -1
    };

    // Opens and closes pads as they come and go; a key, button or click
    // becomes its action.
    Action handle(const SDL_Event& event);
    int padCount() const { return mPads.count(); }
    // Closes every pad; needed before SDL shuts down.
    void close() { mPads.close(); }

    static ReplayCommand commandForKey(SDL_Keycode key);
    static ReplayCommand commandForButton(int button);

private:
    Pads mPads;
};
