#pragma once
// Pads for tests, through SDL's virtual joysticks.

#include <SDL.h>
#include <gtest/gtest.h>

// A pad plugged in for the test; the mapping SDL gives a virtual controller
// numbers its buttons and axes as the game-controller enums do.
class VirtualPad {
public:
    VirtualPad() {
        const int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        EXPECT_TRUE(SDL_IsGameController(index));
        mJoystick = SDL_JoystickOpen(index);
        EXPECT_NE(mJoystick, nullptr) << SDL_GetError();
        mId = SDL_JoystickInstanceID(mJoystick);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void hold(SDL_GameControllerButton button, bool down = true) {
        SDL_JoystickSetVirtualButton(mJoystick, button, down ? 1 : 0);
    }
    void tilt(SDL_GameControllerAxis axis, int value) {
        SDL_JoystickSetVirtualAxis(mJoystick, axis, static_cast<Sint16>(value));
    }
    void unplug() {
        if (mJoystick == nullptr) {
            return;
        }
        SDL_JoystickClose(mJoystick);
        mJoystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == mId) {
                SDL_JoystickDetachVirtual(i);
                return;
            }
        }
    }

private:
    SDL_Joystick* mJoystick = nullptr;
    SDL_JoystickID mId = -1;
};
