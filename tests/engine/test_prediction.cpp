// A second-protocol client predicting its own ant over a link with delay and
// jitter each way: its confirmed world ends equal to the server's, the drawn
// own ant never jumps more than a quarter cell a frame, and no death is
// drawn before the server's update says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "DelayedLink.h"
#include "NetClient.h"
#include "NetServer.h"
#include "NetTestSupport.h"
#include "Prediction.h"
#include "WorkingDirectory.h"
#include "WorldCompare.h"
#include "WorldFixtures.h"
#include "ZindrelEngine.h"

namespace {

using namespace nettest;

// Each server update and each client step covers 16 ms, and the parameterised test also waits 16
// ms of real time between frames, so the link's delay spans whole frames (150 ms is about nine or
// ten frames).
constexpr int kFrameMs = 16;

// One-way delay and jitter in milliseconds, passed as they stand to DelayedLink; the six cases are
// listed at the end of the file.
struct LinkCase {
    int delayMs;  // one way
    int jitterMs;
};

// A server engine on a generated map with the computer filling empty slots, and a bare client
// Session reaching it through a DelayedLink; the test drives the session's steps itself and draws
// into mDrawn.
class PredictedPlay : public ::testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(mWorkDir.ok());
        mServer.world().mMap.generate(7);
        mServer.resetRoundState();
        mServer.session().setMode(NET_MODE_SERVER);
        mServer.session().setAiFillEmptySlots(true);
        auto server = std::make_unique<NetServer>(0);
        ASSERT_TRUE(server->start());
        // The link is built from the server's port while `server` still holds the NetServer,
        // before it is handed to the session.
        mLink =
            std::make_unique<DelayedLink>(server->port(), GetParam().delayMs, GetParam().jitterMs);
        mServer.session().adopt(std::move(server));

        SessionConfig config;
        config.mode = NET_MODE_CLIENT;
        config.host = "127.0.0.1";
        config.port = mLink->port();
        config.offerSecondProtocol = true;
        // The NetClient is connected by hand and then adopted, so a server answering in the first
        // protocol fails set-up here instead of playing without prediction.
        mClient.configure(config);
        auto client = std::make_unique<NetClient>();
        client->setOfferSecondProtocol(true);
        ASSERT_TRUE(client->connectTo("127.0.0.1", mLink->port()));
        ASSERT_EQ(client->protocol(), 2);
        mSlot = client->slot();
        mClient.adopt(std::move(client));
        // The frame loop starts only once the server counts the handshake's slot as connected.
        ASSERT_TRUE(waitUntil([&] { return serverSide().isSlotConnected(mSlot); }));
    }
    void TearDown() override {
        mClient.stop();
        mServer.stopNetwork();
    }
    NetServer& serverSide() { return *mServer.session().server(); }

    // One client step of kFrameMs; the callback overwrites the step's input message with the given
    // keys, so each frame sends exactly the scripted ones.
    void clientFrame(const NetInputMsg& keys) {
        mClient.clientStep(mDrawn, kFrameMs, [&](NetInputMsg& in) { in = keys; });
    }

    LogCapture mLog;
    const WorkingDirectory mWorkDir = WorkingDirectory::scratch("zindrel_net_test");
    ZindrelEngine mServer;
    std::unique_ptr<DelayedLink> mLink;
    Session mClient;
    World mDrawn;
    int mSlot = 0;
};

// Counts the bombs owned by one slot, so the drawn and the confirmed world can be compared by when
// each first shows the own bomb.
int ownBombs(const World& world, int slot) {
    return static_cast<int>(std::count_if(world.mMap.mBombs.begin(), world.mMap.mBombs.end(),
                                          [&](const Bomb& b) { return b.mOwner == slot; }));
}

