// The engine's network steps: the server's frame with its idle timeout,
// reservations and take-overs (on a clock the test moves), the client's frame
// with its snapshot timeout and reconnects, and the network start-up.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL_scancode.h>

#include "LocalInput.h"
#include "NetClient.h"
#include "NetServer.h"
#include "NetTestSupport.h"
#include "ReplayPlayer.h"
#include "ReplaySlice.h"
#include "Simulation.h"
#include "Snapshot.h"
#include "WholeFile.h"
#include "WorkingDirectory.h"
#include "WorldCompare.h"
#include "WorldFixtures.h"
#include "ZindrelEngine.h"

namespace {

using namespace nettest;

constexpr int kStepMs = 16;

std::atomic<long long> sFakeMs{1000000};

NetServer::Clock::time_point fakeNow() {
    return NetServer::Clock::time_point(std::chrono::milliseconds(sFakeMs.load()));
}

Player freshAtSpawn(int slot) {
    Player p;
    resetAtSpawn(p, slot);
    return p;
}

void expectAtSpawnFresh(const Player& p, int slot) {
    const Player fresh = freshAtSpawn(slot);
    EXPECT_TRUE(p.mActive);
    EXPECT_TRUE(p.mAlive);
    EXPECT_FLOAT_EQ(p.mX, fresh.mX);
    EXPECT_FLOAT_EQ(p.mY, fresh.mY);
    EXPECT_EQ(p.mLives, fresh.mLives);
    EXPECT_EQ(p.mBombRange, fresh.mBombRange);
    EXPECT_EQ(p.mMaxBombs, fresh.mMaxBombs);
}

// A server engine on an open arena, its server on a free port and on the
// test's clock.
class ServerStep : public ::testing::Test {
protected:
    void SetUp() override {
        MakeOpenArena(mEngine.world().mMap);
        mEngine.resetRoundState();
        mEngine.session().setMode(NET_MODE_SERVER);
        auto server = std::make_unique<NetServer>(0);
        server->setTimeSource(fakeNow);
        ASSERT_TRUE(server->start());
        mEngine.session().adopt(std::move(server));
    }
    void TearDown() override { mEngine.stopNetwork(); }

    NetServer& server() { return *mEngine.session().server(); }
    // A client greeted into the given slot.
    std::unique_ptr<RawPeer> join(std::uint64_t token, int slot, int ok = 1) {
        auto peer = std::make_unique<RawPeer>();
        EXPECT_TRUE(peer->connect(server().port()));
        EXPECT_TRUE(peer->hello(token));
        const NetHelloAck ack = peer->readAck();
        EXPECT_EQ(ack.ok, ok);
        EXPECT_EQ(ack.slot, slot);
        EXPECT_TRUE(waitUntil([&] { return server().isSlotConnected(slot); }));
        return peer;
    }
    void leave(std::unique_ptr<RawPeer>& peer, int slot) {
        peer.reset();
        ASSERT_TRUE(waitUntil([&] { return server().msSinceDisconnected(slot) >= 0; }));
    }
    void step() { mEngine.updateServer(kStepMs); }

