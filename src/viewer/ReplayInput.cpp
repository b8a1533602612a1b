/*
 * Maps replay viewer input to commands: keys and pad buttons through two fixed tables, left clicks
 * by their height on the screen. handle returns one Action per event; an event that is no command
 * leaves the Action at its defaults, and pad connect and disconnect events only go to mPads.
 */
#include "ReplayInput.h"

// Any key not listed gives kNone.
ReplayCommand ReplayInput::commandForKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_SPACE:
            return ReplayCommand::kPause;
        case SDLK_UP:
            return ReplayCommand::kFaster;
        case SDLK_DOWN:
            return ReplayCommand::kSlower;
        case SDLK_LEFT:
            return ReplayCommand::kBack;
        case SDLK_RIGHT:
            return ReplayCommand::kForward;
        case SDLK_PERIOD:
            return ReplayCommand::kStep;
        case SDLK_HOME:
            return ReplayCommand::kStart;
        case SDLK_ESCAPE:
            return ReplayCommand::kQuit;
        default:
            return ReplayCommand::kNone;
    }
}

// The d-pad as the arrow keys; A or Start for Space, X for `.`, Y for Home
// and Back for Escape.
ReplayCommand ReplayInput::commandForButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START:
            return ReplayCommand::kPause;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return ReplayCommand::kFaster;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return ReplayCommand::kSlower;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return ReplayCommand::kBack;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return ReplayCommand::kForward;
        case SDL_CONTROLLER_BUTTON_X:
            return ReplayCommand::kStep;
        case SDL_CONTROLLER_BUTTON_Y:
            return ReplayCommand::kStart;
        case SDL_CONTROLLER_BUTTON_BACK:
            return ReplayCommand::kQuit;
        default:
            return ReplayCommand::kNone;
    }
}

// Fields left unset by a case stay at the Action's defaults.
ReplayInput::Action ReplayInput::handle(const SDL_Event& event) {
    Action action;
    switch (event.type) {
        case SDL_KEYDOWN:
            action.command = commandForKey(event.key.keysym.sym);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            mPads.handleEvent(event);  // the game's pads, opened and closed; no slots here
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            action.command = commandForButton(event.cbutton.button);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Right and middle clicks do nothing.
            if (event.button.button != SDL_BUTTON_LEFT) {
                break;
            }
            // The band covers kClickBandTop up to but not including kClickBandBottom: a click
            // inside it gives its x as a timeline position, one below it pauses, and one above it
            // does nothing.
            if (event.button.y >= kClickBandTop && event.button.y < kClickBandBottom) {
                action.timelineX = event.button.x;
            } else if (event.button.y >= kClickBandBottom) {
                action.command = ReplayCommand::kPause;
            }
            break;
        default:
            break;
    }
    return action;
}
