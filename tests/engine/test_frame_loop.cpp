#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "RenderFixture.h"
#include "ZindrelEngine.h"

namespace {

TEST(FrameStep, ClampsToOneHundredAndAtLeastOne) {
    struct Case {
        std::uint32_t now;
        std::uint32_t last;
        int expected;
    };
    const Case cases[] = {
        {1000, 1000, 1},  // a frame measured at 0 ms still advances
        {1016, 1000, 16},     {1100, 1000, 100},
        {1101, 1000, 100},    {6000, 1000, 100},  // a 5 s stall advances by 100 ms only
        {1000, 1016, 1},                          // clock read behind the previous frame
        {5, 0xFFFFFFF0u, 21},                     // tick counter wrapped between the frames
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZindrelEngine::clampFrameMs(c.now, c.last), c.expected)
            << c.now << " - " << c.last;
    }
}

// main deletes the engine whatever init did; an engine that never opened
// anything must close (and be destroyed) without touching SDL's state.
TEST(Engine, ClosesWithoutInit) {
    ZindrelEngine engine;
    engine.close();
    engine.close();
    EXPECT_EQ(engine.presentation().scene()->hudText(), nullptr);
    EXPECT_EQ(GlobalGameWindow, nullptr);
    EXPECT_EQ(GlobalGameRenderer, nullptr);
}

// A started engine on whatever video driver the environment offers (a real
// window under Xvfb, the offscreen driver without a display).
class StartedEngine : public ::testing::Test {
protected:
    void SetUp() override { mEngine.init(GlobalScreenWidth, GlobalScreenHeight, nullptr); }
    void TearDown() override { mEngine.close(); }

    void pushKey(SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void pushQuit() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    ZindrelEngine mEngine;
};

TEST_F(StartedEngine, OpensTheWindowAndRenderer) {
    ASSERT_NE(GlobalGameWindow, nullptr) << SDL_GetError();
    EXPECT_NE(GlobalGameRenderer, nullptr) << SDL_GetError();
    EXPECT_STREQ(SDL_GetWindowTitle(GlobalGameWindow), "zindrel");
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(GlobalGameWindow, &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 736);
}

TEST_F(StartedEngine, CloseTwiceLeavesNothingBehind) {
    mEngine.close();
    EXPECT_EQ(GlobalGameWindow, nullptr);
    EXPECT_EQ(GlobalGameRenderer, nullptr);
    EXPECT_EQ(mEngine.presentation().audio(), nullptr);
    mEngine.close();
    EXPECT_EQ(GlobalGameWindow, nullptr);
}

TEST_F(StartedEngine, OtherKeysKeepRunningEscapeQuits) {
    const auto dir = WorkingDirectory::scratch();  // F2 saves the board where the game runs
    ASSERT_TRUE(dir.ok());
    for (SDL_Keycode key : {SDLK_a, SDLK_SPACE, SDLK_r, SDLK_F2, SDLK_m}) {
        pushKey(key);
    }
    mEngine.runOneFrame();
    EXPECT_FALSE(mEngine.quitRequested());
    pushKey(SDLK_ESCAPE);
    mEngine.runOneFrame();
    EXPECT_TRUE(mEngine.quitRequested());
    EXPECT_EQ(mEngine.testMode(), nullptr);
}

TEST_F(StartedEngine, CloseRequestEndsRun) {
    pushQuit();
    mEngine.run();  // returns after the frame that saw the request
    EXPECT_TRUE(mEngine.quitRequested());
}

TEST_F(StartedEngine, TestModeCountsEscapeAndCloseAsBreakingOff) {
    mEngine.setTestmode(1.0);
    pushKey(SDLK_r);
    mEngine.runOneFrame();
    EXPECT_FALSE(mEngine.quitRequested());
    EXPECT_FALSE(mEngine.testMode()->aborted());
    pushKey(SDLK_ESCAPE);
    mEngine.runOneFrame();
    EXPECT_TRUE(mEngine.quitRequested());
    EXPECT_TRUE(mEngine.testMode()->aborted());
}

TEST_F(StartedEngine, TestModeCloseRequestBreaksOff) {
    mEngine.setTestmode(1.0);
    pushQuit();
    mEngine.runOneFrame();
    EXPECT_TRUE(mEngine.quitRequested());
    EXPECT_TRUE(mEngine.testMode()->aborted());
}

TEST_F(StartedEngine, FrameLastsAtLeastSixteenMilliseconds) {
    mEngine.startFrameClock();
    const std::uint32_t start = SDL_GetTicks();
    mEngine.runOneFrame();
    mEngine.runOneFrame();
    EXPECT_GE(SDL_GetTicks() - start, 32u);
}

}  // namespace