// Walks a while, lays a bomb and stays on it.
NetInputMsg scripted(int frame) {
    NetInputMsg in;
    // Legs of 25 frames alternate left and right. Down or up is held only in the first 10 frames
    // of each 50; for example, frame 30 is leg 1: right, with neither held. Frames 100 to 103
    // press the bomb key, and nothing after, so the ant stays on its bomb.
    const int leg = frame / 25;
    if (frame < 100) {
        (leg % 2 == 0 ? in.left : in.right) = 1;
        (leg % 4 < 2 ? in.down : in.up) = frame % 50 < 10 ? 1 : 0;
    } else if (frame < 104) {
        in.bomb = 1;
    }
    return in;
}

TEST_P(PredictedPlay, ConfirmedEndsEqualDrawnEasesAndDeathsWaitForTheServer) {
    using Clock = std::chrono::steady_clock;
    // Frames are paced against one start time, so late sleeps don't add up over 400 frames.
    const auto start = Clock::now();
    bool ownDied = false;
    bool had = false;
    bool aliveAtBomb = false;
    int drawnBomb = -1;
    int sureBomb = -1;
    float lastX = 0;
    float lastY = 0;
    bool lastAlive = false;
    for (int frame = 0; frame < 400; ++frame) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(frame * kFrameMs));
        mServer.updateServer(kFrameMs);
        clientFrame(scripted(frame));
        // Nothing is confirmed before the first server update arrives.
        if (mClient.seenTick() == 0) {
            continue;
        }
        const World& sure = mClient.confirmedWorld();
        // Every frame, each slot drawn alive must be alive in the confirmed world and the other
        // way round, so prediction never ends or restores a life on its own.
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            ASSERT_EQ(mDrawn.mPlayers[slot].mAlive, sure.mPlayers[slot].mAlive)
                << "slot " << slot << " frame " << frame;
        }
        // If a computer's bomb had already killed the ant by the key frame, the bomb-timing checks
        // below are skipped.
        if (frame == 100) {
            aliveAtBomb = sure.mPlayers[mSlot].mAlive;
        }
        if (drawnBomb < 0 && ownBombs(mDrawn, mSlot) > 0) {
            drawnBomb = frame;
        }
        if (sureBomb < 0 && ownBombs(sure, mSlot) > 0) {
            sureBomb = frame;
        }
        const Player& own = mDrawn.mPlayers[mSlot];
        ownDied = ownDied || !sure.mPlayers[mSlot].mAlive;
        // Only steps between two frames with the ant alive are checked, since a death or respawn
        // may move it further.
        if (had && lastAlive && own.mAlive) {
            const float step = std::hypot(own.mX - lastX, own.mY - lastY);
            ASSERT_LE(step, AntEasing::kMaxStepPx + 1e-3f) << "frame " << frame;
        }
        had = true;
        lastX = own.mX;
        lastY = own.mY;
        lastAlive = own.mAlive;
    }
    EXPECT_TRUE(ownDied);
    // The bomb is drawn in the frame of the key, before the server has it
    // (unless a computer's bomb got the ant first).
    if (aliveAtBomb) {
        EXPECT_EQ(drawnBomb, 100);
        EXPECT_TRUE(sureBomb == -1 || sureBomb > drawnBomb) << sureBomb;
    }
    EXPECT_FALSE(mClient.lagging());
    // Empty-key frames are stepped until the delayed updates catch up; comparedUpdates above zero
    // shows that the client compared at least one update.
    ASSERT_TRUE(waitUntil([&] {
        clientFrame(NetInputMsg());
        return sameWorld(mClient.confirmedWorld(), mServer.world());
    }));
    EXPECT_GT(mClient.comparedUpdates(), 0);
}

// An open arena with all four ants at their spawn cells.
World openWorld() {
    World world;
    MakeOpenArena(world.mMap);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        world.seatPerson(slot);
    }
    return world;
}