    LogCapture mLog;
    ZindrelEngine mEngine;
};

TEST_F(ServerStep, IdleClientKeepsItsSlotFor5000MsAndLosesItAt5001) {
    const long long t0 = sFakeMs.load();
    auto peer = join(31, 1);
    step();
    expectAtSpawnFresh(mEngine.world().mPlayers[1], 1);

    sFakeMs = t0 + 5000;
    step();
    EXPECT_TRUE(server().isSlotConnected(1));

    sFakeMs = t0 + 5001;
    step();
    EXPECT_TRUE(mLog.has("NetServer: slot 1 timed out after 5001 ms idle"));
    EXPECT_FALSE(server().isSlotConnected(1));
    EXPECT_TRUE(peer->closedByPeer());
    // Timed out is gone, not forgotten: the ant waits for its client.
    EXPECT_TRUE(mEngine.world().mPlayers[1].mActive);
    EXPECT_EQ(server().msSinceDisconnected(1), 0);
}

TEST_F(ServerStep, GoneClientsAntStaysFor30000MsThenLeavesOrTheComputerTakesOver) {
    for (bool aiFill : {false, true}) {
        SCOPED_TRACE(aiFill ? "computer fills" : "no computer");
        SetUp();
        mEngine.session().setAiFillEmptySlots(aiFill);
        auto peer = join(40, 1);
        step();
        mEngine.world().mPlayers[1].mX += 5.0f;
        const float x = mEngine.world().mPlayers[1].mX;
        leave(peer, 1);
        const long long gone = sFakeMs.load();

        sFakeMs = gone + 30000;
        step();
        EXPECT_TRUE(mEngine.world().mPlayers[1].mActive);
        EXPECT_FALSE(mEngine.world().mSlotIsAi[1]);
        EXPECT_FLOAT_EQ(mEngine.world().mPlayers[1].mX, x);

        sFakeMs = gone + 30001;
        step();
        EXPECT_EQ(server().msSinceDisconnected(1), -1);  // reservation cleared
        EXPECT_EQ(mEngine.world().mSlotIsAi[1], aiFill);
        EXPECT_EQ(mEngine.world().mPlayers[1].mActive, aiFill);
        if (aiFill) {
            // at its spawn cell, one computer step in
            const Player fresh = freshAtSpawn(1);
            EXPECT_EQ(mEngine.world().mPlayers[1].cellX(), fresh.cellX());
            EXPECT_EQ(mEngine.world().mPlayers[1].cellY(), fresh.cellY());
        }
        TearDown();
    }
}

// Three players leave, either between two frames (so the frame never sees
// them) or before the host starts a new game (so their ants are gone): their
// slots are kept for 30000 ms all the same, and not a moment longer.
TEST_F(ServerStep, ReservationsEndAfter30000MsWhateverTheAnts) {
    for (bool newGame : {false, true}) {
        SCOPED_TRACE(newGame ? "host starts a new game" : "gone between two frames");
        SetUp();
        for (int slot = 1; slot <= 3; ++slot) {
            auto peer = join(60 + slot, slot);
            if (newGame) {
                step();
            }
            leave(peer, slot);
        }
        const long long gone = sFakeMs.load();
        if (newGame) {
            mEngine.resetGame(7);
        }
        step();

        sFakeMs = gone + 30000;
        step();
        EXPECT_EQ(server().slotState(1), NetSlotState::Reserved);
        sFakeMs = gone + 30001;
        step();
        auto newcomer = join(99, 1);
        step();
        expectAtSpawnFresh(mEngine.world().mPlayers[1], 1);
        TearDown();
    }
}

TEST_F(ServerStep, ClientTakesOverAComputerSlotWithAFreshAnt) {
    mEngine.session().setAiFillEmptySlots(true);
    step();
    ASSERT_TRUE(mEngine.world().mSlotIsAi[2]);
    mEngine.world().mPlayers[2].mX += 40.0f;
    mEngine.world().mPlayers[2].mLives = 1;
    mEngine.world().mPlayers[2].mBombRange = 6;

    auto first = join(1, 1);
    auto second = join(2, 2);
    step();
    EXPECT_FALSE(mEngine.world().mSlotIsAi[2]);
    EXPECT_FALSE(mEngine.world().mPrevBombFlag[2]);
    expectAtSpawnFresh(mEngine.world().mPlayers[2], 2);
    EXPECT_TRUE(mEngine.world().mSlotIsAi[3]);

    // What the clients got is the frame's game after the board moved on.
    NetSnapshot got;
    NetSnapshot built;
    ::buildSnapshot(mEngine.world().mMap, mEngine.world().mPlayers, built);
    ASSERT_TRUE(second->read(&got, sizeof got));
    EXPECT_EQ(std::memcmp(&got, &built, sizeof got), 0);
}

TEST_F(ServerStep, ClientBackWithinTheReservationGetsItsOldAnt) {
    auto peer = join(77, 1);
    step();
    Player& ant = mEngine.world().mPlayers[1];
    ant.mX -= 32.0f;
    ant.mLives = 2;
    ant.mBombRange = 4;
    const Player before = ant;
    leave(peer, 1);
    sFakeMs += 29000;
    step();

    auto back = join(77, 1, 2);
    step();
    EXPECT_FLOAT_EQ(ant.mX, before.mX);
    EXPECT_FLOAT_EQ(ant.mY, before.mY);
    EXPECT_EQ(ant.mLives, 2);
    EXPECT_EQ(ant.mBombRange, 4);

    // Its inputs drive the ant.
    NetInputMsg left;
    left.left = 1;
    ASSERT_TRUE(back->sendMsg(left));
    ASSERT_TRUE(waitUntil([&] { return server().getInput(1).left == 1; }));
    step();
    EXPECT_LT(ant.mX, before.mX);
}

// A client engine connected to a real server in the test; the client writes
// its token file into a directory of the test's own.
class ClientStep : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mWorkDir.ok());
        mServer = std::make_unique<NetServer>(0);
        ASSERT_TRUE(mServer->start());
        mEngine.session().setMode(NET_MODE_CLIENT);
        mEngine.session().setHost("127.0.0.1");
        mEngine.session().setPort(mServer->port());
        mEngine.startNetwork();
        ASSERT_EQ(mEngine.session().mode(), NET_MODE_CLIENT);
        ASSERT_TRUE(waitUntil([&] { return mServer->isSlotConnected(1); }));
    }
    void TearDown() override {
        mEngine.stopNetwork();
        mServer.reset();
    }

    LogCapture mLog;
    const WorkingDirectory mWorkDir = WorkingDirectory::scratch("zindrel_net_test");
    std::unique_ptr<NetServer> mServer;
    ZindrelEngine mEngine;
};

