// The start menu as a player meets it: zindrel.bin --menu in a real window,
// driven by keys alone. Each game is a copy of its own, so its settings.ini
// and saves land in the test's directory.

#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "GameSave.h"
#include "NetObserver.h"
#include "NetTestSupport.h"
#include "WindowFixture.h"
#include "XWindow.h"

namespace {

using nettest::waitUntil;

constexpr auto kDeadline = std::chrono::seconds(30);

class MenuGame : public WindowFixture<::testing::Test> {
protected:
    // A copy of the game in dir/name, started in its menu with its log in
    // menu.log there; returns once the menu has been drawn.
    // Null (with a failure) when the game is not there or draws no menu.
    std::unique_ptr<ChildProcess> startMenu(const std::string& name) {
        const std::string dir = mDir + "/" + name;
        std::filesystem::create_directories(dir);
        const std::string bin = installGame(dir);
        if (bin.empty()) {
            ADD_FAILURE() << "no copy of the game in " << dir;
            return nullptr;
        }
        // A log of an earlier run there must not pass for this one's.
        std::filesystem::remove(dir + "/menu.log");
        auto game = std::make_unique<ChildProcess>(
            std::vector<std::string>{"--menu", "--log", "menu.log"}, ChildOptions{dir, true, bin});
        if (!waitForLog(name, "Start menu shown")) {
            ADD_FAILURE() << "no menu\n" << logOf(name);
            return nullptr;
        }
        return game;
    }
    std::string logOf(const std::string& name) const {
        return readFile(mDir + "/" + name + "/menu.log");
    }
    bool waitForLog(const std::string& name, const std::string& line,
                    std::chrono::seconds deadline = kDeadline) const {
        return waitUntil([&] { return logOf(name).find(line) != std::string::npos; }, deadline);
    }
    std::string settingsOf(const std::string& name) const {
        return readFile(mDir + "/" + name + "/settings.ini");
    }

    // Keys pressed one after another, as xdotool names them.
    static void press(const ChildProcess& game, std::initializer_list<const char*> keys) {
        const unsigned long window = findWindow(game.pid());
        for (const char* key : keys) {
            EXPECT_TRUE(sendKey(window, key)) << key;
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
    }
    static void pressTimes(const ChildProcess& game, const char* key, int times) {
        for (int i = 0; i < times; ++i) {
            press(game, {key});
        }
    }
    // Text typed into a field of the menu: digits, letters, dots and colons.
    static void type(const ChildProcess& game, const std::string& text) {
        for (const char c : text) {
            const std::string key = c == '.' ? "period" : c == ':' ? "colon" : std::string(1, c);
            press(game, {key.c_str()});
        }
    }
    // The window's close button: the game ends with code 0.
    static void close(ChildProcess& game) {
        for (int attempt = 0; attempt < 5 && game.running(); ++attempt) {
            if (sendDeleteRequest(findWindow(game.pid()))) {
                game.waitForExit(std::chrono::seconds(3), false);
            }
        }
        EXPECT_EQ(game.waitForExit(std::chrono::milliseconds(0)), 0) << game.standardError();
    }
};

std::uint16_t freePort() {
    nettest::RawListener probe;
    return probe.port();
}

TEST_F(MenuGame, KeysAloneStartAOneRoundMatchAgainstThreeComputers) {
    auto game = startMenu("match");
    ASSERT_NE(game, nullptr);
    press(*game, {"Return"});                  // play; the focus is on start
    press(*game, {"Up", "Right"});             // walls from 15 s
    press(*game, {"Up", "Right"});             // first to one win
    press(*game, {"Down", "Down", "Return"});  // start
    const std::regex won(R"(info: Match: Slot [0-3] gewinnt [01]:[01]:[01]:[01]\n)");
    // Game time runs up to real time; the board has closed 60 s after the walls start.
    EXPECT_TRUE(waitUntil([&] { return std::regex_search(logOf("match"), won); },
                          std::chrono::seconds(150)))
        << logOf("match");
    close(*game);
}

TEST_F(MenuGame, AHostIsJoinedFromAnotherMenuByTypingItsAddress) {
    const std::string port = std::to_string(freePort());
    auto host = startMenu("host");
    ASSERT_NE(host, nullptr);
    press(*host, {"Down", "Return"});  // host; the focus is on start
    pressTimes(*host, "Up", 4);        // the port
    pressTimes(*host, "BackSpace", 4);
    type(*host, port);
    press(*host, {"Return"});
    ASSERT_TRUE(waitForLog("host", "Server listening on port " + port)) << logOf("host");

    auto join = startMenu("join");
    ASSERT_NE(join, nullptr);
    press(*join, {"Down", "Down", "Return"});  // join; the focus is on the address
    type(*join, "127.0.0.1:" + port);
    press(*join, {"Return"});
    EXPECT_TRUE(waitForLog("join", "Connected to 127.0.0.1:" + port)) << logOf("join");
    EXPECT_TRUE(waitForLog("host", "NetServer: client connected on slot 1")) << logOf("host");
    EXPECT_NE(settingsOf("join").find("recent_server_1 = 127.0.0.1:" + port), std::string::npos)
        << settingsOf("join");
    close(*join);
    close(*host);
}

// A server whose three client slots are all taken; empty when it does not
// come up or does not fill.
std::unique_ptr<ChildProcess> fullServer(const std::string& dir, std::uint16_t port,
                                         std::array<Observer, 3>& clients) {
    const std::string portText = std::to_string(port);
    auto server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"--server", portText, "--headless"}, ChildOptions{dir, false, {}});
    const bool listening = waitUntil(
        [&] {
            return server->standardOutput().find("Server listening on port " + portText) !=
                   std::string::npos;
        },
        kDeadline);
    for (std::size_t i = 0; listening && i < clients.size(); ++i) {
        if (clients[i].join(port) != static_cast<int>(i) + 1) {
            ADD_FAILURE() << "slot " << i + 1 << " not taken\n" << server->standardOutput();
            return nullptr;
        }
    }
    if (!listening) {
        ADD_FAILURE() << "no server\n" << server->standardOutput();
        return nullptr;
    }
    return server;
}

