// The game client against a hand-played server on loopback: its greeting and
// token file, the failures of connecting, and handing out snapshots.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "NetClient.h"
#include "NetServer.h"
#include "NetTestSupport.h"
#include "WorkingDirectory.h"

namespace {

using namespace nettest;

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Each test works in a fresh directory, where the token file is written.
class Client : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mWorkDir.ok()); }
    void writeToken(const std::string& text) { std::ofstream(NetClient::kTokenFile) << text; }
    std::string tokenFile() { return slurp(NetClient::kTokenFile); }

    // Accepts the client's connection and reads its hello.
    RawPeer acceptHello(RawListener& listener, NetHelloMsg& hello) {
        RawPeer peer = listener.accept();
        hello.magic = 0;
        peer.read(&hello, sizeof hello);
        return peer;
    }
    static void answer(RawPeer& peer, int ok, int slot) {
        NetHelloAck ack;
        ack.ok = static_cast<std::uint8_t>(ok);
        ack.slot = static_cast<std::uint8_t>(slot);
        peer.sendMsg(ack);
    }

    // connectTo on a thread of its own, while the test plays the server.
    std::future<bool> connectLater(NetClient& client, std::uint16_t port) {
        return std::async(std::launch::async,
                          [&client, port] { return client.connectTo("127.0.0.1", port); });
    }

    LogCapture mLog;
    const WorkingDirectory mWorkDir = WorkingDirectory::scratch("zindrel_net_test");
};

TEST_F(Client, TokenFileWithoutAUsableNumberGetsANewToken) {
    for (const char* text : {"0", "letters", "", "   ", "-5", "99999999999999999999999"}) {
        SCOPED_TRACE(std::string("file holds '") + text + "'");
        writeToken(text);
        NetClient client;
        const std::uint64_t token = client.loadOrCreateToken();
        EXPECT_NE(token, 0u);
        EXPECT_EQ(tokenFile(), std::to_string(token));
        EXPECT_EQ(client.loadOrCreateToken(), token);
    }
}

TEST_F(Client, MissingTokenFileIsWrittenAndNewClientsDiffer) {
    NetClient first;
    const std::uint64_t token = first.loadOrCreateToken();
    EXPECT_EQ(tokenFile(), std::to_string(token));
    std::remove(NetClient::kTokenFile);
    NetClient second;
    EXPECT_NE(second.loadOrCreateToken(), token);
}

// The new token goes to a file of its own that replaces the old one, so a
// game killed mid-write never leaves a cut token behind; the old file, seen
// here through a second link, is never written to.
TEST_F(Client, ANewTokenReplacesTheFileWhole) {
    writeToken("0");
    ASSERT_EQ(link(NetClient::kTokenFile, "old_link"), 0);
    NetClient client;
    const std::uint64_t token = client.loadOrCreateToken();
    EXPECT_EQ(tokenFile(), std::to_string(token));
    EXPECT_EQ(slurp("old_link"), "0");
}

TEST_F(Client, ValidTokenFileIsUsedAndNotRewritten) {
    writeToken("  18446744073709551615\n");
    NetClient client;
    EXPECT_EQ(client.loadOrCreateToken(), 18446744073709551615ull);
    EXPECT_EQ(tokenFile(), "  18446744073709551615\n");
}

TEST_F(Client, ReconnectSendsTheSameTokenEvenAfterTheFileChanged) {
    writeToken("4711");
    RawListener listener;
    NetClient client;
    NetHelloMsg hello;

    auto first = connectLater(client, listener.port());
    RawPeer peer = acceptHello(listener, hello);
    EXPECT_EQ(hello.magic, kNetMagic);
    EXPECT_EQ(static_cast<std::uint64_t>(hello.token), 4711u);
    answer(peer, 1, 3);
    ASSERT_TRUE(first.get());
    EXPECT_TRUE(client.isConnected());
    EXPECT_TRUE(mLog.has("NetClient: connected as slot 3"));

    client.disconnect();
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(peer.closedByPeer());
    writeToken("999");
    auto second = connectLater(client, listener.port());
    RawPeer again = acceptHello(listener, hello);
    EXPECT_EQ(static_cast<std::uint64_t>(hello.token), 4711u);
    answer(again, 2, 3);
    ASSERT_TRUE(second.get());
    EXPECT_TRUE(mLog.has("NetClient: resumed as slot 3"));
}

