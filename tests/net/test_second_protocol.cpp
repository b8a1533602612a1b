// The second protocol on loopback: our server speaks both protocols at once
// (the first byte for byte), our client falls back to the first against a
// server that speaks only that, other rules are refused with their reason,
// a client's world equals the server's after an update, leaving frees the
// slot at once while dropping keeps it, and a client sending garbage goes
// alone.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "NetClient.h"
#include "NetServer.h"
#include "NetTestSupport.h"
#include "WorkingDirectory.h"
#include "WorldCompare.h"
#include "WorldDelta.h"
#include "WorldUpdate.h"
#include "network2.h"

namespace {

using namespace nettest;

// A world with something in every part: odd positions, a bomb with its
// fuse, flames with their time, a closing arena and a match.
WorldUpdate busyUpdate(std::uint32_t tick) {
    WorldUpdate update;
    update.tick = tick;
    World& w = update.world;
    w.mMap.generate(99);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        w.seatPerson(slot);
    }
    w.mPlayers[1].mX += 3.14159f;
    w.mPlayers[2].mAlive = false;
    w.mSlotIsAi[3] = true;
    w.mPrevBombFlag[0] = true;
    w.mMap.mBombs.push_back(Bomb(1, 1, 0, 3, 1234));
    w.mMap.mExplosions.push_back(ExplosionCell(5, 5, 321));
    w.mMap.mExplosions.push_back(ExplosionCell(5, 5, 17));
    w.mSuddenDeath.setStartMs(60000);
    w.mSuddenDeath.restoreClock(61000, 10);
    Match match;
    match.start(2);
    update.match = match.state();
    return update;
}

std::vector<std::uint8_t> payloadOf(const WorldUpdate& update) {
    std::vector<std::uint8_t> bytes;
    encodeWorldUpdate(update, bytes);
    return bytes;
}

// The biggest update there is: every flame the format allows.
WorldUpdate hugeUpdate(std::uint32_t tick) {
    WorldUpdate update = busyUpdate(tick);
    update.world.mMap.mExplosions.assign(kWorldUpdateMaxFlames, ExplosionCell(3, 4, 500));
    return update;
}

class RawClient2 : public RawPeer {
public:
    bool hello2(std::uint64_t token, int rules = kRulesVersion, std::uint8_t flags = 0) {
        NetHello2 msg;
        msg.token = token;
        msg.flags = flags;
        msg.rules = static_cast<std::uint16_t>(rules);
        return sendMsg(msg);
    }
    NetAck2 readAck2() {
        NetAck2 ack;
        ack.magic = 0;
        read(&ack, sizeof ack);
        return ack;
    }
    bool input(std::uint32_t tick, std::uint8_t keys, std::uint32_t seen = 0) {
        NetInput2 in;
        in.tick = tick;
        in.keys = keys;
        in.seenTick = seen;
        const std::vector<std::uint8_t> frame = netFrame(kNetFrameInput, &in, sizeof in);
        return send(frame.data(), frame.size());
    }
    // Any update frame, whole or a change; a change is applied to the
    // updates held so far. type tells which it was.
    bool readAnyUpdate(WorldUpdate& out, std::uint8_t& type) {
        NetFrameHeader header;
        if (!read(&header, sizeof header)) {
            return false;
        }
        type = header.type;
        std::vector<std::uint8_t> payload(header.length);
        if (!read(payload.data(), payload.size())) {
            return false;
        }
        std::vector<std::uint8_t> compared;
        std::uint32_t lastInput = 0;
        std::uint32_t baseTick = 0;
        if (type == kNetFrameUpdate) {
            compared = payload;
            toComparedForm(compared);
        } else if (type != kNetFrameDelta ||
                   !worldDeltaBase(payload.data(), payload.size(), baseTick) ||
                   mHeld.count(baseTick) == 0 ||
                   !applyWorldDelta(mHeld[baseTick], payload.data(), payload.size(), compared,
                                    lastInput)) {
            return false;
        } else {
            payload = compared;
            fromComparedForm(payload);
            stampLastInput(payload.data(), lastInput);
        }
        if (!decodeWorldUpdate(payload.data(), payload.size(), out)) {
            return false;
        }
        mHeld[out.tick] = compared;
        return true;
    }
    bool readUpdate(WorldUpdate& out) {
        NetFrameHeader header;
        if (!read(&header, sizeof header) || header.type != kNetFrameUpdate) {
            return false;
        }
        std::vector<std::uint8_t> payload(header.length);
        return read(payload.data(), payload.size()) &&
               decodeWorldUpdate(payload.data(), payload.size(), out);
    }

private:
    std::map<std::uint32_t, std::vector<std::uint8_t>> mHeld;
};

class SecondProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mWorkDir.ok());
        mServer = std::make_unique<NetServer>(0);
        ASSERT_TRUE(mServer->start());
    }
    std::unique_ptr<RawClient2> join2(std::uint64_t token, int slot) {
        auto peer = std::make_unique<RawClient2>();
        EXPECT_TRUE(peer->connect(mServer->port()));
        EXPECT_TRUE(peer->hello2(token));
        const NetAck2 ack = peer->readAck2();
        EXPECT_EQ(ack.magic, kNetMagic2);
        EXPECT_EQ(ack.ok, 1);
        EXPECT_EQ(ack.slot, slot);
        EXPECT_EQ(ack.tickMs, kNetTickMs);
        EXPECT_TRUE(waitUntil([&] { return mServer->isSlotConnected(slot); }));
        return peer;
    }
    std::unique_ptr<NetClient> ourClient() {
        auto client = std::make_unique<NetClient>();
        client->setOfferSecondProtocol(true);
        return client;
    }

    LogCapture mLog;
    const WorkingDirectory mWorkDir = WorkingDirectory::scratch("zindrel_net_test");
    std::unique_ptr<NetServer> mServer;
};

TEST_F(SecondProtocol, AFirstProtocolClientGetsItsBytesWhileASecondOnePlaysBeside) {
    RawPeer first;
    ASSERT_TRUE(first.connect(mServer->port()));
    ASSERT_TRUE(first.hello(55));
    unsigned char ack[4] = {};
    ASSERT_TRUE(first.read(ack, sizeof ack));
    const unsigned char expected[4] = {0xBE, 0xB0, 1, 1};
    EXPECT_EQ(std::memcmp(ack, expected, sizeof ack), 0);
    ASSERT_TRUE(waitUntil([&] { return mServer->isSlotConnected(1); }));
    auto second = join2(56, 2);
    EXPECT_EQ(mServer->slotProtocol(1), 1);
    EXPECT_EQ(mServer->slotProtocol(2), 2);

    NetSnapshot snap;
    snap.grid[3][4] = BRICK;
    snap.players[2].x = 777;
    mServer->broadcastSnapshot(snap);
    mServer->broadcastUpdate(payloadOf(busyUpdate(9)));
    mServer->broadcastSnapshot(snap);

    for (int i = 0; i < 2; ++i) {
        unsigned char got[kNetSnapshotSize] = {};
        ASSERT_TRUE(first.read(got, sizeof got));
        EXPECT_EQ(std::memcmp(got, &snap, sizeof got), 0);
    }
    EXPECT_TRUE(first.openAndQuiet()) << "no byte of the second protocol";
    WorldUpdate update;
    ASSERT_TRUE(second->readUpdate(update));
    EXPECT_EQ(update.tick, 9u);
    EXPECT_TRUE(second->openAndQuiet()) << "no snapshot of the first protocol";
}

TEST_F(SecondProtocol, OurClientsWorldEqualsTheServersAfterAnUpdate) {
    auto client = ourClient();
    ASSERT_TRUE(client->connectTo("127.0.0.1", mServer->port()));
    EXPECT_EQ(client->protocol(), 2);
    ASSERT_TRUE(waitUntil([&] { return mServer->isSlotConnected(1); }));
    EXPECT_TRUE(mLog.has("NetClient: connected as slot 1"));

    const WorldUpdate sent = busyUpdate(4242);
    mServer->broadcastUpdate(payloadOf(sent));
    WorldUpdate got;
    ASSERT_TRUE(waitUntil([&] { return client->pollUpdate(got); }));
    EXPECT_EQ(got.tick, 4242u);
    EXPECT_TRUE(sameWorld(got.world, sent.world));
    EXPECT_EQ(payloadOf(got), payloadOf(sent)) << "match and all";
    EXPECT_FALSE(client->pollUpdate(got)) << "handed out once";
}

