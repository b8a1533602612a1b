// Sounds and music derived from the board, on a real (dummy-driver) audio
// device with the game's own data files. Starts are counted by the engine's
// one play function; channels and music are asked of the mixer itself.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "ZindrelEngine.h"

namespace {

constexpr int kStepMs = 16;
const std::string kDataDir = std::string(ZINDREL_BUILD_DIR) + "/data/";

class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
        mEngine.mAudioAvailable = true;
        mEngine.mExplosionSound = loadChunk("explosion.wav");
        mEngine.mPowerupSound = loadChunk("powerup.wav");
        mEngine.mBombTickSound = loadChunk("bomb_tick.wav");
        MakeOpenArena(mEngine.mMap);
        mEngine.resetRoundState();
    }
    void TearDown() override {
        // The test loaded them, so the test frees them, whatever freeAssets does.
        mEngine.stopMusic();
        Mix_HaltChannel(-1);
        for (Mix_Chunk** chunk :
             {&mEngine.mExplosionSound, &mEngine.mPowerupSound, &mEngine.mBombTickSound}) {
            Mix_FreeChunk(*chunk);
            *chunk = nullptr;
        }
        for (Mix_Music** music : {&mEngine.mMusicMain, &mEngine.mMusicLoop}) {
            Mix_FreeMusic(*music);
            *music = nullptr;
        }
        mEngine.close();
    }

    static Mix_Chunk* loadChunk(const char* name) {
        Mix_Chunk* chunk = Mix_LoadWAV((kDataDir + name).c_str());
        EXPECT_NE(chunk, nullptr) << name << ": " << Mix_GetError();
        return chunk;
    }
    static Mix_Music* loadMusic(const char* name) {
        Mix_Music* music = Mix_LoadMUS((kDataDir + name).c_str());
        EXPECT_NE(music, nullptr) << name << ": " << Mix_GetError();
        return music;
    }

    void step() { mEngine.updateExplosionTiming(kStepMs); }
    int explosions() const { return mEngine.mSoundStarts[ZindrelEngine::kSoundExplosion]; }
    int tickChannel(int x, int y) const { return mEngine.mBombTickChannel[y][x]; }
    // The explosion may start at once on a channel a tick loop just left.
    bool ticking(int channel) const {
        return Mix_Playing(channel) == 1 && Mix_GetChunk(channel) == mEngine.mBombTickSound;
    }
    void addBomb(int x, int y) { mEngine.mMap.mBombs.emplace_back(x, y, 0, 2, Map::kFuseMs); }

    ZindrelEngine mEngine;
};

TEST_F(Sound, ThreeBombsGoneInOneStepAreHeardAtStepsZeroFiveAndEleven) {
    addBomb(3, 3);
    addBomb(5, 3);
    addBomb(7, 3);
    step();
    EXPECT_EQ(mEngine.mTestmodeBombsPlaced, 3);
    EXPECT_EQ(mEngine.mSoundStarts[ZindrelEngine::kSoundBombTick], 3);

    mEngine.mMap.mBombs.clear();
    std::vector<int> heardAt;
    for (int i = 0; i < 30; ++i) {
        const int before = explosions();
        step();
        if (explosions() != before) {
            heardAt.push_back(i);
        }
    }
    EXPECT_EQ(heardAt, (std::vector<int>{0, 5, 11}));
    EXPECT_EQ(mEngine.mTestmodeBombsExploded, 3);
    EXPECT_EQ(mEngine.mQueuedExplosionSounds, 0);
}

TEST_F(Sound, TickLoopStopsInTheStepItsBombLeaves) {
    addBomb(3, 3);
    addBomb(5, 3);
    step();
    const int first = tickChannel(3, 3);
    const int second = tickChannel(5, 3);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_TRUE(ticking(first));

    mEngine.mMap.mBombs.erase(mEngine.mMap.mBombs.begin());
    step();
    EXPECT_EQ(tickChannel(3, 3), -1);
    EXPECT_FALSE(ticking(first));
    EXPECT_EQ(tickChannel(5, 3), second);
    EXPECT_TRUE(ticking(second));

    step();  // a bomb that stays does not start a second loop
    EXPECT_EQ(mEngine.mSoundStarts[ZindrelEngine::kSoundBombTick], 2);
}

TEST_F(Sound, NewRoundHaltsTicksAndDropsOwedExplosions) {
    addBomb(3, 3);
    addBomb(5, 3);
    addBomb(7, 3);
    mEngine.mMap.mExplosions.emplace_back(4, 4, Map::kBurnMs);
    step();
    const int channel = tickChannel(7, 3);
    mEngine.mMap.mBombs.erase(mEngine.mMap.mBombs.begin(),
                              mEngine.mMap.mBombs.begin() + 2);  // two go off, one ticks on
    step();
    ASSERT_EQ(mEngine.mQueuedExplosionSounds, 1);
    ASSERT_TRUE(ticking(channel));
    ASSERT_GT(mEngine.mExplosionAgeMs[4][4], 0);

    mEngine.resetGame(1);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            ASSERT_EQ(tickChannel(x, y), -1);
            ASSERT_EQ(mEngine.mExplosionAgeMs[y][x], 0);
            ASSERT_FALSE(mEngine.mPrevBombMask[y][x] || mEngine.mPrevExplosionMask[y][x]);
            ASSERT_EQ(mEngine.mPrevGrid[y][x], mEngine.mMap.mGrid[y][x]);
        }
    }
    EXPECT_FALSE(ticking(channel));
    EXPECT_EQ(mEngine.mQueuedExplosionSounds, 0);
    EXPECT_EQ(mEngine.mExplosionSoundStaggerMs, 0);
    const int heard = explosions();
    for (int i = 0; i < 20; ++i) {
        step();
    }
    EXPECT_EQ(explosions(), heard);
}

