// The test mode as a user starts it: four scripted computer players play 60 s
// of game time in a window under an X server, and the exit code and the
// summary line tell whether the installation works.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "XWindow.h"

namespace {

using Testmode = WindowFixture<::testing::Test>;
constexpr std::chrono::seconds kDeadline(240);

// Summary line of a run; counts as a regex, the break-off suffix as given.
std::regex summary(const std::string& errors, const std::string& suffix) {
    return std::regex(
        "Testmodus: 60 s Spielzeit, [1-9][0-9]* Runden, [1-9][0-9]* Bomben gelegt, "
        "[1-9][0-9]* explodiert, " +
        errors + suffix + "\n");
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(Testmode, ShippedScriptsPassAtSpeed100) {
    const std::string bin = installGame(mDir);
    ASSERT_FALSE(bin.empty());
    ChildProcess game({"--testmode", "--demo-speed", "100"}, ChildOptions{mDir, true, bin});
    ASSERT_TRUE(game.started());
    EXPECT_EQ(game.waitForExit(kDeadline), 0) << game.standardError();
    const std::string err = game.standardError();
    EXPECT_NE(err.find("Testmodus: vier KIs, Geschwindigkeit 100\n"), std::string::npos) << err;
    EXPECT_TRUE(std::regex_search(err, summary("0 Ladefehler, 0 Lua-Fehler", ""))) << err;
    EXPECT_NE(err.find("Testmodus: bestanden\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("laeuft nicht per Lua"), std::string::npos) << err;
    EXPECT_EQ(err.find("Laufzeitfehler"), std::string::npos) << err;
}

TEST_F(Testmode, WithoutAnyScriptEverySlotIsReportedAndTheRunFails) {
    const std::string bin = installGame(mDir);
    ASSERT_FALSE(bin.empty());
    ASSERT_EQ(std::remove((mDir + "/data/ai.lua").c_str()), 0);
    ChildProcess game({"--testmode", "--demo-speed", "100"}, ChildOptions{mDir, true, bin});
    ASSERT_TRUE(game.started());
    EXPECT_EQ(game.waitForExit(kDeadline), 1) << game.standardError();
    const std::string err = game.standardError();
    for (int slot = 1; slot <= 3; ++slot) {
        const std::string line = "Testmodus: Slot " + std::to_string(slot) +
                                 " laeuft nicht per Lua (data/ai_slot" + std::to_string(slot) +
                                 ".lua)\n";
        // At the start of the first round and for the verdict at least (rounds
        // of four built-in players seldom end within 60 s).
        EXPECT_GE(count(err, line), 2) << line << err;
    }
    EXPECT_TRUE(std::regex_search(err, summary("0 Ladefehler, [1-9][0-9]* Lua-Fehler", ""))) << err;
    EXPECT_NE(err.find("Testmodus: nicht bestanden\n"), std::string::npos) << err;
}

TEST_F(Testmode, MissingAntSheetCountsAsFourLoadErrors) {
    const std::string bin = installGame(mDir);
    ASSERT_FALSE(bin.empty());
    ASSERT_EQ(std::remove((mDir + "/data/ant_32x32_tiled.png").c_str()), 0);
    ChildProcess game({"--testmode", "--demo-speed", "100"}, ChildOptions{mDir, true, bin});
    ASSERT_TRUE(game.started());
    EXPECT_EQ(game.waitForExit(kDeadline), 1) << game.standardError();
    const std::string err = game.standardError();
    EXPECT_TRUE(std::regex_search(err, summary("4 Ladefehler, 0 Lua-Fehler", ""))) << err;
    EXPECT_NE(err.find("Testmodus: nicht bestanden\n"), std::string::npos) << err;
}

TEST_F(Testmode, EscapeBreaksOffAndTheRunFails) {
    // Speed 1 plays 60 s in real time: long enough to press Escape.
    ChildProcess game({"--testmode"}, ChildOptions{mDir, true, {}});
    ASSERT_TRUE(game.started());
    for (int attempt = 0; attempt < 5 && game.running(); ++attempt) {
        const unsigned long window = findWindow(game.pid());
        if (window != 0 && sendKey(window, "Escape")) {
            game.waitForExit(std::chrono::seconds(5), false);
        }
    }
    EXPECT_EQ(game.waitForExit(std::chrono::seconds(10)), 1) << game.standardError();
    const std::string err = game.standardError();
    const std::regex brokenOff(
        "Testmodus: [0-9]+ s Spielzeit, [1-9][0-9]* Runden, [0-9]+ Bomben gelegt, [0-9]+ "
        "explodiert, 0 Ladefehler, 0 Lua-Fehler, abgebrochen\n");
    EXPECT_TRUE(std::regex_search(err, brokenOff)) << err;
    EXPECT_NE(err.find("Testmodus: nicht bestanden\n"), std::string::npos) << err;
}

}  // namespace
