// The game window under an X server (Xvfb in the test run): it opens, and
// Escape or the window's close request end the process with code 0.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "XWindow.h"

namespace {

using Args = std::vector<std::string>;

class GameWindow : public WindowFixture<::testing::TestWithParam<Args>> {};

// The window found first can still be replaced by SDL while it sets up the
// renderer (a window without OpenGL is created anew), and an event sent to
// the old one is lost. So the window is looked up again for every attempt.
int actUntilExit(ChildProcess& game, bool (*act)(unsigned long window)) {
    for (int attempt = 0; attempt < 5 && game.running(); ++attempt) {
        const unsigned long window = findWindow(game.pid());
        if (window != 0 && act(window)) {
            game.waitForExit(std::chrono::seconds(3), false);
        }
    }
    return game.waitForExit(std::chrono::milliseconds(0));  // kills it if still running
}

bool pressEscape(unsigned long window) {
    return sendKey(window, "Escape");
}

TEST_P(GameWindow, EscapeEndsTheGameWithCodeZero) {
    ChildProcess game(GetParam(), ChildOptions{mDir, true, {}});
    ASSERT_TRUE(game.started());
    EXPECT_EQ(actUntilExit(game, pressEscape), 0) << game.standardError();
}

TEST_P(GameWindow, CloseRequestEndsTheGameWithCodeZero) {
    ChildProcess game(GetParam(), ChildOptions{mDir, true, {}});
    ASSERT_TRUE(game.started());
    EXPECT_EQ(actUntilExit(game, sendDeleteRequest), 0) << game.standardError();
}

INSTANTIATE_TEST_SUITE_P(Arguments, GameWindow,
                         ::testing::Values(Args{}, Args{"--no-ai", "--demo-speed", "0.3"}),
                         [](const ::testing::TestParamInfo<Args>& info) {
                             return info.param.empty() ? std::string("NoArguments")
                                                       : std::string("NoAiSlowSpeed");
                         });

}  // namespace