TEST_F(SecondProtocol, NumberedInputsAreAppliedOnceAndEachUpdateNamesTheLast) {
    auto peer = join2(0, 1);
    ASSERT_TRUE(peer->input(5, kNetKeyLeft));
    ASSERT_TRUE(peer->input(6, kNetKeyLeft | kNetKeyBomb));
    ASSERT_TRUE(peer->input(6, kNetKeyUp));  // a duplicate
    EXPECT_EQ(mServer->inputForTick(1, 4).left, 0) << "nothing meant for tick 4";
    // Until an input has arrived its tick keeps the keys as they were.
    ASSERT_TRUE(waitUntil([&] { return mServer->inputForTick(1, 5).left == 1; }));
    ASSERT_TRUE(waitUntil([&] { return mServer->inputForTick(1, 6).bomb == 1; }));
    const NetInputMsg at7 = mServer->inputForTick(1, 7);
    EXPECT_EQ(at7.bomb, 1) << "no input for tick 7: no change";
    EXPECT_EQ(at7.up, 0) << "the duplicate of tick 6 is never applied";

    mServer->broadcastUpdate(payloadOf(busyUpdate(6)));
    WorldUpdate update;
    ASSERT_TRUE(peer->readUpdate(update));
    EXPECT_EQ(update.lastInput, 6u);
}

TEST_F(SecondProtocol, LeavingFreesTheSlotAtOnceAndDroppingKeepsIt) {
    auto client = ourClient();
    ASSERT_TRUE(client->connectTo("127.0.0.1", mServer->port()));
    ASSERT_TRUE(waitUntil([&] { return mServer->isSlotConnected(1); }));

    client->disconnect();  // dropped, not left
    ASSERT_TRUE(waitUntil([&] { return !mServer->isSlotConnected(1); }));
    EXPECT_EQ(mServer->slotState(1), NetSlotState::Reserved);
    EXPECT_TRUE(mLog.shows("NetServer: client on slot 1 disconnected, reserved for reconnect"));

    ASSERT_TRUE(client->connectTo("127.0.0.1", mServer->port()));
    EXPECT_TRUE(mLog.has("NetClient: resumed as slot 1"));
    ASSERT_TRUE(waitUntil([&] { return mServer->isSlotConnected(1); }));
    client->sendLeave();
    ASSERT_TRUE(waitUntil([&] { return mServer->slotState(1) == NetSlotState::Free; }));
    EXPECT_EQ(mServer->msSinceDisconnected(1), -1);
    EXPECT_TRUE(mLog.shows("NetServer: client on slot 1 left, slot free"));
    client->disconnect();

    // The next one is a newcomer, not a return.
    ASSERT_TRUE(client->connectTo("127.0.0.1", mServer->port()));
    EXPECT_TRUE(mLog.has("NetClient: connected as slot 1"));
}

TEST_F(SecondProtocol, AClientSendingGarbageGoesAloneWithItsReservation) {
    auto noisy = join2(70, 1);
    auto quiet = join2(71, 2);
    const unsigned char garbage[] = {0x55, 0x01, 0x00, 0x42};
    ASSERT_TRUE(noisy->send(garbage, sizeof garbage));
    EXPECT_TRUE(noisy->closedByPeer());
    EXPECT_TRUE(mLog.shows("NetServer: slot 1 sent a frame of type 85, 1 bytes: dropped"));
    ASSERT_TRUE(waitUntil([&] { return mServer->slotState(1) == NetSlotState::Reserved; }));

    EXPECT_TRUE(mServer->isSlotConnected(2));
    mServer->broadcastUpdate(payloadOf(busyUpdate(3)));
    WorldUpdate update;
    EXPECT_TRUE(quiet->readUpdate(update));
}