TEST_F(ClientStep, ShowsSnapshotsCountsTheirAbsenceAndReconnects) {
    NetSnapshot snap;
    snap.grid[1][1] = BRICK;
    snap.players[1].active = 1;
    snap.players[1].alive = 1;
    snap.players[1].x = 100;
    snap.players[1].y = 64;
    snap.explosionMask[2][3] = 1;
    snap.explosionMask[2][3] = 1;
    ASSERT_TRUE(waitUntil([&] {
        mServer->broadcastSnapshot(snap);
        mEngine.updateClient(kStepMs);
        return mEngine.world().mPlayers[1].mX == 100.0f;
    }));
    EXPECT_EQ(mEngine.session().msSinceLastSnapshot(), 0);
    EXPECT_EQ(mEngine.world().mMap.getTile(1, 1), BRICK);
    ASSERT_EQ(mEngine.world().mMap.mExplosions.size(), 1u);
    EXPECT_EQ(mEngine.world().mMap.mExplosions[0].mRemainingMs, 500);

    // Quiet server: 5000 ms are still a connection, the next ms is not.
    // (A snapshot sent before the last poll may still be under way.)
    while (mEngine.session().msSinceLastSnapshot() == 0) {
        mEngine.updateClient(100);
    }
    while (mEngine.session().msSinceLastSnapshot() < 5000) {
        mEngine.updateClient(std::min(100, 5000 - mEngine.session().msSinceLastSnapshot()));
        ASSERT_FALSE(mEngine.session().connectionLost()) << mEngine.session().msSinceLastSnapshot();
    }
    mEngine.updateClient(1);
    EXPECT_TRUE(mEngine.session().connectionLost());
    EXPECT_EQ(mEngine.session().reconnectRetryMs(), 0);

    // The first attempt comes in the very next frame.
    mEngine.updateClient(kStepMs);
    EXPECT_FALSE(mEngine.session().connectionLost());
    EXPECT_EQ(mEngine.session().msSinceLastSnapshot(), 0);
    EXPECT_EQ(mEngine.session().reconnectRetryMs(), Session::kReconnectIntervalMs);
}

