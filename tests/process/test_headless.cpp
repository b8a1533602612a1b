// A server without a window, run as it would be on a machine without any
// display: it takes clients, plays the empty slots with --ai, and SIGINT or
// SIGTERM end it with code 0 and a closed connection for every client.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "NetTestSupport.h"
#include "TempDir.h"

namespace {

using nettest::RawListener;
using nettest::RawPeer;
using nettest::waitUntil;

constexpr std::chrono::seconds kDeadline(30);

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mTemp.ok());
        mDir = mTemp.path();
    }

    static bool says(const ChildProcess& child, const std::string& text) {
        return child.standardOutput().find(text) != std::string::npos;
    }
    // Greets the server as a new client; the slot it got, 0 when refused.
    static int join(RawPeer& peer, std::uint16_t port) {
        if (!peer.connect(port) || !peer.hello(0)) {
            return 0;
        }
        const NetHelloAck ack = peer.readAck();
        return ack.magic == kNetMagic && ack.ok == 1 ? ack.slot : 0;
    }
    static bool nextSnapshot(RawPeer& peer, NetSnapshot& snap) {
        return peer.sendMsg(NetInputMsg()) && peer.read(&snap, sizeof snap);
    }

    TempDir mTemp{"zindrel-proc"};
    std::string mDir;
};

TEST_F(Headless, ServesAClientWithoutDisplayAndStopsOnSignalWithCodeZero) {
    struct Case {
        std::vector<std::string> extra;
        int stopSignal;
        bool computerInSlotZero;
    };
    const std::vector<Case> cases = {
        {{}, SIGTERM, false},
        {{"--ai"}, SIGINT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopSignal);
        const std::uint16_t port = RawListener().port();
        std::vector<std::string> args = {"--server", std::to_string(port), "--headless"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ChildProcess server(args, ChildOptions{mDir, false, {}});
        ASSERT_TRUE(waitUntil([&] {
            return says(server, "Server listening on port " + std::to_string(port));
        })) << server.standardOutput();

        RawPeer client;
        ASSERT_EQ(join(client, port), 1) << server.standardOutput();
        NetSnapshot snap;
        ASSERT_TRUE(
            waitUntil([&] { return nextSnapshot(client, snap) && snap.players[1].active; }));
        // Nobody sits at the server: slot 0 is the computer's or empty.
        EXPECT_EQ(snap.players[0].active != 0, c.computerInSlotZero);
        if (c.computerInSlotZero) {
            const NetPlayerState start = snap.players[0];
            EXPECT_TRUE(waitUntil([&] {
                return nextSnapshot(client, snap) &&
                       (snap.players[0].x != start.x || snap.players[0].y != start.y);
            })) << "the computer moves slot 0";
        }

        ASSERT_EQ(kill(server.pid(), c.stopSignal), 0);
        EXPECT_EQ(server.waitForExit(kDeadline), 0) << server.standardOutput();
        EXPECT_TRUE(client.closedByPeer());
        const std::string out = server.standardOutput();
        EXPECT_NE(out.find("INFO: ZINDREL "), std::string::npos) << "version line on stdout";
        EXPECT_NE(out.find("Server stopping on signal " + std::to_string(c.stopSignal)),
                  std::string::npos)
            << out;
        EXPECT_EQ(server.standardError(), "");
    }
}

// Nobody can press Enter after a match: the server starts the next one.
TEST_F(Headless, PlaysMatchesOneAfterAnother) {
    const std::string port = std::to_string(RawListener().port());
    // The arena closes from the first second, so the rounds end soon.
    ChildProcess server(
        {"--server", port, "--headless", "--ai", "--match", "1", "--sudden-death", "1"},
        ChildOptions{mDir, false, {}});
    const auto patience = std::chrono::minutes(3);
    ASSERT_TRUE(waitUntil([&] { return says(server, "Match: Slot "); }, patience))
        << server.standardOutput();
    ASSERT_TRUE(waitUntil([&] { return says(server, "New match"); }, patience))
        << server.standardOutput();
    const std::string out = server.standardOutput();
    EXPECT_LT(out.find("Match: Slot "), out.find("New match"));

    ASSERT_EQ(kill(server.pid(), SIGTERM), 0);
    EXPECT_EQ(server.waitForExit(kDeadline), 0) << server.standardOutput();
}

TEST_F(Headless, AServerThatCannotListenEndsWithCodeOne) {
    RawListener taken;
    const std::string port = std::to_string(taken.port());
    ChildProcess server({"--server", port, "--headless"}, ChildOptions{mDir, false, {}});
    EXPECT_EQ(server.waitForExit(kDeadline), 1);
    EXPECT_TRUE(says(server, "Can't start server on port " + port + ", stopping"))
        << server.standardOutput();
    EXPECT_FALSE(says(server, "falling back to local mode"));
}

// Two servers on one machine share the discovery port; a search lists both,
// each with its own game port first on its line.
TEST_F(Headless, FindGamesListsTwoServersOfThisMachine) {
    std::string ports[2];
    {
        // Both held at once, so the two free ports differ.
        const RawListener a;
        const RawListener b;
        ports[0] = std::to_string(a.port());
        ports[1] = std::to_string(b.port());
    }
    ChildProcess first({"--server", ports[0], "--headless"}, ChildOptions{mDir, false, {}});
    ChildProcess second({"--server", ports[1], "--headless", "--ai"},
                        ChildOptions{mDir, false, {}});
    for (const ChildProcess* server : {&first, &second}) {
        ASSERT_TRUE(waitUntil([&] { return says(*server, "Server listening on port "); }))
            << server->standardOutput();
        EXPECT_TRUE(says(*server, "NetServer: answering searches on UDP port 6780"))
            << server->standardOutput();
    }

    ChildProcess search({"--find-games"}, ChildOptions{mDir, false, {}});
    ASSERT_EQ(search.waitForExit(kDeadline), 0) << search.standardError();
    const std::string out = search.standardOutput();
    for (const std::string& port : ports) {
        // "HOST:PORT NAME players=0 free=3 protocols=1,2 watchers=16"
        const std::size_t at = out.find(":" + port + " ");
        ASSERT_NE(at, std::string::npos) << out;
        const std::size_t lineStart =
            out.rfind('\n', at) == std::string::npos ? 0 : out.rfind('\n', at) + 1;
        const std::string line = out.substr(lineStart, out.find('\n', at) - lineStart);
        EXPECT_NE(line.find(" players=0 free=3 protocols=1,2 watchers=16"), std::string::npos)
            << line;
        EXPECT_EQ(line.find(' '), at - lineStart + port.size() + 1) << "HOST:PORT comes first";
    }
}

}  // namespace