TEST_F(SecondProtocol, OtherRulesAreRefusedWithTheirReason) {
    RawClient2 peer;
    ASSERT_TRUE(peer.connect(mServer->port()));
    ASSERT_TRUE(peer.hello2(5, kRulesVersion + 1));
    const NetAck2 ack = peer.readAck2();
    EXPECT_EQ(ack.ok, 0);
    EXPECT_EQ(ack.slot, 0);
    EXPECT_EQ(ack.reason, static_cast<std::uint8_t>(NetRefusal::kRules));
    EXPECT_EQ(ack.rules, kRulesVersion);
    EXPECT_TRUE(peer.closedByPeer());
    EXPECT_EQ(mServer->slotState(1), NetSlotState::Free);
}

// A hand-played server of the first protocol only: it reads the 10 bytes of
// a hello and closes a connection whose magic is not its own, unanswered.
TEST_F(SecondProtocol, OurClientGreetsAFirstProtocolServerAgainAndPlaysAsToday) {
    RawListener listener;
    auto client = ourClient();
    auto connected = std::async(std::launch::async,
                                [&] { return client->connectTo("127.0.0.1", listener.port()); });
    {
        RawPeer offer = listener.accept();
        NetHelloMsg hello;
        ASSERT_TRUE(offer.read(&hello, sizeof hello));
        EXPECT_NE(hello.magic, kNetMagic);
    }  // closed unanswered
    RawPeer again = listener.accept();
    NetHelloMsg hello;
    ASSERT_TRUE(again.read(&hello, sizeof hello));
    EXPECT_EQ(hello.magic, kNetMagic);
    NetHelloAck ack;
    ack.ok = 1;
    ack.slot = 2;
    ASSERT_TRUE(again.sendMsg(ack));
    ASSERT_TRUE(connected.get());
    EXPECT_EQ(client->protocol(), 1);
    EXPECT_TRUE(mLog.has("NetClient: server speaks the first protocol only, greeting again"));

    NetInputMsg in;
    in.right = 1;
    client->sendInput(in);
    NetInputMsg got;
    ASSERT_TRUE(again.read(&got, sizeof got));
    EXPECT_EQ(std::memcmp(&got, &in, sizeof in), 0);
    NetSnapshot snap;
    snap.players[2].x = 321;
    ASSERT_TRUE(again.sendMsg(snap));
    NetSnapshot shown;
    ASSERT_TRUE(waitUntil([&] { return client->pollSnapshot(shown); }));
    EXPECT_EQ(static_cast<int>(shown.players[2].x), 321);
    client->sendLeave();  // nothing to say in the first protocol
    EXPECT_TRUE(again.openAndQuiet());
}

TEST_F(SecondProtocol, ARefusalForOtherRulesReachesThePlayer) {
    RawListener listener;
    auto client = ourClient();
    auto connected = std::async(std::launch::async,
                                [&] { return client->connectTo("127.0.0.1", listener.port()); });
    RawPeer peer = listener.accept();
    NetHello2 hello;
    ASSERT_TRUE(peer.read(&hello, sizeof hello));
    EXPECT_EQ(hello.magic, kNetMagic2);
    EXPECT_EQ(hello.rules, kRulesVersion);
    NetAck2 ack;
    ack.reason = static_cast<std::uint8_t>(NetRefusal::kRules);
    ack.rules = kRulesVersion + 3;
    ASSERT_TRUE(peer.sendMsg(ack));
    EXPECT_FALSE(connected.get());
    EXPECT_EQ(client->lastFailure(), NetClient::Failure::kOtherRules);
    EXPECT_TRUE(mLog.has("NetClient: server plays other rules"));
    EXPECT_FALSE(client->isConnected());
}