TEST_F(MenuGame, ARefusedJoinShowsItsReasonAndStaysInTheMenu) {
    struct Case {
        const char* what;
        bool serverFull;  // false: nobody listens on the port
        const char* reason;
    };
    const Case cases[] = {
        {"unreachable", false, "Server nicht erreichbar"},
        {"full", true, "Server voll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint16_t port = freePort();
        const std::string address = "127.0.0.1:" + std::to_string(port);
        std::array<Observer, 3> clients;  // outlive the server, whose snapshots they read
        std::unique_ptr<ChildProcess> server;
        if (c.serverFull) {
            server = fullServer(mDir, port, clients);
            ASSERT_NE(server, nullptr);
        }
        const std::string log = std::string("join-") + c.what;
        auto join = startMenu(log);
        ASSERT_NE(join, nullptr);
        press(*join, {"Down", "Down", "Return"});
        type(*join, address);
        press(*join, {"Return"});
        ASSERT_TRUE(waitForLog(log, "Can't connect to " + address + ": " + c.reason)) << logOf(log);
        // Still in the menu, not in a game: Escape goes back to the title and
        // quits there (in a game it would open the pause menu).
        press(*join, {"Escape", "Escape"});
        EXPECT_EQ(join->waitForExit(std::chrono::seconds(10)), 0) << logOf(log);
        EXPECT_EQ(logOf(log).find("Connected to"), std::string::npos);
        if (server != nullptr) {
            // The server answers before it logs.
            EXPECT_TRUE(waitUntil([&] {
                return server->standardOutput().find(
                           "NetServer: server full, rejecting connection") != std::string::npos;
            })) << server->standardOutput();
            ASSERT_EQ(kill(server->pid(), SIGTERM), 0);
            EXPECT_EQ(server->waitForExit(kDeadline), 0) << server->standardOutput();
        }
    }
}

TEST_F(MenuGame, ASettingsFileTheGameCannotReadIsTheSameByteForByteAfterAStart) {
    const std::string valid = "language = en\nmusic_volume = 3\n";
    const std::pair<const char*, std::string> files[] = {
        {"nul", valid + std::string(1, '\0') + "\n"},
        {"large", valid + std::string(100 * 1024, '#') + "\n"},
    };
    for (const auto& [name, bytes] : files) {
        std::filesystem::create_directories(mDir + "/" + name);
        writeFile(mDir + "/" + name + "/settings.ini", bytes);
        auto game = startMenu(name);
        ASSERT_NE(game, nullptr);
        press(*game, {"Escape"});
        EXPECT_EQ(game->waitForExit(std::chrono::seconds(10)), 0) << game->standardError();
        EXPECT_TRUE(settingsOf(name) == bytes) << name << ": " << settingsOf(name).size();
        EXPECT_FALSE(std::filesystem::exists(mDir + "/" + name + "/settings.ini.bak")) << name;
    }
}

TEST_F(MenuGame, VolumeAndKeysChangedInTheMenuAreKeptForTheNextStart) {
    {
        auto game = startMenu("game");
        ASSERT_NE(game, nullptr);
        press(*game, {"Down", "Down", "Down", "Return"});        // settings
        press(*game, {"Down", "Down", "Left", "Left", "Left"});  // music 10 -> 7
        press(*game, {"Down", "Down", "Return"});  // keys; the focus is on the left player's up
        press(*game, {"Return", "i"});
        press(*game, {"Escape", "Escape", "Escape"});
        EXPECT_EQ(game->waitForExit(std::chrono::seconds(10)), 0) << logOf("game");
    }
    EXPECT_NE(settingsOf("game").find("music_volume = 7\n"), std::string::npos)
        << settingsOf("game");
    EXPECT_NE(settingsOf("game").find("keys_left_up = I\n"), std::string::npos)
        << settingsOf("game");
    // Auto asked OpenGL once; the next start takes its answer from the file.
    EXPECT_TRUE(
        std::regex_search(settingsOf("game"), std::regex("renderer_found = (software|opengl)\n")))
        << settingsOf("game");

    // The next start reads both: one step down makes 6, and the key stays.
    auto again = startMenu("game");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(logOf("game").find("(auto, found at an earlier start)"), std::string::npos)
        << logOf("game");
    press(*again, {"Down", "Down", "Down", "Return", "Down", "Down", "Left"});
    press(*again, {"Escape", "Escape"});
    EXPECT_EQ(again->waitForExit(std::chrono::seconds(10)), 0) << logOf("game");
    EXPECT_NE(settingsOf("game").find("music_volume = 6\n"), std::string::npos)
        << settingsOf("game");
    EXPECT_NE(settingsOf("game").find("keys_left_up = I\n"), std::string::npos)
        << settingsOf("game");
}

// The players in the game's save after F4.
bool savedPlayers(const ChildProcess& game, const std::string& save, SavedGame& out) {
    const ino_t before = inodeOf(save);
    return sendKey(findWindow(game.pid()), "F4") && waitForNewFile(save, before, kDeadline) &&
           parseGameSave(readFile(save), out);
}

TEST_F(MenuGame, TwoKeyboardPlayersMoveTheirOwnAnts) {
    auto game = startMenu("game");
    ASSERT_NE(game, nullptr);
    press(*game, {"Return"});
    pressTimes(*game, "Up", 5);                // player 2
    pressTimes(*game, "Left", 4);              // .., keyboard right
    press(*game, {"Down", "Right", "Right"});  // player 3 off
    press(*game, {"Down", "Right", "Right"});  // player 4 off
    press(*game, {"Down", "Down", "Down", "Return"});
    const std::string save = mDir + "/game/zindrel_game.sav";

    SavedGame start;
    ASSERT_TRUE(savedPlayers(*game, save, start)) << logOf("game");
    EXPECT_TRUE(start.players[0].mActive && start.players[1].mActive);
    EXPECT_FALSE(start.players[2].mActive || start.players[3].mActive);
    EXPECT_FALSE(start.slotIsAi[1]);

    // D is the left player's: player 1 walks right from the top left corner.
    ASSERT_TRUE(holdKey(findWindow(game->pid()), "d", 500));
    SavedGame afterD;
    ASSERT_TRUE(savedPlayers(*game, save, afterD));
    EXPECT_GT(afterD.players[0].mX, start.players[0].mX);
    EXPECT_EQ(afterD.players[1].mX, start.players[1].mX);

    // Left is the right player's: player 2 walks left from the top right corner.
    ASSERT_TRUE(holdKey(findWindow(game->pid()), "Left", 500));
    SavedGame afterLeft;
    ASSERT_TRUE(savedPlayers(*game, save, afterLeft));
    EXPECT_LT(afterLeft.players[1].mX, afterD.players[1].mX);
    EXPECT_EQ(afterLeft.players[0].mX, afterD.players[0].mX);
    close(*game);
}

}  // namespace