TEST(PredictionSteps, OwnKeysCountFromTheirTickOthersRepeatAndOnlyTheServerEndsALife) {
    const World start = openWorld();
    Prediction prediction;
    prediction.confirm(start, 10, 10, 1);
    // Slot 0 walked right between two updates: it goes on walking.
    World moved = start;
    // Slot 0 moved 3 px between ticks 10 and 11, and the prediction carries that motion on for
    // others.
    moved.mPlayers[0].mX += 3.0f;
    prediction.confirm(moved, 11, 10, 1);
    NetInputMsg leftAndBomb;
    leftAndBomb.left = 1;
    leftAndBomb.bomb = 1;
    prediction.sent(12, leftAndBomb);

    World out;
    // Predicting the confirmed tick itself gives that world unchanged.
    ASSERT_TRUE(prediction.predict(11, out));
    EXPECT_TRUE(sameWorld(out, moved));
    ASSERT_TRUE(prediction.predict(12, out));
    EXPECT_LT(out.mPlayers[1].mX, start.mPlayers[1].mX);
    EXPECT_EQ(ownBombs(out, 1), 1);
    EXPECT_GT(out.mPlayers[0].mX, moved.mPlayers[0].mX);
    EXPECT_EQ(out.mPlayers[2].mX, start.mPlayers[2].mX);
    World further;
    ASSERT_TRUE(prediction.predict(14, further));
    EXPECT_LT(further.mPlayers[1].mX, out.mPlayers[1].mX);
    // Ticks further than kMaxReplayTicks past the confirmed tick 11 are refused.
    EXPECT_FALSE(prediction.predict(11 + Prediction::kMaxReplayTicks + 1, out));

    // Both stand in flames: alive until the server says otherwise.
    World burning = moved;
    for (const int slot : {0, 1}) {
        const Player& p = burning.mPlayers[slot];
        burning.mMap.mExplosions.push_back(ExplosionCell(p.cellX(), p.cellY(), 500));
    }
    prediction.confirm(burning, 12, 12, 1);
    EXPECT_FALSE(prediction.unappliedBefore(12));
    // No keys were sent for tick 13, so the ones sent for tick 12 still count.
    EXPECT_EQ(prediction.ownKeysAt(13).left, 1);
    ASSERT_TRUE(prediction.predict(20, out));
    for (const int slot : {0, 1}) {
        EXPECT_TRUE(out.mPlayers[slot].mAlive) << slot;
        EXPECT_EQ(out.mPlayers[slot].mLives, burning.mPlayers[slot].mLives) << slot;
    }
    // An input meant for a tick the server has stepped without it came late.
    prediction.sent(13, NetInputMsg());
    // The update is for tick 14, yet the input sent for tick 13 is still reported as not applied.
    prediction.confirm(burning, 14, 12, 1);
    EXPECT_TRUE(prediction.unappliedBefore(14));
}

TEST(PredictionEasing, AMovedAntGoesAQuarterCellAFrameUnlessTheRoundOrItsSlotChanges) {
    World world = openWorld();
    AntEasing easing;
    World drawn = world;
    easing.apply(drawn, false);
    const float from = world.mPlayers[2].mX;
    world.mPlayers[2].mX = from - 20.0f;
    // The ant jumped 20 px: drawn, it goes 8 px a frame (8, then 16) and stops at 20 once it has
    // caught up.
    const float steps[] = {8.0f, 16.0f, 20.0f, 20.0f};
    for (const float step : steps) {
        drawn = world;
        easing.apply(drawn, false);
        EXPECT_FLOAT_EQ(drawn.mPlayers[2].mX, from - step);
    }
    world.mPlayers[2].mX = from;
    drawn = world;
    // With true, the drawn ant goes straight back to `from` instead of easing.
    easing.apply(drawn, true);
    EXPECT_FLOAT_EQ(drawn.mPlayers[2].mX, from);
    world.mPlayers[2].mX = from - 64.0f;
    // The slot turning into a computer's counts as a change, so the 64 px jump is drawn at once.
    world.mSlotIsAi[2] = true;
    drawn = world;
    easing.apply(drawn, false);
    EXPECT_FLOAT_EQ(drawn.mPlayers[2].mX, from - 64.0f);
}

INSTANTIATE_TEST_SUITE_P(Links, PredictedPlay,
                         ::testing::Values(LinkCase{0, 0}, LinkCase{50, 0}, LinkCase{150, 0},
                                           LinkCase{0, 5}, LinkCase{50, 20}, LinkCase{150, 40}));

}  // namespace