// A client that stops reading costs the others nothing: it misses what does
// not fit its queue, keeps its slot meanwhile (no write ever waits for it)
// and goes once it has taken nothing for the server's limit.
TEST_F(SecondProtocol, AStalledPeerDoesNotHoldUpTheOthersUpdates) {
    // The server's clock stands still until the test moves it, however
    // slowly the machine sends.
    std::atomic<int> laterMs{0};
    const NetServer::Clock::time_point start = NetServer::Clock::now();
    NetServer server(0);
    server.setTimeSource([&] { return start + std::chrono::milliseconds(laterMs.load()); });
    ASSERT_TRUE(server.start());
    RawClient2 stalled;
    RawClient2 reading;
    for (RawClient2* peer : {&stalled, &reading}) {
        ASSERT_TRUE(peer->connect(server.port()));
        ASSERT_TRUE(peer->hello2(peer == &stalled ? 81 : 82));
        ASSERT_EQ(peer->readAck2().ok, 1);
    }
    ASSERT_TRUE(waitUntil([&] { return server.isSlotConnected(2); }));

    // Far more than the system buffers for one connection.
    constexpr std::uint32_t kUpdates = 800;
    std::atomic<std::uint32_t> lastTick{0};
    std::atomic<bool> inOrder{true};
    std::thread reader([&] {
        WorldUpdate update;
        for (std::uint32_t tick = 1; tick <= kUpdates && reading.readUpdate(update); ++tick) {
            inOrder = inOrder && update.tick == tick;
            lastTick = update.tick;
        }
    });
    std::vector<std::uint8_t> payload;
    for (std::uint32_t tick = 1; tick <= kUpdates; ++tick) {
        // Nobody reads faster than it is sent: the reading peer's queue never
        // fills, so every update reaches it.
        waitUntil([&] { return lastTick.load() + SendQueue::kMaxMessages / 2 >= tick; });
        payload.clear();
        encodeWorldUpdate(hugeUpdate(tick), payload);
        server.broadcastUpdate(payload);
    }
    reader.join();
    EXPECT_EQ(lastTick.load(), kUpdates);
    EXPECT_TRUE(inOrder.load());
    EXPECT_TRUE(server.isSlotConnected(1)) << "skipped, not dropped, before its time is up";

    laterMs = NetServer::kPeerStallMs + 1000;
    server.broadcastUpdate(payload);
    EXPECT_FALSE(server.isSlotConnected(1));
    EXPECT_EQ(server.slotState(1), NetSlotState::Reserved);
    EXPECT_TRUE(server.isSlotConnected(2));
    EXPECT_TRUE(mLog.has("NetServer: client on slot 1 takes nothing for 2000 ms, dropped"));
}

// A client that asked for changes gets them against the newest update it
// acknowledged; while its acknowledgements are lost the base stays the same
// and every change still gives the server's world, until that base is no
// longer kept and a whole update comes instead.
TEST_F(SecondProtocol, ChangesFollowTheAcknowledgedUpdateAndALostAckCostsOnlyBytes) {
    RawClient2 peer;
    ASSERT_TRUE(peer.connect(mServer->port()));
    ASSERT_TRUE(peer.hello2(0, kRulesVersion, kNetHelloDeltas));
    ASSERT_EQ(peer.readAck2().ok, 1);
    ASSERT_TRUE(waitUntil([&] { return mServer->isSlotConnected(1); }));
    auto old = join2(0, 2);  // asked for nothing: whole updates only

    WorldUpdate sent = busyUpdate(1);
    mServer->broadcastUpdate(payloadOf(sent));
    WorldUpdate got;
    std::uint8_t type = 0;
    ASSERT_TRUE(peer.readAnyUpdate(got, type));
    EXPECT_EQ(type, kNetFrameUpdate) << "nothing acknowledged yet";
    ASSERT_TRUE(old->readUpdate(got));
    ASSERT_TRUE(peer.input(2, kNetKeyLeft, 1));
    ASSERT_TRUE(waitUntil([&] { return mServer->inputForTick(1, 2).left == 1; }));

    for (std::uint32_t tick = 2; tick < 2 + NetServer::kKeptUpdates + 2; ++tick) {
        SCOPED_TRACE(tick);
        sent.tick = tick;
        sent.world.mPlayers[0].mX += 0.5f;
        sent.world.mMap.mGrid[tick % kBoardHeight][5] = static_cast<std::uint8_t>(tick & 3);
        mServer->broadcastUpdate(payloadOf(sent));
        ASSERT_TRUE(peer.readAnyUpdate(got, type));
        // Tick 1 stays a base while it is one of the updates kept.
        EXPECT_EQ(type, tick <= NetServer::kKeptUpdates + 1 ? kNetFrameDelta : kNetFrameUpdate);
        EXPECT_TRUE(sameWorld(got.world, sent.world));
        EXPECT_EQ(got.lastInput, 2u);
        WorldUpdate whole;
        ASSERT_TRUE(old->readUpdate(whole));
        EXPECT_EQ(payloadOf(whole), payloadOf(sent)) << "an older client sees no change";
    }
}

