// Gamepads and couch play, through SDL's virtual joysticks: the engine's own
// frames take the hot-plug and button events and read the pads, as they
// would with real pads plugged in.

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "NetServer.h"
#include "NetTestSupport.h"
#include "RenderFixture.h"
#include "Simulation.h"
#include "VirtualPad.h"
#include "WorkingDirectory.h"
#include "WorldFixtures.h"
#include "ZindrelEngine.h"

namespace {

// A started engine of the given mode, on an open arena but in the test mode;
// with the build directory as working directory unless the test has chosen one.
class Gamepads : public ::testing::Test {
protected:
    // SDL drops pad presses while no window of the game has the focus, and
    // under Xvfb without a window manager nothing hands it out.
    void SetUp() override { setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1); }

    void start(NetMode mode, bool aiFill, bool inBuildDir = true) {
        if (inBuildDir) {
            mDir = std::make_unique<WorkingDirectory>(ZINDREL_BUILD_DIR);
            ASSERT_TRUE(mDir->ok());
        }
        mEngine.session().setMode(mode);
        mEngine.session().setAiFillEmptySlots(aiFill);
        mEngine.init(GlobalScreenWidth, GlobalScreenHeight, nullptr);
        ASSERT_EQ(mEngine.session().mode(), mode);
        if (mEngine.testMode() == nullptr) {
            MakeOpenArena(mEngine.world().mMap);
            mEngine.resetRoundState();
        }
        frames(1);
    }
    void stop() {
        mPads.clear();
        mEngine.close();
        mDir.reset();
    }
    void TearDown() override {
        stop();
        unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    }

    VirtualPad& plug() {
        mPads.push_back(std::make_unique<VirtualPad>());
        frames(1);
        return *mPads.back();
    }
    // A press seen by one frame, released in the next.
    void press(VirtualPad& pad, SDL_GameControllerButton button) {
        pad.hold(button);
        frames(1);
        pad.hold(button, false);
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            mEngine.runOneFrame();
        }
    }
    const Player& player(int slot) const { return mEngine.world().mPlayers[slot]; }
    int bombsOf(int slot) const {
        int count = 0;
        for (const Bomb& bomb : mEngine.world().mMap.mBombs) {
            count += bomb.mOwner == slot ? 1 : 0;
        }
        return count;
    }
    static void expectFreshAtSpawn(const Player& p, int slot) {
        Player fresh;
        resetAtSpawn(fresh, slot);
        EXPECT_TRUE(p.isPlaying());
        EXPECT_FLOAT_EQ(p.mX, fresh.mX);
        EXPECT_FLOAT_EQ(p.mY, fresh.mY);
    }

    std::unique_ptr<WorkingDirectory> mDir;
    ZindrelEngine mEngine;
    std::vector<std::unique_ptr<VirtualPad>> mPads;
};

