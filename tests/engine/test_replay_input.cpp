// The replay viewer's keys, pads and mouse: pads come and go by SDL's
// hot-plug events and any of them steers the replay as the keys do; a click
// on the timeline seeks, one on the picture pauses.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "ReplayInput.h"
#include "VirtualPad.h"

namespace {

class ReplayInputPads : public ::testing::Test {
protected:
    // SDL drops pad presses while no window has the focus, and this test has none.
    void SetUp() override {
        // The variable is set before SDL_Init and removed only after SDL_Quit, so it stays in
        // place for as long as SDL runs.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        // Starting the game-controller subsystem also starts the joystick and event subsystems,
        // which SDL_PollEvent in pump relies on.
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override {
        // ReplayInput releases what it holds of SDL while SDL is still running.
        mInput.close();
        SDL_Quit();
        unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    }

    // The commands of the events waiting now.
    std::vector<ReplayCommand> pump() {
        std::vector<ReplayCommand> commands;
        SDL_Event event;
        // Every queued event, device added and removed events included, goes through handle; that
        // is how padCount follows the virtual pads, and why pump is called after each plug or
        // unplug.
        while (SDL_PollEvent(&event)) {
            const ReplayInput::Action action = mInput.handle(event);
            if (action.command != ReplayCommand::kNone) {
                commands.push_back(action.command);
            }
        }
        return commands;
    }

    ReplayInput mInput;
};

TEST_F(ReplayInputPads, EveryPadsButtonsAreTheViewersKeys) {
    auto first = std::make_unique<VirtualPad>();
    auto second = std::make_unique<VirtualPad>();
    // This pump delivers the two device-added events, which is what brings padCount to 2.
    pump();
    ASSERT_EQ(mInput.padCount(), 2);

    struct Case {
        SDL_GameControllerButton button;
        SDL_Keycode key;
        ReplayCommand command;
    };
    // Each row pairs a button with the key that must give the same command; B and b both give
    // kNone and so nothing.
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, SDLK_SPACE, ReplayCommand::kPause},
        {SDL_CONTROLLER_BUTTON_START, SDLK_SPACE, ReplayCommand::kPause},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, SDLK_UP, ReplayCommand::kFaster},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDLK_DOWN, ReplayCommand::kSlower},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDLK_LEFT, ReplayCommand::kBack},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDLK_RIGHT, ReplayCommand::kForward},
        {SDL_CONTROLLER_BUTTON_X, SDLK_PERIOD, ReplayCommand::kStep},
        {SDL_CONTROLLER_BUTTON_Y, SDLK_HOME, ReplayCommand::kStart},
        {SDL_CONTROLLER_BUTTON_BACK, SDLK_ESCAPE, ReplayCommand::kQuit},
        {SDL_CONTROLLER_BUTTON_B, SDLK_b, ReplayCommand::kNone},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        EXPECT_EQ(ReplayInput::commandForKey(c.key), c.command);
        // The pre-increment gives i = 1, 2, 3 and so on, so the rows alternate first, second,
        // first: either pad alone must steer the viewer.
        VirtualPad& pad = ++i % 2 == 0 ? *second : *first;
        pad.hold(c.button);
        const std::vector<ReplayCommand> pressed = pump();
        // The release is pumped on its own to show that letting go adds no second command.
        pad.hold(c.button, false);
        EXPECT_TRUE(pump().empty()) << "a release does nothing";
        // A press gives exactly one command, or none for kNone.
        EXPECT_EQ(pressed, c.command == ReplayCommand::kNone
                               ? std::vector<ReplayCommand>{}
                               : std::vector<ReplayCommand>{c.command});
    }

    // After the second pad leaves, the count falls to 1 and the first pad still works.
    second->unplug();
    pump();
    EXPECT_EQ(mInput.padCount(), 1);
    first->hold(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(pump(), std::vector<ReplayCommand>{ReplayCommand::kPause});
}

// A left click inside the band, from kClickBandTop up to but not including kClickBandBottom, gives
// no command and returns its x as timelineX; x = 959 on the band's last row still seeks. A left
// click below the band pauses, one just above it does nothing, and a right click gives nothing
// anywhere, with timelineX -1 whenever there is no seek.
TEST(ReplayInputMouse, ALeftClickOnTheTimelineSeeksThereAndOnThePicturePauses) {
    struct Case {
        Uint8 button;
        int x;
        int y;
        ReplayCommand command;
        int timelineX;
    };
    const Case cases[] = {
        {SDL_BUTTON_LEFT, 300, ReplayInput::kTimelineY, ReplayCommand::kNone, 300},
        {SDL_BUTTON_LEFT, 0, ReplayInput::kClickBandTop, ReplayCommand::kNone, 0},
        {SDL_BUTTON_LEFT, 959, ReplayInput::kClickBandBottom - 1, ReplayCommand::kNone, 959},
        // The bar's words above the band, then the board below it.
        {SDL_BUTTON_LEFT, 300, ReplayInput::kClickBandTop - 1, ReplayCommand::kNone, -1},
        {SDL_BUTTON_LEFT, 300, ReplayInput::kClickBandBottom, ReplayCommand::kPause, -1},
        {SDL_BUTTON_LEFT, 500, 700, ReplayCommand::kPause, -1},
        {SDL_BUTTON_RIGHT, 300, ReplayInput::kTimelineY, ReplayCommand::kNone, -1},
        {SDL_BUTTON_RIGHT, 500, 700, ReplayCommand::kNone, -1},
    };
    ReplayInput input;
    for (const Case& c : cases) {
        // The event is zeroed, so the fields left unset are 0, and it goes straight to handle
        // without SDL being started.
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = c.button;
        event.button.x = c.x;
        event.button.y = c.y;
        const ReplayInput::Action action = input.handle(event);
        EXPECT_EQ(action.command, c.command) << c.x << "," << c.y;
        EXPECT_EQ(action.timelineX, c.timelineX) << c.x << "," << c.y;
    }
}

}  // namespace
