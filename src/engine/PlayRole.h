#pragma once
// What the frame loop asks of the game it drives. Normal play answers the
// game's keys and steps the frame's time; the test mode plays its fixed
// steps, takes only Escape and the close request, and counts the bombs; a
// server without a window runs at its own pace.

struct BoardEvents;

class PlayRole {
public:
    virtual ~PlayRole() = default;
    // Until the window closes or the game ends.
    virtual void run() = 0;
    virtual void startGame() = 0;
    virtual void keyDown(int keyCode) = 0;
    virtual void closeRequested() = 0;
    // The frame's simulation, after its events.
    virtual void frame(int dtMs) = 0;
    // What a step did, as the board watch saw it.
    virtual void stepShown(const BoardEvents& events) = 0;
};