// The server's match as the client counts it: a decided round that stays
// about 3 s and then a new board is the server's next round.
TEST_F(ClientStep, CountsTheServersRoundsFromWhatItShows) {
    NetSnapshot snap;
    snap.grid[1][1] = BRICK;
    for (int slot = 0; slot < 2; ++slot) {
        snap.players[slot].active = 1;
        snap.players[slot].alive = 1;
    }
    auto show = [&] {
        mServer->broadcastSnapshot(snap);
        ASSERT_TRUE(waitUntil([&] {
            mEngine.updateClient(1);
            return mEngine.session().msSinceLastSnapshot() == 0;
        }));
    };
    show();
    snap.players[1].alive = 0;
    show();
    EXPECT_EQ(mEngine.session().matchFollower().wins(0), 1);
    EXPECT_FALSE(mEngine.session().matchFollower().seen()) << "no match known yet";
    for (int i = 0; i < 29; ++i) {
        mEngine.updateClient(100);  // the server holds the result
    }
    snap.grid[1][1] = EMPTY;
    snap.grid[2][2] = BRICK;
    snap.players[1].alive = 1;
    show();
    EXPECT_TRUE(mEngine.session().matchFollower().seen());
    EXPECT_EQ(mEngine.session().matchFollower().round(), 2);
    EXPECT_EQ(mEngine.session().matchFollower().wins(0), 1);
}

TEST_F(ClientStep, LostServerIsTriedAgainEvery2000Ms) {
    mServer.reset();
    ASSERT_TRUE(waitUntil([&] {
        mEngine.updateClient(kStepMs);
        return mEngine.session().connectionLost();
    }));
    mEngine.updateClient(kStepMs);  // the first attempt fails
    EXPECT_TRUE(mEngine.session().connectionLost());
    EXPECT_EQ(mEngine.session().reconnectRetryMs(), 2000);
    EXPECT_TRUE(mLog.has("NetClient: connect() failed: "));

    const float shownX = mEngine.world().mPlayers[1].mX;
    mEngine.updateClient(1999);
    EXPECT_EQ(mEngine.session().reconnectRetryMs(), 1);

    // Back on the same port: the next attempt resumes the slot.
    mServer = std::make_unique<NetServer>(mEngine.session().config().port);
    ASSERT_TRUE(mServer->start());
    mEngine.updateClient(1);
    EXPECT_FALSE(mEngine.session().connectionLost());
    EXPECT_EQ(mEngine.world().mPlayers[1].mX, shownX);
}

// A server engine and a client engine of the second protocol: the server
// steps in fixed ticks whatever the frame's time, the client's world after
// an update is the server's at that tick, and a client that quits frees its
// slot at once.
class SecondProtocolPlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mWorkDir.ok());
        mServer.world().mMap.generate(7);
        mServer.resetRoundState();
        mServer.session().setMode(NET_MODE_SERVER);
        mServer.session().setAiFillEmptySlots(true);
        auto server = std::make_unique<NetServer>(0);
        ASSERT_TRUE(server->start());
        const std::uint16_t port = server->port();
        mServer.session().adopt(std::move(server));

        SessionConfig config;
        config.mode = NET_MODE_CLIENT;
        config.host = "127.0.0.1";
        config.port = port;
        config.offerSecondProtocol = true;
        mClient.session().configure(config);
        mClient.startNetwork();
        ASSERT_EQ(mClient.session().client()->protocol(), 2);
        ASSERT_TRUE(waitUntil([&] { return serverSide().isSlotConnected(1); }));
    }
    void TearDown() override {
        mClient.stopNetwork();
        mServer.stopNetwork();
    }
    NetServer& serverSide() { return *mServer.session().server(); }
    // The client takes updates until it shows the given tick.
    bool clientShows(std::uint32_t tick) {
        return waitUntil([&] {
            mClient.updateClient(1);
            return mClient.session().seenTick() == tick;
        });
    }

    LogCapture mLog;
    const WorkingDirectory mWorkDir = WorkingDirectory::scratch("zindrel_net_test");
    ZindrelEngine mServer;
    ZindrelEngine mClient;
};