TEST_F(Gamepads, FirstPadSteersSlotZeroWithDpadOrStickAndLaysBombsWithA) {
    start(NET_MODE_LOCAL, false);
    VirtualPad& pad = plug();

    float x = player(0).mX;
    pad.hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    frames(5);
    pad.hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    EXPECT_GT(player(0).mX, x);

    // The stick inside its dead zone is no direction; beyond it, it is.
    x = player(0).mX;
    const float y = player(0).mY;
    pad.tilt(SDL_CONTROLLER_AXIS_LEFTX, -Pads::kStickDeadZone);
    frames(3);
    EXPECT_FLOAT_EQ(player(0).mX, x);
    // Slanted: the stronger axis wins.
    pad.tilt(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    pad.tilt(SDL_CONTROLLER_AXIS_LEFTY, 12000);
    frames(3);
    pad.tilt(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.tilt(SDL_CONTROLLER_AXIS_LEFTY, 0);
    frames(1);
    EXPECT_LT(player(0).mX, x);
    EXPECT_FLOAT_EQ(player(0).mY, y);

    press(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(bombsOf(0), 1);
    // The first pad is slot 0's: nobody joined.
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        EXPECT_FALSE(player(slot).mActive) << slot;
    }
}

TEST_F(Gamepads, StartOnTheFirstPadPausesAndResumesLocalPlay) {
    start(NET_MODE_LOCAL, false);
    VirtualPad& first = plug();
    VirtualPad& second = plug();
    press(second, SDL_CONTROLLER_BUTTON_A);
    press(second, SDL_CONTROLLER_BUTTON_START);  // a joined pad's Start is no pause
    EXPECT_FALSE(mEngine.rounds().paused());

    press(first, SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(mEngine.rounds().paused());
    const float x = player(0).mX;
    first.hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    press(first, SDL_CONTROLLER_BUTTON_A);
    first.hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    EXPECT_FLOAT_EQ(player(0).mX, x);

    press(first, SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(mEngine.rounds().paused());
    frames(2);
    EXPECT_EQ(bombsOf(0), 0);  // A while paused lays nothing afterwards
}

// A further pad joins with A or Start, takes the next slot the computer
// plays (or an empty one with --no-ai) with a fresh ant, and gives it back
// when its player presses Back or the pad is unplugged.
TEST_F(Gamepads, FurtherPadsJoinTheNextSlotsAndHandThemBack) {
    for (bool aiFill : {true, false}) {
        for (bool byUnplugging : {false, true}) {
            SCOPED_TRACE(std::string(aiFill ? "computer fills" : "no computer") +
                         (byUnplugging ? ", unplugged" : ", Back"));
            start(NET_MODE_LOCAL, aiFill);
            EXPECT_EQ(mEngine.world().mSlotIsAi[1], aiFill);
            mEngine.world().mPlayers[1].mAlive = false;  // a fresh ant, even for a dead one

            plug();
            VirtualPad& second = plug();
            press(second, SDL_CONTROLLER_BUTTON_A);
            EXPECT_FALSE(mEngine.world().mSlotIsAi[1]);
            expectFreshAtSpawn(player(1), 1);

            VirtualPad& third = plug();
            press(third, SDL_CONTROLLER_BUTTON_START);
            EXPECT_FALSE(mEngine.world().mSlotIsAi[2]);
            expectFreshAtSpawn(player(2), 2);
            EXPECT_EQ(mEngine.world().mSlotIsAi[3], aiFill);

            // The joined pad plays its slot.
            const float x = player(1).mX;
            second.hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            frames(4);
            second.hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
            EXPECT_LT(player(1).mX, x);
            press(second, SDL_CONTROLLER_BUTTON_A);
            EXPECT_EQ(bombsOf(1), 1);

            if (byUnplugging) {
                second.unplug();
                frames(1);
            } else {
                press(second, SDL_CONTROLLER_BUTTON_BACK);
            }
            EXPECT_EQ(mEngine.world().mSlotIsAi[1], aiFill);
            EXPECT_EQ(player(1).mActive, aiFill);
            if (aiFill) {
                EXPECT_EQ(player(1).cellX(), 28);
                EXPECT_EQ(player(1).cellY(), 1);
            }
            EXPECT_FALSE(mEngine.world().mSlotIsAi[2]);  // the third pad plays on

            // A pad that left can join again: slot 1 is the next free one.
            if (!byUnplugging) {
                press(second, SDL_CONTROLLER_BUTTON_A);
                EXPECT_FALSE(mEngine.world().mSlotIsAi[1]);
                EXPECT_TRUE(player(1).isPlaying());
            }
            stop();
        }
    }
}

// The play screen kept slot 2 for a pad: the pad at hand takes it at once
// rather than slot 0, the computer never does, and a pad leaving frees it
// for the next one.
TEST_F(Gamepads, ASlotKeptForAPadIsThePadsAlone) {
    start(NET_MODE_LOCAL, true);
    VirtualPad& first = plug();
    ASSERT_TRUE(mEngine.localInput()->padHoldsSlot(0));
    const std::array<bool, kPlayerSlots> padSlot2 = {false, false, true, false};
    mEngine.session().setAiSkipsSlot(padSlot2);
    mEngine.localInput()->seatPlayers(KeyBindings::defaults(), 0, -1, padSlot2);
    mEngine.resetRoundState();
    frames(1);
    EXPECT_FALSE(mEngine.localInput()->padHoldsSlot(0));
    EXPECT_FALSE(mEngine.world().mSlotIsAi[2]);
    expectFreshAtSpawn(player(2), 2);

    const float y = player(2).mY;
    first.hold(SDL_CONTROLLER_BUTTON_DPAD_UP);
    frames(4);
    first.hold(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    EXPECT_LT(player(2).mY, y);
    EXPECT_FLOAT_EQ(player(0).mY, playerAtSpawn(0).mY) << "the pad left slot 0";

    VirtualPad& second = plug();
    press(second, SDL_CONTROLLER_BUTTON_A);  // no pad slot free: it waits
    EXPECT_FALSE(mEngine.localInput()->padHoldsSlot(1));
    EXPECT_TRUE(mEngine.world().mSlotIsAi[1]);

    first.unplug();
    frames(2);
    EXPECT_FALSE(player(2).mActive);
    EXPECT_FALSE(mEngine.world().mSlotIsAi[2]);
    press(second, SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(mEngine.localInput()->padHoldsSlot(2));
    EXPECT_TRUE(player(2).isPlaying());
}

TEST_F(Gamepads, NewRoundKeepsJoinedPadsInTheirSlots) {
    start(NET_MODE_LOCAL, true);
    plug();
    VirtualPad& second = plug();
    press(second, SDL_CONTROLLER_BUTTON_A);
    mEngine.world().mPlayers[1].mAlive = false;

    mEngine.resetGame(7);
    frames(1);
    EXPECT_FALSE(mEngine.world().mSlotIsAi[1]);
    EXPECT_TRUE(player(1).isPlaying());
    EXPECT_TRUE(mEngine.world().mSlotIsAi[2]);
}

TEST_F(Gamepads, OnAServerTheFirstPadSteersTheHostAndNoPadJoins) {
    mEngine.session().setPort(0);
    start(NET_MODE_SERVER, true);
    VirtualPad& first = plug();
    VirtualPad& second = plug();
    const bool aiBefore[] = {mEngine.world().mSlotIsAi[1], mEngine.world().mSlotIsAi[2],
                             mEngine.world().mSlotIsAi[3]};
    press(second, SDL_CONTROLLER_BUTTON_A);
    press(second, SDL_CONTROLLER_BUTTON_START);
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        EXPECT_EQ(mEngine.world().mSlotIsAi[slot], aiBefore[slot - 1]) << slot;
        EXPECT_FALSE(mEngine.localInput()->padHoldsSlot(slot)) << slot;
    }

    const float x = player(0).mX;
    first.hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    frames(4);
    EXPECT_GT(player(0).mX, x);
}

// Presses that would move, bomb, join and leave, on two pads.
void pressEverything(VirtualPad& first, VirtualPad& second, int frame) {
    first.hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    first.tilt(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    for (SDL_GameControllerButton b :
         {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK}) {
        first.hold(b, frame % 2 == 0);
        second.hold(b, frame % 2 == 0);
    }
}

TEST_F(Gamepads, APadChangesNothingInTestMode) {
    // Test mode plays fixed steps, so two runs of as many frames match.
    struct Seen {
        float x[kPlayerSlots];
        float y[kPlayerSlots];
        bool ai[kPlayerSlots];
        size_t bombs;
    };
    auto run = [this](bool withPads) {
        mEngine.setTestmode(8.0);  // a fresh run each time
        start(NET_MODE_LOCAL, true);
        if (withPads) {
            plug();
            plug();
        }
        for (int frame = 0; frame < 40; ++frame) {
            if (withPads) {
                pressEverything(*mPads[0], *mPads[1], frame);
            }
            frames(1);
        }
        Seen seen{};
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            seen.x[slot] = player(slot).mX;
            seen.y[slot] = player(slot).mY;
            seen.ai[slot] = mEngine.world().mSlotIsAi[slot];
        }
        seen.bombs = mEngine.world().mMap.mBombs.size() + mEngine.testMode()->bombsPlaced();
        EXPECT_FALSE(mEngine.quitRequested());
        stop();
        return seen;
    };
    const Seen quiet = run(false);
    const Seen pressed = run(true);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        EXPECT_FLOAT_EQ(pressed.x[slot], quiet.x[slot]) << slot;
        EXPECT_FLOAT_EQ(pressed.y[slot], quiet.y[slot]) << slot;
        EXPECT_EQ(pressed.ai[slot], quiet.ai[slot]) << slot;
        EXPECT_TRUE(pressed.ai[slot]) << slot;
    }
    EXPECT_EQ(pressed.bombs, quiet.bombs);
}

TEST_F(Gamepads, APadChangesNothingAsAClient) {
    // The client's token file goes here; no data files needed.
    const auto scratch = WorkingDirectory::scratch("zindrel_net_test");
    ASSERT_TRUE(scratch.ok());
    NetServer server(0);
    ASSERT_TRUE(server.start());
    mEngine.session().setHost("127.0.0.1");
    mEngine.session().setPort(server.port());
    start(NET_MODE_CLIENT, false, false);
    ASSERT_TRUE(nettest::waitUntil([&] { return server.isSlotConnected(1); }));

    plug();
    plug();
    for (int frame = 0; frame < 10; ++frame) {
        pressEverything(*mPads[0], *mPads[1], frame);
        frames(1);
        const NetInputMsg sent = server.getInput(1);
        EXPECT_EQ(sent.up + sent.down + sent.left + sent.right + sent.bomb, 0) << frame;
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        EXPECT_FALSE(mEngine.world().mSlotIsAi[slot]) << slot;
        EXPECT_FALSE(mEngine.localInput()->padHoldsSlot(slot) && slot > 0) << slot;
    }
}

}  // namespace