namespace {

// What a step of the world would change.
struct WorldPicture {
    std::vector<float> positions;
    std::vector<int> fuses;
    int bombAnimMs;
    bool operator==(const WorldPicture& o) const {
        return positions == o.positions && fuses == o.fuses && bombAnimMs == o.bombAnimMs;
    }
};

WorldPicture pictureOf(const ZindrelEngine& engine) {
    WorldPicture picture;
    for (const Player& p : engine.world().mPlayers) {
        picture.positions.push_back(p.mX);
        picture.positions.push_back(p.mY);
    }
    for (const Bomb& b : engine.world().mMap.mBombs) {
        picture.fuses.push_back(b.mTimerMs);
    }
    picture.bombAnimMs = engine.presentation().scene()->bombAnimTimerMs();
    return picture;
}

}  // namespace

TEST_F(StartedEngine, PauseHoldsTheWorldAndEscapeStillQuits) {
    mEngine.session().setAiFillEmptySlots(true);
    for (int i = 0; i < 30; ++i) {
        mEngine.runOneFrame();  // the computer takes its slots and starts moving
    }
    ASSERT_TRUE(mEngine.world().mMap.placeBomb(1, 1, 0, 2));
    pushKey(SDLK_p);
    mEngine.runOneFrame();
    ASSERT_TRUE(mEngine.rounds().paused());
    const WorldPicture held = pictureOf(mEngine);
    for (int i = 0; i < 20; ++i) {
        mEngine.runOneFrame();
        mEngine.simulateStep(100);
    }
    EXPECT_TRUE(pictureOf(mEngine) == held) << "no step while paused";

    pushKey(SDLK_ESCAPE);
    mEngine.runOneFrame();
    EXPECT_TRUE(mEngine.quitRequested());

    mEngine.togglePause();
    EXPECT_FALSE(mEngine.rounds().paused());
    mEngine.simulateStep(100);
    EXPECT_FALSE(pictureOf(mEngine) == held) << "resumed";
}

TEST(Pause, OnlyLocalPlayPauses) {
    for (NetMode mode : {NET_MODE_SERVER, NET_MODE_CLIENT}) {
        ZindrelEngine engine;
        engine.session().setMode(mode);
        engine.togglePause();
        EXPECT_FALSE(engine.rounds().paused()) << mode;
    }
    ZindrelEngine testmode;
    testmode.setTestmode(1.0);
    testmode.togglePause();
    EXPECT_FALSE(testmode.rounds().paused());
    ZindrelEngine local;
    local.togglePause();
    EXPECT_TRUE(local.rounds().paused());
    local.togglePause();
    EXPECT_FALSE(local.rounds().paused());
}

// A match whose person is out runs four steps a frame until a key or a pad button; then one again
// for the rest of the round.
TEST_F(StartedEngine, OnlyComputersLeftInAMatchRunFastUntilAKeyOrButton) {
    for (const Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_CONTROLLERBUTTONDOWN)}) {
        SCOPED_TRACE(type);
        mEngine.session().setAiFillEmptySlots(true);
        mEngine.rounds().startMatch(3);
        mEngine.resetGame(42);
        mEngine.simulateStep(16);  // the computer takes its slots
        ASSERT_EQ(mEngine.world().countPlaying(), 4);
        ASSERT_TRUE(mEngine.world().mMap.placeBomb(1, 1, 0, 2));
        // How far a frame of 16 ms took the world.
        const auto frameAdvance = [this] {
            const int fuse = mEngine.world().mMap.mBombs.at(0).mTimerMs;
            mEngine.simulateStep(16);
            return fuse - mEngine.world().mMap.mBombs.at(0).mTimerMs;
        };
        EXPECT_EQ(frameAdvance(), 16) << "a person plays";

        mEngine.world().mPlayers[0].mAlive = false;
        mEngine.simulateStep(16);
        EXPECT_EQ(frameAdvance(), 16 * RoundFlow::kFastForwardSteps);

        SDL_Event event{};
        event.type = type;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        mEngine.runOneFrame();
        EXPECT_EQ(mEngine.rounds().stepsPerFrame(), 1);
        EXPECT_FALSE(mEngine.quitRequested());
    }
}
