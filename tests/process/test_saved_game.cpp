// Saving and loading a running game with F4 and F10, sent to the window as a
// user would press them. The game writes beside itself, so each test runs its
// own copy of the game.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "XWindow.h"

namespace {

using SavedGameKeys = WindowFixture<::testing::Test>;

constexpr auto kDeadline = std::chrono::seconds(30);

// A game that stands still without a key pressed: slot 0 alone on an open
// board, the computer's three slots out of the round. A cell digit 7 and a
// position that is no whole pixel must come back as they are.
std::string stillGame() {
    std::string text = "ZINDRELGAME1 30 22 4\n";
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool wall = x == 0 || y == 0 || x == 29 || y == 21 || (x % 2 == 0 && y % 2 == 0);
            text += wall ? '1' : (x == 5 && y == 5 ? '7' : '0');
        }
    }
    text +=
        "\nBOMBS 0\nEXPLOSIONS 0\nPLAYERS 4\n"
        "0 32 100.333336 1 1 1 3 2 0 0\n"
        "1 896 32 1 0 1 2 1 0 1\n"
        "2 32 640 1 0 1 2 1 0 1\n"
        "3 896 640 1 0 1 2 1 0 1\n";
    return text;
}

std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            names.insert(e->d_name);
        }
        closedir(d);
    }
    return names;
}

TEST_F(SavedGameKeys, F4SavesAndF10RestoresARunningGame) {
    const std::string bin = installGame(mDir);
    ASSERT_FALSE(bin.empty());
    const std::string save = mDir + "/zindrel_game.sav";
    ChildProcess game({}, ChildOptions{mDir, true, bin});
    ASSERT_TRUE(game.started());
    ASSERT_NE(findWindow(game.pid()), 0ul) << game.standardError();

    // F4 writes the running game.
    ASSERT_TRUE(sendKey(findWindow(game.pid()), "F4"));
    ASSERT_TRUE(waitForNewFile(save, 0, kDeadline)) << game.standardError();
    EXPECT_EQ(readFile(save).rfind("ZINDRELGAME1 30 22 4\n", 0), 0u);

    // F10 loads a game from the file; the next F4 writes it back unchanged.
    writeFile(save, stillGame());
    const ino_t written = inodeOf(save);
    ASSERT_TRUE(sendKey(findWindow(game.pid()), "F10"));
    ASSERT_TRUE(sendKey(findWindow(game.pid()), "F4"));
    ASSERT_TRUE(waitForNewFile(save, written, kDeadline)) << game.standardError();
    EXPECT_EQ(readFile(save), stillGame());
    for (const std::string& name : filesIn(mDir)) {
        EXPECT_NE(name.rfind("zindrel_game.sav.", 0), 0u) << "temporary file left: " << name;
    }

    for (int attempt = 0; attempt < 5 && game.running(); ++attempt) {
        if (sendKey(findWindow(game.pid()), "Escape")) {
            game.waitForExit(std::chrono::seconds(3), false);
        }
    }
    EXPECT_EQ(game.waitForExit(std::chrono::milliseconds(0)), 0) << game.standardError();
    for (const char* fault : {"runtime error", "AddressSanitizer", "LeakSanitizer"}) {
        EXPECT_EQ(game.standardError().find(fault), std::string::npos) << game.standardError();
    }
}

}  // namespace