namespace {

// The replays screen plays a recording in the menu's window, the menu comes
// back after it, and a recording is deleted there.
TEST_F(MenuGame, ARecordingIsWatchedFromTheReplaysScreenAndThenDeleted) {
    auto game = startMenu("replays");
    ASSERT_NE(game, nullptr);
    const std::string replays = mDir + "/replays/replays";
    ChildProcess sim(
        {"--rounds", "1", "--seed", "7", "--cap-s", "5", "--record-dir", replays, "--quiet"},
        ChildOptions{mDir, false, ZINDREL_SIM});
    ASSERT_EQ(sim.waitForExit(kDeadline), 0) << sim.standardError();
    const std::string recording = replays + "/seed-7.zreplay";
    ASSERT_TRUE(std::filesystem::exists(recording));

    press(*game, {"Down", "Down", "Down", "Down", "Return"});  // replays
    press(*game, {"Return", "Return"});                        // the recording, play
    // Named as the game names its folder: beside the program.
    EXPECT_TRUE(waitForLog("replays", "Replay replays/seed-7.zreplay: 0:05")) << logOf("replays");
    press(*game, {"Escape"});                    // the viewer ends, the recording's screen is back
    press(*game, {"Down", "Return", "Return"});  // delete, once more to be sure
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(recording); }, kDeadline));
    press(*game, {"Escape", "Escape"});  // the title, then quit
    EXPECT_EQ(game->waitForExit(std::chrono::seconds(10)), 0) << logOf("replays");
}

}  // namespace
