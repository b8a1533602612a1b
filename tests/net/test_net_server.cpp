// The game server over real loopback sockets: greetings and their answers,
// reserved slots, bad input, and peers that stay silent or stop reading.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

#include "NetClient.h"
#include "NetServer.h"
#include "NetTestSupport.h"
#include "WorkingDirectory.h"

namespace {

using namespace nettest;

class Server : public ::testing::Test {
protected:
    void SetUp() override {
        mServer = std::make_unique<NetServer>(0);
        ASSERT_TRUE(mServer->start());
    }
    void TearDown() override { mServer.reset(); }

    // A peer greeted with the given token; its acknowledgement in ack.
    std::unique_ptr<RawPeer> join(std::uint64_t token, NetHelloAck& ack) {
        auto peer = std::make_unique<RawPeer>();
        EXPECT_TRUE(peer->connect(mServer->port()));
        EXPECT_TRUE(peer->hello(token));
        ack = peer->readAck();
        return peer;
    }
    bool becomesGhost(int slot) {
        return waitUntil([&] { return mServer->msSinceDisconnected(slot) >= 0; });
    }
    bool becomesFree(int slot) {
        return waitUntil([&] { return !mServer->isSlotConnected(slot); });
    }

    LogCapture mLog;  // outlives the server, whose threads log until it stops
    std::unique_ptr<NetServer> mServer;
};

TEST_F(Server, AcknowledgesNewResumedAndRejectedClients) {
    NetHelloAck ack;
    std::unique_ptr<RawPeer> peers[4];
    for (int i = 1; i <= 3; ++i) {
        peers[i] = join(100 + i, ack);
        EXPECT_EQ(ack.magic, kNetMagic);
        EXPECT_EQ(ack.ok, 1);
        EXPECT_EQ(ack.slot, i);
    }
    EXPECT_TRUE(mLog.shows("NetServer: client connected on slot 3"));

    auto fourth = join(200, ack);
    EXPECT_EQ(ack.magic, kNetMagic);
    EXPECT_EQ(ack.ok, 0);
    EXPECT_EQ(ack.slot, 0);
    EXPECT_TRUE(fourth->closedByPeer());
    EXPECT_TRUE(mLog.shows("NetServer: server full, rejecting connection"));

    // Slot 2's client goes; its slot is kept for its token alone.
    peers[2]->close();
    ASSERT_TRUE(becomesGhost(2));
    EXPECT_TRUE(mLog.has("NetServer: client on slot 2 disconnected, reserved for reconnect"));
    auto stranger = join(300, ack);
    EXPECT_EQ(ack.ok, 0);
    auto back = join(102, ack);
    EXPECT_EQ(ack.ok, 2);
    EXPECT_EQ(ack.slot, 2);
    EXPECT_TRUE(mLog.shows("NetServer: client resumed on slot 2"));
    EXPECT_TRUE(mServer->isSlotConnected(2));
    EXPECT_EQ(mServer->msSinceDisconnected(2), -1);
}

TEST_F(Server, TokenOfAStillOpenConnectionGetsANewSlot) {
    NetHelloAck ack;
    auto first = join(77, ack);
    ASSERT_EQ(ack.slot, 1);
    auto second = join(77, ack);
    EXPECT_EQ(ack.ok, 1);
    EXPECT_EQ(ack.slot, 2);
}

TEST_F(Server, TokenZeroLeavesNoReservation) {
    NetHelloAck ack;
    auto peer = join(0, ack);
    ASSERT_EQ(ack.slot, 1);
    peer->close();
    ASSERT_TRUE(becomesFree(1));
    EXPECT_EQ(mServer->msSinceDisconnected(1), -1);
    auto next = join(55, ack);
    EXPECT_EQ(ack.ok, 1);
    EXPECT_EQ(ack.slot, 1);
}

TEST_F(Server, WrongMagicHelloIsClosedWithoutAnswer) {
    RawPeer peer;
    ASSERT_TRUE(peer.connect(mServer->port()));
    NetHelloMsg hello;
    hello.magic = 0xBEB0;
    hello.token = 9;
    ASSERT_TRUE(peer.sendMsg(hello));
    EXPECT_TRUE(peer.closedByPeer());
    for (int slot = 0; slot < kNetPlayerSlots; ++slot) {
        EXPECT_FALSE(mServer->isSlotConnected(slot));
    }
    NetHelloAck ack;
    auto next = join(9, ack);
    EXPECT_EQ(ack.ok, 1);
    EXPECT_EQ(ack.slot, 1);
}

TEST_F(Server, WrongMagicInputIsDroppedAndTheNextOneRead) {
    NetHelloAck ack;
    auto peer = join(5, ack);
    ASSERT_EQ(ack.slot, 1);

    NetInputMsg up;
    up.up = 1;
    NetInputMsg bad;
    bad.magic = 0x1234;
    bad.bomb = 1;
    NetInputMsg left;
    left.left = 1;
    // A bad message between two good ones keeps the stream in step.
    unsigned char bytes[3 * kNetInputMsgSize];
    netEncode(up, bytes);
    netEncode(bad, bytes + kNetInputMsgSize);
    netEncode(left, bytes + 2 * kNetInputMsgSize);
    ASSERT_TRUE(peer->send(bytes, sizeof bytes));
    ASSERT_TRUE(waitUntil([&] { return mServer->getInput(1).left == 1; }));

    // A bad message last is never stored: the reader ends after it and the
    // slot keeps the last good input.
    ASSERT_TRUE(peer->sendMsg(bad));
    peer->shutdownWrite();
    ASSERT_TRUE(becomesGhost(1));
    const NetInputMsg kept = mServer->getInput(1);
    EXPECT_EQ(kept.left, 1);
    EXPECT_EQ(kept.bomb, 0);
}

TEST_F(Server, QueriesOutsideTheRemoteSlots) {
    EXPECT_FALSE(mServer->isSlotConnected(0));
    EXPECT_FALSE(mServer->isSlotConnected(7));
    const NetInputMsg none = mServer->getInput(7);
    EXPECT_EQ(none.magic, kNetMagic);
    EXPECT_EQ(none.up + none.down + none.left + none.right + none.bomb, 0);
    EXPECT_EQ(mServer->msSinceLastInput(1), -1);
    EXPECT_EQ(mServer->msSinceLastInput(-1), -1);
    EXPECT_EQ(mServer->msSinceDisconnected(4), -1);
    EXPECT_EQ(mServer->slotState(0), NetSlotState::Free);
    EXPECT_EQ(mServer->slotState(9), NetSlotState::Free);
    EXPECT_EQ(mServer->cutIfIdle(9, 0), -1);
    mServer->disconnectSlot(9);
}

TEST_F(Server, DisconnectedSlotIsAGhostAtOnce) {
    NetHelloAck ack;
    auto peer = join(8, ack);
    ASSERT_EQ(ack.slot, 1);
    mServer->disconnectSlot(1);
    EXPECT_FALSE(mServer->isSlotConnected(1));
    EXPECT_GE(mServer->msSinceDisconnected(1), 0);
    EXPECT_TRUE(peer->closedByPeer());
    EXPECT_TRUE(mLog.shows("NetServer: client on slot 1 disconnected, reserved for reconnect"));
    auto back = join(8, ack);
    EXPECT_EQ(ack.ok, 2);
    EXPECT_EQ(ack.slot, 1);
}

// Peers that greet and hang up at once keep their slots for the reservation
// time on the server's clock, with nobody else asking, and then set them free.
TEST(ServerReservation, EndsAfterItsTimeOnTheServersClock) {
    std::atomic<long long> fakeMs{1000000};
    LogCapture log;
    NetServer server(0);
    server.setTimeSource(
        [&] { return NetServer::Clock::time_point(std::chrono::milliseconds(fakeMs.load())); });
    ASSERT_TRUE(server.start());
    auto greet = [&](std::uint64_t token) {
        RawPeer peer;
        EXPECT_TRUE(peer.connect(server.port()));
        EXPECT_TRUE(peer.hello(token));
        return peer.readAck();
    };
    for (int slot = 1; slot <= 3; ++slot) {
        ASSERT_EQ(greet(100 + slot).slot, slot);  // and closed at once
        ASSERT_TRUE(waitUntil([&] { return server.slotState(slot) == NetSlotState::Reserved; }));
    }
    fakeMs += NetServer::kReservationMs;
    EXPECT_EQ(greet(7).ok, 0);
    EXPECT_EQ(server.msSinceDisconnected(3), NetServer::kReservationMs);

    fakeMs += 1;
    EXPECT_EQ(server.msSinceDisconnected(3), -1);
    EXPECT_EQ(server.slotState(3), NetSlotState::Free);
    const NetHelloAck newcomer = greet(7);
    EXPECT_EQ(newcomer.ok, 1);
    EXPECT_EQ(newcomer.slot, 1);
    // A token whose reservation has ended starts afresh.
    const NetHelloAck late = greet(102);
    EXPECT_EQ(late.ok, 1);
    EXPECT_EQ(late.slot, 2);
}

TEST_F(Server, StopsTwiceAndStartsAgainOnTheSamePort) {
    const std::uint16_t port = mServer->port();
    NetHelloAck ack;
    auto peer = join(1, ack);
    mServer->stop();
    mServer->stop();
    EXPECT_TRUE(peer->closedByPeer());
    NetServer again(port);
    EXPECT_TRUE(again.start());
}

TEST(ServerStart, PortInUseFailsWithItsLine) {
    LogCapture log;
    NetServer first(0);
    ASSERT_TRUE(first.start());
    NetServer second(first.port());
    EXPECT_FALSE(second.start());
    EXPECT_TRUE(log.has("NetServer: bind() failed: "));
}

// A peer that connects and says nothing must neither keep others out nor
// hold up stop, however long its greeting may take.
TEST(ServerGreeting, SilentPeerBlocksNeitherAnotherClientNorStop) {
    auto server = std::make_unique<NetServer>(0);
    server->setHelloTimeoutMs(120000);
    ASSERT_TRUE(server->start());
    RawPeer silent;
    ASSERT_TRUE(silent.connect(server->port()));
    RawPeer half;
    ASSERT_TRUE(half.connect(server->port()));
    NetHelloMsg hello;
    ASSERT_TRUE(half.send(&hello, 4));  // and never the rest

    RawPeer player;
    ASSERT_TRUE(player.connect(server->port()));
    ASSERT_TRUE(player.hello(42));
    const NetHelloAck ack = player.readAck();
    EXPECT_EQ(ack.ok, 1);
    EXPECT_EQ(ack.slot, 1);
    EXPECT_TRUE(silent.openAndQuiet());

    auto stopped = std::async(std::launch::async, [&] { server.reset(); });
    EXPECT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
    stopped.wait();
    EXPECT_TRUE(silent.closedByPeer());
}

TEST(ServerGreeting, SilentPeerIsClosedAfterTheHelloTimeout) {
    NetServer server(0);
    server.setHelloTimeoutMs(50);
    ASSERT_TRUE(server.start());
    RawPeer silent;
    ASSERT_TRUE(silent.connect(server.port()));
    EXPECT_TRUE(silent.closedByPeer());
}

TEST(ServerGreeting, FloodOfConnectionsLeavesRoomForAPlayer) {
    NetServer server(0);
    ASSERT_TRUE(server.start());
    std::vector<RawPeer> flood(3 * NetServer::kMaxPendingHellos);
    for (RawPeer& peer : flood) {
        ASSERT_TRUE(peer.connect(server.port()));
    }
    RawPeer player;
    ASSERT_TRUE(player.connect(server.port()));
    ASSERT_TRUE(player.hello(3));
    EXPECT_EQ(player.readAck().ok, 1);
}

// A client that sends inputs but never reads fills its socket; the server
// drops it within a bounded wait, and the other client keeps getting snapshots.
TEST(ServerBroadcast, StalledClientDoesNotStopSnapshotsToAnother) {
    const auto workDir = WorkingDirectory::scratch("zindrel_net_test");
    ASSERT_TRUE(workDir.ok());
    LogCapture log;
    NetServer server(0);
    ASSERT_TRUE(server.start());
    RawPeer stalled;
    ASSERT_TRUE(stalled.connect(server.port()));
    ASSERT_TRUE(stalled.hello(11));
    ASSERT_EQ(stalled.readAck().slot, 1);
    NetClient reader;
    ASSERT_TRUE(reader.connectTo("127.0.0.1", server.port()));
    ASSERT_TRUE(waitUntil([&] { return server.isSlotConnected(2); }));

    std::atomic<bool> feeding{true};
    std::thread inputs([&] {
        NetInputMsg in;
        in.right = 1;
        while (feeding.load() && stalled.sendMsg(in)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    // Up to about 60 MB for the stalled one: far beyond any socket buffer.
    NetSnapshot snap;
    NetSnapshot got;
    int sent = 0;
    for (; sent < 40000 && server.isSlotConnected(1); ++sent) {
        snap.grid[0][0] = static_cast<std::uint8_t>(sent);
        server.broadcastSnapshot(snap);
        reader.pollSnapshot(got);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(server.isSlotConnected(1)) << sent << " snapshots";
    ASSERT_TRUE(waitUntil([&] { return server.msSinceDisconnected(1) >= 0; }));

    // The other client still gets the game.
    snap.grid[0][0] = 0xEE;
    ASSERT_TRUE(waitUntil([&] {
        server.broadcastSnapshot(snap);
        return reader.pollSnapshot(got) && got.grid[0][0] == 0xEE;
    }));
    EXPECT_TRUE(server.isSlotConnected(2));
    EXPECT_TRUE(reader.isConnected());

    feeding.store(false);
    inputs.join();
}

}  // namespace