TEST_F(Sound, ExplosionAgeCountsUnbrokenBurningAndIgnoresCellsOffTheBoard) {
    auto& cells = mEngine.mMap.mExplosions;
    cells.emplace_back(4, 5, Map::kBurnMs);
    cells.emplace_back(-1, 5, Map::kBurnMs);
    cells.emplace_back(30, 0, Map::kBurnMs);
    cells.emplace_back(0, 22, Map::kBurnMs);
    mEngine.mMap.mBombs.emplace_back(-3, 40, 0, 2, Map::kFuseMs);
    mEngine.mMap.mBombs.emplace_back(kBoardWidth, kBoardHeight - 1, 0, 2, Map::kFuseMs);
    step();
    EXPECT_EQ(mEngine.mExplosionAgeMs[5][4], 0) << "started burning in this step";
    step();
    step();
    EXPECT_EQ(mEngine.mExplosionAgeMs[5][4], 2 * kStepMs);
    EXPECT_EQ(mEngine.mTestmodeBombsPlaced, 0);
    EXPECT_EQ(mEngine.mSoundStarts[ZindrelEngine::kSoundBombTick], 0);

    cells.erase(cells.begin());
    mEngine.mMap.mBombs.clear();
    step();
    EXPECT_EQ(mEngine.mExplosionAgeMs[5][4], 0);
    EXPECT_EQ(mEngine.mTestmodeBombsExploded, 0);
    EXPECT_EQ(explosions(), 0);
}

TEST_F(Sound, PowerUpsTakenInOneStepGiveOneSoundAndBurntOnesNone) {
    Map& map = mEngine.mMap;
    map.mGrid[3][3] = POWERUP_BOMB;
    map.mGrid[3][5] = POWERUP_RANGE;
    map.mGrid[5][3] = POWERUP_RANGE;
    mEngine.updatePowerupSound();  // takes the board as it is now

    mEngine.mPlayers[0].reset(0, 3, 3);
    mEngine.mPlayers[1].reset(1, 5, 3);
    mEngine.mPlayers[2].reset(2, 3, 5);
    mEngine.mPlayers[2].mAlive = false;  // dead ants take nothing
    map.mGrid[3][3] = EMPTY;
    map.mGrid[3][5] = EMPTY;
    mEngine.updatePowerupSound();
    EXPECT_EQ(mEngine.mSoundStarts[ZindrelEngine::kSoundPowerup], 1);

    map.mGrid[5][3] = EMPTY;  // burnt away under the dead ant
    map.mGrid[7][7] = POWERUP_BOMB;
    mEngine.updatePowerupSound();
    mEngine.updatePowerupSound();
    EXPECT_EQ(mEngine.mSoundStarts[ZindrelEngine::kSoundPowerup], 1);
}

TEST_F(Sound, MusicKeySwitchesTheMainThemeOnAndOffForGood) {
    mEngine.mMusicMain = loadMusic("ant_main.ogg");
    mEngine.mMusicLoop = loadMusic("ant_loop.ogg");

    mEngine.toggleMusic();
    EXPECT_TRUE(mEngine.mMusicOn);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(mEngine.mMusicStarts[ZindrelEngine::kMusicMain], 1);

    // Halting calls the finished hook; it must not bring in the loop theme.
    mEngine.toggleMusic();
    EXPECT_FALSE(mEngine.mMusicOn);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    SDL_Delay(200);
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    mEngine.toggleMusic();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(mEngine.mMusicStarts[ZindrelEngine::kMusicMain], 2);
    EXPECT_EQ(mEngine.mMusicStarts[ZindrelEngine::kMusicLoop], 0);
    EXPECT_LT(Mix_GetMusicPosition(mEngine.mMusicMain), 1.0) << "from its beginning";
}

TEST_F(Sound, OnlyTheLoopThemeLoadedPlaysItAtOnce) {
    mEngine.mMusicLoop = loadMusic("ant_loop.ogg");
    mEngine.toggleMusic();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(mEngine.mMusicStarts[ZindrelEngine::kMusicLoop], 1);
    EXPECT_EQ(mEngine.mMusicStarts[ZindrelEngine::kMusicMain], 0);
}

// Without a device everything is still counted for the scene and the test
// mode, and nothing is played.
TEST(SoundWithoutDevice, BookkeepingRunsSilently) {
    ZindrelEngine engine;
    MakeOpenArena(engine.mMap);
    engine.resetRoundState();
    engine.mMap.mBombs.emplace_back(3, 3, 0, 2, Map::kFuseMs);
    engine.updateExplosionTiming(kStepMs);
    engine.mMap.mBombs.clear();
    engine.updateExplosionTiming(kStepMs);
    engine.toggleMusic();
    EXPECT_EQ(engine.mTestmodeBombsPlaced, 1);
    EXPECT_EQ(engine.mTestmodeBombsExploded, 1);
    EXPECT_EQ(engine.mBombTickChannel[3][3], -1);
    for (int started : engine.mSoundStarts) {
        EXPECT_EQ(started, 0);
    }
}

}  // namespace
