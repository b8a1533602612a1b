// A local game with three computer players, run for a few seconds in a real
// window under an X server, with new games (R) and music (M) in between.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "XWindow.h"

namespace {

using LocalGame = WindowFixture<::testing::Test>;

void expectNoFault(const std::string& err) {
    for (const char* fault : {"runtime error", "AddressSanitizer", "LeakSanitizer"}) {
        EXPECT_EQ(err.find(fault), std::string::npos) << err;
    }
}

TEST_F(LocalGame, PlaysSecondsWithComputerPlayersNewGamesAndMusic) {
    ChildProcess game({}, ChildOptions{mDir, true, {}});
    ASSERT_TRUE(game.started());
    ASSERT_NE(findWindow(game.pid()), 0ul) << game.standardError();

    // Computer players walk and lay bombs; bombs go off after 2.5 s.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ASSERT_TRUE(game.running()) << game.standardError();

    // The window may be replaced while SDL sets up its renderer, so it is
    // looked up again for each key.
    for (const char* key : {"r", "m", "space", "m", "m", "Right", "r"}) {
        EXPECT_TRUE(sendKey(findWindow(game.pid()), key)) << key;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(game.running()) << game.standardError();

    for (int attempt = 0; attempt < 5 && game.running(); ++attempt) {
        if (sendKey(findWindow(game.pid()), "Escape")) {
            game.waitForExit(std::chrono::seconds(3), false);
        }
    }
    EXPECT_EQ(game.waitForExit(std::chrono::milliseconds(0)), 0) << game.standardError();
    expectNoFault(game.standardError());
}

}  // namespace