TEST_F(SecondProtocolPlay, TheClientsWorldIsTheServersAtEachTick) {
    // Frames of 5, 40 and 16 ms: 0, 2 (with 13 ms left over) and 1 tick.
    mServer.updateServer(5);
    mServer.updateServer(40);
    ASSERT_TRUE(clientShows(2));
    EXPECT_TRUE(sameWorld(mClient.session().confirmedWorld(), mServer.world()));
    mServer.updateServer(16);
    ASSERT_TRUE(clientShows(3));
    std::uint32_t tick = 3;
    for (int i = 0; i < 200; ++i) {
        mServer.updateServer(kStepMs);
        ASSERT_TRUE(clientShows(++tick));
        ASSERT_TRUE(sameWorld(mClient.session().confirmedWorld(), mServer.world()))
            << "tick " << tick;
    }
    EXPECT_TRUE(mServer.world().mPlayers[1].mActive);
    ASSERT_NE(mClient.session().serverMatch(), nullptr);
}

TEST_F(SecondProtocolPlay, AClientThatQuitsFreesItsSlotAtOnce) {
    mServer.updateServer(kStepMs);
    ASSERT_TRUE(mServer.world().mPlayers[1].mActive);
    EXPECT_FALSE(mServer.world().mSlotIsAi[1]);
    mClient.stopNetwork();
    ASSERT_TRUE(waitUntil([&] { return serverSide().slotState(1) == NetSlotState::Free; }));
    mServer.updateServer(kStepMs);
    // Gone at once, and the computer, filling empty slots, takes over.
    EXPECT_TRUE(mServer.world().mSlotIsAi[1]);
    EXPECT_TRUE(mLog.has("NetServer: client on slot 1 left, slot free"));
}

// A joined player's recording holds the worlds the client showed, at the
// server's game time: it verifies, and a seek anywhere shows what the
// client showed then, across skipped ticks and a stall longer than a step.
TEST_F(SecondProtocolPlay, AJoinedPlayersRecordingVerifiesAndSeeksToWhatTheClientShowed) {
    ASSERT_TRUE(mClient.startRecording("joined.zreplay", "test"));
    EXPECT_FALSE(mClient.recordingRefused());
    struct Shown {
        std::uint64_t ms;
        std::uint64_t hash;
    };
    std::vector<Shown> shown;
    std::uint64_t fileMs = 0;  // the first world is the file's start
    std::uint32_t tick = 0;
    for (int i = 0; i < 1500; ++i) {
        // The client misses a tick now and then, and once a quarter second;
        // the first frame brings one world, so the file surely starts there.
        const int ticks = i == 600 ? 16 : i % 7 == 0 && i > 0 ? 2 : 1;
        for (int t = 0; t < ticks; ++t) {
            mServer.updateServer(kStepMs);
        }
        tick += static_cast<std::uint32_t>(ticks);
        ASSERT_TRUE(clientShows(tick)) << "tick " << tick;
        fileMs += i == 0 ? 0 : static_cast<std::uint64_t>(ticks * kNetTickMs);
        shown.push_back({fileMs, worldHash(viewOf(mClient.session().confirmedWorld()))});
    }
    const World last = mClient.session().confirmedWorld();
    mClient.stopRecording();

    const ReplayVerdict verdict = verifyReplayFile("joined.zreplay");
    EXPECT_EQ(verdict.exitCode, 0) << verdict.message;
    EXPECT_EQ(verdict.message.rfind("replay ok: ", 0), 0u) << verdict.message;
    EXPECT_NE(verdict.message.find("joined player's recording"), std::string::npos);

    std::string bytes;
    ASSERT_TRUE(readWholeFile("joined.zreplay", bytes, 1u << 24));
    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk) << player.refusal();
    EXPECT_EQ(player.header().kind, ReplayKind::kJoined);
    EXPECT_EQ(player.totalMs(), fileMs);
    EXPECT_GE(player.keyframeCount(), 3u);
    // Forwards, backwards and across the stall, each through a keyframe.
    for (const std::size_t at :
         {std::size_t{1200}, std::size_t{5}, std::size_t{599}, std::size_t{600}, std::size_t{601},
          std::size_t{540}, std::size_t{1499}, std::size_t{0}, std::size_t{1000}}) {
        player.seekToTime(shown[at].ms);
        EXPECT_EQ(player.timeMs(), shown[at].ms) << "frame " << at;
        EXPECT_EQ(worldHash(viewOf(player.world())), shown[at].hash) << "frame " << at;
    }
    player.seekToTime(fileMs);
    EXPECT_TRUE(sameWorld(player.world(), last));

    // A slice of it is a joined player's recording of its own.
    const ReplayVerdict cut = cutReplayFile("joined.zreplay", 3000, 15000, "slice.zreplay");
    EXPECT_EQ(cut.exitCode, 0) << cut.message;
    EXPECT_NE(cut.message.find("joined player's recording"), std::string::npos) << cut.message;
}

