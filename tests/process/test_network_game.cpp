// A real server and a real client game, each in its own window and working
// directory, playing over loopback: the client's keys move its ant in the
// server's game, both show the same board, and a client that froze long
// enough to lose its connection comes back to its own slot and ant.
//
// The test watches the server's game as a third client would: it greets the
// server itself and reads the snapshots every client gets.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "NetObserver.h"
#include "NetTestSupport.h"
#include "WindowFixture.h"
#include "XWindow.h"

namespace {

using nettest::RawListener;
using nettest::waitUntil;

// The board below the head-up line, which names the mode and so differs.
constexpr int kHudHeight = 32;

std::uint16_t freePort() {
    RawListener probe;
    return probe.port();
}

class NetworkGame : public WindowFixture<::testing::Test> {
protected:
    std::string install(const std::string& name) {
        const std::string dir = mDir + "/" + name;
        std::filesystem::create_directories(dir);
        return installGame(dir);
    }
    static bool boardOf(pid_t pid, std::vector<unsigned long>& board) {
        int width = 0;
        int height = 0;
        if (!captureWindow(findWindow(pid), board, width, height) || height <= kHudHeight) {
            return false;
        }
        board.erase(board.begin(), board.begin() + static_cast<long>(width) * kHudHeight);
        return true;
    }
    static void quit(ChildProcess& game) {
        for (int attempt = 0; attempt < 5 && game.running(); ++attempt) {
            if (sendKey(findWindow(game.pid()), "Escape")) {
                game.waitForExit(std::chrono::seconds(3), false);
            }
        }
    }
};

TEST_F(NetworkGame, ClientKeysMoveItsAntBoardsMatchAndAFrozenClientGetsItsSlotBack) {
    const std::string port = std::to_string(freePort());
    const std::string serverBin = install("server");
    const std::string clientBin = install("client");
    ASSERT_FALSE(serverBin.empty());
    ASSERT_FALSE(clientBin.empty());

    ChildProcess server({"--server", port}, ChildOptions{mDir + "/server", true, serverBin});
    ASSERT_TRUE(waitUntil([&] {
        return server.standardOutput().find("Server listening on port " + port) !=
               std::string::npos;
    })) << server.standardOutput();
    ChildProcess client({"--connect", "127.0.0.1:" + port},
                        ChildOptions{mDir + "/client", true, clientBin});
    ASSERT_TRUE(waitUntil([&] {
        return client.standardOutput().find("NetClient: connected as slot 1") != std::string::npos;
    })) << client.standardOutput();
    EXPECT_TRUE(std::filesystem::exists(mDir + "/client/zindrel_session.token"));

    Observer observer;
    ASSERT_EQ(observer.join(static_cast<std::uint16_t>(std::stoi(port))), 2);
    ASSERT_TRUE(waitUntil([&] { return observer.player(1).active == 1; }));
    const NetPlayerState start = observer.player(1);

    // Slot 1 starts in the top right corner; Left walks it along the top row.
    const unsigned long clientWindow = findWindow(client.pid());
    ASSERT_NE(clientWindow, 0ul);
    bool moved = false;
    for (int attempt = 0; attempt < 5 && !moved; ++attempt) {
        holdKey(findWindow(client.pid()), "Left", 400);
        moved = waitUntil([&] { return observer.player(1).x < start.x; }, std::chrono::seconds(3));
    }
    ASSERT_TRUE(moved) << client.standardError();
    EXPECT_EQ(observer.player(1).y, start.y);

    // Nothing moves any more: both windows show the same board and ants.
    std::vector<unsigned long> onServer;
    std::vector<unsigned long> onClient;
    const bool same = waitUntil(
        [&] {
            return boardOf(server.pid(), onServer) && boardOf(client.pid(), onClient) &&
                   onServer == onClient;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(same);
    // A real picture: floor, walls, bricks and ants, not an empty window.
    std::vector<unsigned long> colours(onClient);
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 16);

    // The client freezes; the server cuts it off and keeps its slot.
    const NetPlayerState before = observer.player(1);
    ASSERT_EQ(kill(client.pid(), SIGSTOP), 0);
    const bool cut = waitUntil([&] {
        return server.standardOutput().find(
                   "NetServer: client on slot 1 disconnected, reserved for reconnect") !=
               std::string::npos;
    });
    ASSERT_EQ(kill(client.pid(), SIGCONT), 0);
    ASSERT_TRUE(cut) << server.standardOutput();
    EXPECT_TRUE(waitUntil([&] {
        return client.standardOutput().find("NetClient: resumed as slot 1") != std::string::npos;
    })) << client.standardOutput();
    // The server answers before it logs, so its line may come after the client's.
    EXPECT_TRUE(waitUntil([&] {
        return server.standardOutput().find("NetServer: client resumed on slot 1") !=
               std::string::npos;
    })) << server.standardOutput();
    const NetPlayerState after = observer.player(1);
    EXPECT_EQ(after.active, 1);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);

    quit(client);
    quit(server);
    EXPECT_EQ(client.waitForExit(std::chrono::seconds(10)), 0) << client.standardError();
    EXPECT_EQ(server.waitForExit(std::chrono::seconds(10)), 0) << server.standardError();
}

}  // namespace