TEST_F(Client, FailedConnectsLogTheirLineAndLeaveTheClientUnconnected) {
    struct Case {
        const char* name;
        // What the server does after reading the hello.
        void (*serve)(RawPeer&);
        const char* line;
    };
    const Case cases[] = {
        {"rejected", [](RawPeer& p) { answer(p, 0, 0); },
         "NetClient: server rejected connection (full)"},
        {"wrong magic",
         [](RawPeer& p) {
             const unsigned char bytes[] = {0xB0, 0xBE, 1, 1};
             p.send(bytes, sizeof bytes);
         },
         "NetClient: hello-ack read failed: "},
        {"closed early", [](RawPeer& p) { p.close(); }, "NetClient: hello-ack read failed: "},
        {"short answer",
         [](RawPeer& p) {
             const unsigned char bytes[] = {0xBE, 0xB0, 1};
             p.send(bytes, sizeof bytes);
             p.close();
         },
         "NetClient: hello-ack read failed: "},
        // Says nothing: connectTo gives up by itself.
        {"silent", [](RawPeer&) {}, "NetClient: hello-ack read failed: "},
    };
    writeToken("1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawListener listener;
        NetClient client;
        auto result = connectLater(client, listener.port());
        NetHelloMsg hello;
        RawPeer peer = acceptHello(listener, hello);
        c.serve(peer);
        ASSERT_EQ(result.wait_for(kPatience), std::future_status::ready);
        EXPECT_FALSE(result.get());
        EXPECT_FALSE(client.isConnected());
        EXPECT_TRUE(mLog.has(c.line));
        client.disconnect();
        client.sendInput(NetInputMsg());
    }
}

TEST_F(Client, NoServerAndNoSuchHostFailWithTheirLines) {
    std::uint16_t closedPort;
    {
        RawListener gone;
        closedPort = gone.port();
    }
    NetClient client;
    EXPECT_FALSE(client.connectTo("127.0.0.1", closedPort));
    EXPECT_TRUE(mLog.has("NetClient: connect() failed: "));
    EXPECT_FALSE(client.connectTo("no-such-host.invalid", closedPort));
    EXPECT_TRUE(mLog.has("NetClient: resolve() failed: "));
    EXPECT_FALSE(client.isConnected());
    client.sendInput(NetInputMsg());  // not connected: nothing to send, no failure
}

TEST_F(Client, HandsOutEachSnapshotOnceAndOnlyTheNewest) {
    RawListener listener;
    NetClient client;
    auto result = connectLater(client, listener.port());
    NetHelloMsg hello;
    RawPeer peer = acceptHello(listener, hello);
    answer(peer, 1, 1);
    ASSERT_TRUE(result.get());

    NetSnapshot out;
    EXPECT_FALSE(client.pollSnapshot(out));
    NetSnapshot first;
    first.grid[0][0] = 1;
    ASSERT_TRUE(peer.sendMsg(first));
    ASSERT_TRUE(waitUntil([&] { return client.pollSnapshot(out); }));
    EXPECT_EQ(out.grid[0][0], 1);
    EXPECT_FALSE(client.pollSnapshot(out));

    // Two good snapshots around a bad one, then the server goes: once the
    // reader has ended, only the last good snapshot is there, once.
    NetSnapshot bad;
    bad.magic = 0;
    bad.grid[0][0] = 9;
    NetSnapshot second;
    second.grid[0][0] = 2;
    NetSnapshot third;
    third.grid[0][0] = 3;
    ASSERT_TRUE(peer.sendMsg(second));
    ASSERT_TRUE(peer.sendMsg(third));
    ASSERT_TRUE(peer.sendMsg(bad));
    peer.close();
    ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }));
    out.grid[0][0] = 0;
    EXPECT_TRUE(client.pollSnapshot(out));
    EXPECT_EQ(out.grid[0][0], 3);
    EXPECT_FALSE(client.pollSnapshot(out));
}

TEST_F(Client, SendsInputsTheServerReceives) {
    NetServer server(0);
    ASSERT_TRUE(server.start());
    NetClient client;
    ASSERT_TRUE(client.connectTo("localhost", server.port()));
    NetInputMsg in;
    in.down = 1;
    in.bomb = 1;
    client.sendInput(in);
    ASSERT_TRUE(waitUntil([&] { return server.getInput(1).bomb == 1; }));
    EXPECT_EQ(server.getInput(1).down, 1);
    server.stop();
    // A write to a closed connection fails at the latest on the second try.
    ASSERT_TRUE(waitUntil([&] {
        client.sendInput(in);
        return !client.isConnected();
    }));
    client.disconnect();
}

// A second connectTo on a live connection ends the first one before it opens
// the next, so the first reader can neither hold the call up nor read from
// the new connection.
TEST_F(Client, ConnectingAgainWhileConnectedReplacesTheConnection) {
    NetServer server(0);
    ASSERT_TRUE(server.start());
    NetClient client;
    ASSERT_TRUE(client.connectTo("127.0.0.1", server.port()));
    ASSERT_TRUE(waitUntil([&] { return server.isSlotConnected(1); }));

    auto again = std::async(std::launch::async,
                            [&] { return client.connectTo("127.0.0.1", server.port()); });
    ASSERT_EQ(again.wait_for(kPatience), std::future_status::ready);
    ASSERT_TRUE(again.get());
    EXPECT_TRUE(client.isConnected());
    // The first connection is gone, and snapshots reach the second.
    ASSERT_TRUE(
        waitUntil([&] { return server.isSlotConnected(1) + server.isSlotConnected(2) == 1; }));
    NetSnapshot snap;
    snap.grid[3][4] = 7;
    NetSnapshot got;
    ASSERT_TRUE(waitUntil([&] {
        server.broadcastSnapshot(snap);
        return client.pollSnapshot(got) && got.grid[3][4] == 7;
    }));
    client.disconnect();
}

}  // namespace