// A whole match watched: a headless server with two joined players, one of
// whom sits on its own bomb each round, plays a match of two won rounds, and
// a watcher who holds every key the whole time sees each tick's world as the
// server had it and the match's result, is never seated and never sends a
// key (the server would drop it).
TEST(WatchedGame, AWatcherSeesAWholeMatchAsTheServerHadIt) {
    LogCapture log;
    const auto workDir = WorkingDirectory::scratch("zindrel_net_test");
    ASSERT_TRUE(workDir.ok());
    ZindrelEngine server;
    server.session().setMode(NET_MODE_SERVER);
    server.setHeadless();
    server.rounds().fixSeeds(11);
    server.rounds().startMatch(2);
    server.resetGame(7);
    auto listener = std::make_unique<NetServer>(0);
    ASSERT_TRUE(listener->start());
    NetServer& net = *listener;
    server.session().adopt(std::move(listener));

    SessionConfig config;
    config.mode = NET_MODE_CLIENT;
    config.host = "127.0.0.1";
    config.port = net.port();
    config.offerSecondProtocol = true;
    std::vector<std::uint8_t> bomb(SDL_NUM_SCANCODES, 0);
    bomb[SDL_SCANCODE_SPACE] = 1;
    const std::vector<std::uint8_t> none(SDL_NUM_SCANCODES, 0);
    const std::vector<std::uint8_t> every(SDL_NUM_SCANCODES, 1);
    ZindrelEngine loser;
    ZindrelEngine winner;
    for (ZindrelEngine* player : {&loser, &winner}) {
        player->session().configure(config);
        player->localInput()->readKeysFrom(player == &loser ? bomb.data() : none.data());
        player->startNetwork();
    }
    ASSERT_TRUE(waitUntil([&] { return net.isSlotConnected(1) && net.isSlotConnected(2); }));

    config.watch = true;
    ZindrelEngine watcher;
    watcher.session().configure(config);
    watcher.localInput()->readKeysFrom(every.data());
    watcher.startNetwork();
    ASSERT_EQ(watcher.session().client()->slot(), -1);
    ASSERT_TRUE(waitUntil([&] { return net.watcherCount() == 1; }));

    // Until the match's result has been shown a while, at most two minutes
    // of game time; the loser taps its bomb key, a held one lays one bomb.
    const Match& match = server.rounds().match();
    std::uint32_t tick = 0;
    int resultTicks = 0;
    for (int i = 0; i < 7500 && resultTicks < 100; ++i) {
        server.updateServer(kStepMs);
        ++tick;
        bomb[SDL_SCANCODE_SPACE] = (i / 8) % 2 == 0 ? 1 : 0;
        loser.updateClient(kStepMs);
        winner.updateClient(kStepMs);
        ASSERT_TRUE(waitUntil([&] {
            watcher.updateClient(kStepMs);
            return watcher.session().seenTick() == tick;
        })) << "tick "
            << tick;
        ASSERT_TRUE(sameWorld(watcher.world(), server.world())) << "tick " << tick;
        resultTicks += match.phase() == Match::Phase::kMatchOver ? 1 : 0;
    }
    ASSERT_EQ(match.phase(), Match::Phase::kMatchOver);
    EXPECT_EQ(match.round(), 2);
    EXPECT_EQ(match.wins(2), 2);

    const Match* shown = watcher.session().serverMatch();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->phase(), Match::Phase::kMatchOver);
    EXPECT_EQ(shown->round(), match.round());
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        EXPECT_EQ(shown->wins(slot), match.wins(slot)) << "slot " << slot;
    }
    for (const int slot : {0, 3}) {
        EXPECT_FALSE(server.world().mPlayers[slot].mActive) << "slot " << slot << " stayed empty";
    }
    EXPECT_FALSE(net.isSlotConnected(3));
    EXPECT_EQ(net.watcherCount(), 1);
    EXPECT_FALSE(log.has("sent a frame of type")) << log.text();

    watcher.stopNetwork();
    winner.stopNetwork();
    loser.stopNetwork();
    server.stopNetwork();
}

