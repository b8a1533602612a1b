// Sounds and music derived from the board, on a real (dummy-driver) audio
// device with the game's own data files. Starts are counted by the engine's
// one play function; channels and music are asked of the mixer itself.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "RenderFixture.h"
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

// ---- The mixed output, as SDL's disk audio driver writes it to a file

// Sets an environment variable for as long as it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : mName(name) {
        const char* old = std::getenv(name);
        mHadOld = old != nullptr;
        mOld = mHadOld ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (mHadOld) {
            setenv(mName, mOld.c_str(), 1);
        } else {
            unsetenv(mName);
        }
    }

private:
    const char* mName;
    bool mHadOld = false;
    std::string mOld;
};

// Where in the main theme its loudest sample lies, in seconds.
double loudestMomentOfMainTheme() {
    Mix_Chunk* chunk = Mix_LoadWAV((kDataDir + "ant_main.ogg").c_str());
    if (chunk == nullptr) {
        ADD_FAILURE() << Mix_GetError();
        return 0.0;
    }
    const auto* pcm = reinterpret_cast<const std::int16_t*>(chunk->abuf);
    const size_t samples = chunk->alen / sizeof(std::int16_t);
    const auto loudest = std::max_element(pcm, pcm + samples, [](std::int16_t a, std::int16_t b) {
        return std::abs(static_cast<int>(a)) < std::abs(static_cast<int>(b));
    });
    Mix_FreeChunk(chunk);
    return static_cast<double>(loudest - pcm) / 2 / 44100.0;
}

// The game plays the scene on its own device, loads its own sounds at its own
// volumes, and the test reads back what the device was given.
TEST(MixedOutput, FourExplosionsInOneFrameWithTicksAndMusicStayBelowMinusOneDbfs) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    char outPath[] = "/tmp/zindrel_mix_XXXXXX";
    const int fd = mkstemp(outPath);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", outPath);
        WorkingDir dir(ZINDREL_BUILD_DIR);
        ASSERT_TRUE(dir.ok());
        ZindrelEngine engine;
        engine.init(GlobalScreenWidth, GlobalScreenHeight, nullptr);
        ASSERT_TRUE(engine.mAudioAvailable);
        int frequency = 0;
        Uint16 format = 0;
        int channels = 0;
        ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
        ASSERT_EQ(format, AUDIO_S16LSB);

        MakeOpenArena(engine.mMap);
        engine.resetRoundState();
        engine.mPlayers[0] = Player();
        // Eight bombs laid in one step tick in step with each other, on
        // every mixer channel; four of them will go off.
        for (int x : {5, 9, 13, 17}) {
            engine.mMap.mBombs.emplace_back(x, 5, 0, 1, 60000);
            engine.mMap.mBombs.emplace_back(x, 15, 0, 1, 60000);
        }
        engine.handleKeyDown(SDLK_m);
        for (int i = 0; i < 20; ++i) {
            engine.runOneFrame();
        }
        ASSERT_EQ(engine.mSoundStarts[ZindrelEngine::kSoundBombTick], 8);

        // The four go off in four steps of one frame (as at a higher test-mode
        // speed), while the theme plays its loudest moment.
        Mix_SetMusicPosition(std::max(0.0, loudestMomentOfMainTheme() - 0.02));
        for (size_t i = 0; i < engine.mMap.mBombs.size(); ++i) {
            if (engine.mMap.mBombs[i].mY == 5) {
                engine.mMap.mBombs[i].mTimerMs = 16 * static_cast<int>(i / 2 + 1);
            }
        }
        for (int step = 0; step < 4; ++step) {
            engine.simulateStep(16);
        }
        EXPECT_EQ(engine.mSoundStarts[ZindrelEngine::kSoundExplosion], 4);
        for (int i = 0; i < 100; ++i) {
            engine.runOneFrame();
        }
        engine.close();
    }

    std::ifstream in(outPath, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::remove(outPath);
    ASSERT_GT(bytes.size(), 44100u * 4);  // at least a second of stereo
    int loudest = 0;
    int fullScale = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i]);
        const auto hi = static_cast<unsigned char>(bytes[i + 1]);
        const int sample = static_cast<std::int16_t>(lo | (hi << 8));
        loudest = std::max(loudest, std::abs(sample));
        fullScale += (sample >= 32767 || sample <= -32768) ? 1 : 0;
    }
    const double dbfs = 20 * std::log10(std::max(loudest, 1) / 32768.0);
    std::printf("mixed output: peak %.2f dBFS, %d full-scale samples\n", dbfs, fullScale);
    RecordProperty("peak_dbfs", std::to_string(dbfs));
    EXPECT_EQ(fullScale, 0);
    EXPECT_LE(dbfs, -1.0);
}

}  // namespace