// Watchers come besides the three players, even into a full game, up to
// their own limit; each sees the game as a client of the second protocol
// does, and the server logs them coming and going.
TEST_F(SecondProtocol, WatchersComeIntoAFullGameUpToTheirLimit) {
    std::vector<std::unique_ptr<RawClient2>> players;
    for (int slot = 1; slot <= 3; ++slot) {
        players.push_back(join2(100 + slot, slot));
    }
    auto watcher = ourClient();
    watcher->setWatch(true);
    ASSERT_TRUE(watcher->connectTo("127.0.0.1", mServer->port()));
    EXPECT_TRUE(mLog.has("NetClient: watching"));
    EXPECT_TRUE(mLog.shows("NetServer: watcher 1 connected"));

    std::vector<std::unique_ptr<RawClient2>> others;
    for (int i = 2; i <= NetServer::kMaxWatchers; ++i) {
        auto peer = std::make_unique<RawClient2>();
        ASSERT_TRUE(peer->connect(mServer->port()));
        ASSERT_TRUE(peer->hello2(0, kRulesVersion, kNetHelloWatch));
        const NetAck2 ack = peer->readAck2();
        ASSERT_EQ(ack.ok, kNetAckWatching) << i;
        EXPECT_EQ(ack.slot, 0);
        others.push_back(std::move(peer));
    }
    ASSERT_TRUE(waitUntil([&] { return mServer->watcherCount() == NetServer::kMaxWatchers; }));
    RawClient2 oneTooMany;
    ASSERT_TRUE(oneTooMany.connect(mServer->port()));
    ASSERT_TRUE(oneTooMany.hello2(0, kRulesVersion, kNetHelloWatch));
    const NetAck2 refused = oneTooMany.readAck2();
    EXPECT_EQ(refused.ok, 0);
    EXPECT_EQ(refused.reason, static_cast<std::uint8_t>(NetRefusal::kFull));
    EXPECT_TRUE(oneTooMany.closedByPeer());
    EXPECT_TRUE(mLog.has("NetServer: 16 watchers already, rejecting a watcher"));

    const WorldUpdate sent = busyUpdate(500);
    mServer->broadcastUpdate(payloadOf(sent));
    WorldUpdate got;
    ASSERT_TRUE(waitUntil([&] { return watcher->pollUpdate(got); }));
    EXPECT_TRUE(sameWorld(got.world, sent.world));
    EXPECT_EQ(got.lastInput, 0u);
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(mServer->slotState(slot), NetSlotState::Connected) << "no player was moved";
    }

    // A watcher that sends keys is garbage; one that leaves frees its place.
    ASSERT_TRUE(others[0]->input(501, kNetKeyLeft));
    EXPECT_TRUE(others[0]->closedByPeer());
    EXPECT_TRUE(mLog.shows("NetServer: watcher 2 sent a frame of type 1, 9 bytes: dropped"));
    watcher->sendLeave();
    EXPECT_TRUE(mLog.shows("NetServer: watcher 1 left"));
    ASSERT_TRUE(waitUntil([&] { return mServer->watcherCount() == NetServer::kMaxWatchers - 2; }));
}

TEST_F(SecondProtocol, AWatcherFailsAgainstAServerThatSeatsIt) {
    RawListener listener;
    auto client = ourClient();
    client->setWatch(true);
    auto connected = std::async(std::launch::async,
                                [&] { return client->connectTo("127.0.0.1", listener.port()); });
    RawPeer peer = listener.accept();
    NetHello2 hello;
    ASSERT_TRUE(peer.read(&hello, sizeof hello));
    EXPECT_EQ(hello.flags, kNetHelloDeltas | kNetHelloWatch);
    NetAck2 ack;  // an older server: the flags mean nothing to it
    ack.ok = 1;
    ack.slot = 1;
    ASSERT_TRUE(peer.sendMsg(ack));
    EXPECT_FALSE(connected.get());
    NetFrameHeader leave;
    ASSERT_TRUE(peer.read(&leave, sizeof leave));
    EXPECT_EQ(leave.type, kNetFrameLeave) << "the seat goes back at once";
    EXPECT_TRUE(mLog.has("NetClient: server takes no watchers"));
}

}  // namespace