// Only the handshake shows that a server speaks the first protocol alone:
// its snapshots can't be recorded, so the recording is refused then.
TEST(NetworkStart, RecordingTheGameOfAFirstProtocolServerIsRefusedAfterTheHandshake) {
    const auto dir = WorkingDirectory::scratch("zindrel_net_test");
    ASSERT_TRUE(dir.ok());
    RawListener listener;
    std::atomic<bool> done{false};
    std::thread server([&] {
        {
            RawPeer offer = listener.accept();
            NetHelloMsg hello;
            offer.read(&hello, sizeof hello);
        }  // closed unanswered: the client greets again in the first protocol
        RawPeer again = listener.accept();
        NetHelloMsg hello;
        NetHelloAck ack;
        ack.ok = 1;
        ack.slot = 1;
        if (again.read(&hello, sizeof hello)) {
            again.sendMsg(ack);
        }
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ZindrelEngine engine;
    SessionConfig config;
    config.mode = NET_MODE_CLIENT;
    config.host = "127.0.0.1";
    config.port = listener.port();
    config.offerSecondProtocol = true;
    engine.session().configure(config);
    ASSERT_TRUE(engine.startRecording("joined.zreplay", "test"));
    engine.startNetwork();
    ASSERT_NE(engine.session().client(), nullptr);
    EXPECT_EQ(engine.session().client()->protocol(), 1);
    EXPECT_TRUE(engine.recordingRefused());
    EXPECT_TRUE(engine.quitRequested());
    engine.stopNetwork();
    done = true;
    server.join();
}

TEST(NetworkStart, FallsBackToLocalPlayWithItsLine) {
    LogCapture log;
    NetServer busy(0);
    ASSERT_TRUE(busy.start());
    {
        ZindrelEngine engine;
        engine.session().setMode(NET_MODE_SERVER);
        engine.session().setPort(busy.port());
        engine.startNetwork();
        EXPECT_EQ(engine.session().mode(), NET_MODE_LOCAL);
        EXPECT_EQ(engine.session().server(), nullptr);
        EXPECT_TRUE(log.has("Can't start server on port " + std::to_string(busy.port()) +
                            ", falling back to local mode"));
    }
    {
        std::uint16_t closedPort;
        {
            RawListener gone;
            closedPort = gone.port();
        }
        ZindrelEngine engine;
        engine.session().setMode(NET_MODE_CLIENT);
        engine.session().setHost("127.0.0.1");
        engine.session().setPort(closedPort);
        engine.startNetwork();
        EXPECT_EQ(engine.session().mode(), NET_MODE_LOCAL);
        EXPECT_EQ(engine.session().client(), nullptr);
        EXPECT_TRUE(log.has("Can't connect to 127.0.0.1:" + std::to_string(closedPort) +
                            ", falling back to local mode"));
    }
    {
        std::uint16_t freePort;
        {
            RawListener probe;
            freePort = probe.port();
        }
        ZindrelEngine engine;
        engine.session().setMode(NET_MODE_SERVER);
        engine.session().setPort(freePort);
        engine.startNetwork();
        EXPECT_EQ(engine.session().mode(), NET_MODE_SERVER);
        EXPECT_TRUE(log.has("Server listening on port " + std::to_string(freePort)));
    }
    {
        // Port 0: the log names the port the system gave.
        ZindrelEngine engine;
        engine.session().setMode(NET_MODE_SERVER);
        engine.session().setPort(0);
        engine.startNetwork();
        ASSERT_NE(engine.session().server(), nullptr);
        EXPECT_NE(engine.session().server()->port(), 0);
        EXPECT_TRUE(log.has("Server listening on port " +
                            std::to_string(engine.session().server()->port()) + "\n"));
    }
}

}  // namespace
