// A local game recorded, checked by the simulator and watched again in the
// window with the viewer's keys, as a player would after a close round.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "XWindow.h"

namespace {

using ReplayWindow = WindowFixture<::testing::Test>;
constexpr std::chrono::seconds kDeadline(30);

// Escape until the game ends; its exit code.
int escape(ChildProcess& game) {
    for (int attempt = 0; attempt < 5 && game.running(); ++attempt) {
        if (sendKey(findWindow(game.pid()), "Escape")) {
            game.waitForExit(std::chrono::seconds(3), false);
        }
    }
    return game.waitForExit(std::chrono::milliseconds(0));
}

TEST_F(ReplayWindow, RecordedLocalGameVerifiesAndPlaysBackWithItsKeys) {
    {
        ChildProcess game({"--record", "game.zreplay"}, ChildOptions{mDir, true, {}});
        ASSERT_NE(findWindow(game.pid()), 0ul) << game.standardError();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ASSERT_EQ(escape(game), 0) << game.standardError();
    }
    {
        ChildProcess verify({"--verify-replay", "game.zreplay"},
                            ChildOptions{mDir, false, ZINDREL_SIM});
        EXPECT_EQ(verify.waitForExit(kDeadline), 0) << verify.standardOutput();
        EXPECT_EQ(verify.standardOutput().rfind("replay ok: ", 0), 0u) << verify.standardOutput();
    }
    ChildProcess replay({"--replay", "game.zreplay"}, ChildOptions{mDir, true, {}});
    ASSERT_NE(findWindow(replay.pid()), 0ul) << replay.standardError();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (const char* key : {"space", "period", "period", "Right", "Left", "space", "Up", "Up",
                            "Down", "Home", "Right", "Right"}) {
        EXPECT_TRUE(sendKey(findWindow(replay.pid()), key)) << key;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    ASSERT_TRUE(replay.running()) << replay.standardError();

    // Paused on the first step: the timeline along the foot of the bar has
    // its played part at the left edge and the rest still to come.
    for (const char* key : {"Home", "space"}) {
        EXPECT_TRUE(sendKey(findWindow(replay.pid()), key)) << key;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    std::vector<unsigned long> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(captureWindow(findWindow(replay.pid()), pixels, width, height));
    ASSERT_EQ(width, 960);
    EXPECT_EQ(pixels[30 * width + 1], 0xE6C83Cul) << "played";
    EXPECT_EQ(pixels[30 * width + 900], 0x464650ul) << "still to come";

    // A click halfway along the timeline goes there, still paused.
    EXPECT_TRUE(clickAt(findWindow(replay.pid()), 480, 30));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(captureWindow(findWindow(replay.pid()), pixels, width, height));
    EXPECT_EQ(pixels[30 * width + 470], 0xE6C83Cul) << "played up to the click";
    EXPECT_EQ(pixels[30 * width + 490], 0x464650ul) << "still to come after it";

    EXPECT_EQ(escape(replay), 0) << replay.standardError();
    const std::string err = replay.standardError();
    EXPECT_NE(err.find("Replay "), std::string::npos) << err;
    EXPECT_EQ(err.find("weicht ab"), std::string::npos) << err;
}

}  // namespace
