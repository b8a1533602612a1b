// Sounds and music derived from the board, on a real (dummy-driver) audio
// device with the game's own data files. Starts are counted by the audio
// part's one play function; channels and music are asked of the mixer itself.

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

#include "Audio.h"
#include "BoardWatch.h"
#include "OfflineSound.h"
#include "RenderFixture.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "WorldFixtures.h"
#include "ZindrelEngine.h"

namespace {

constexpr int kStepMs = 16;
const std::string kDataDir = std::string(ZINDREL_BUILD_DIR) + "/data/";

// The audio part on its own, hearing a board watched step by step.
class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        mAudio = Audio::open();
        ASSERT_NE(mAudio, nullptr) << Mix_GetError();
        loadSound(Audio::kSoundExplosion, "explosion.wav");
        loadSound(Audio::kSoundPowerup, "powerup.wav");
        loadSound(Audio::kSoundBombTick, "bomb_tick.wav");
        MakeOpenArena(mMap);
        mWatch.reset(mMap);
    }

    void loadSound(Audio::SoundKind kind, const char* name) {
        EXPECT_TRUE(mAudio->loadSound(kind, (kDataDir + name).c_str()))
            << name << ": " << Mix_GetError();
    }
    void loadMusic(Audio::MusicKind kind, const char* name) {
        EXPECT_TRUE(mAudio->loadMusic(kind, (kDataDir + name).c_str()))
            << name << ": " << Mix_GetError();
    }

    void step() { mAudio->hear(mWatch.step(mMap, mPlayers, kStepMs), kStepMs); }
    int explosions() const { return mAudio->soundStarts(Audio::kSoundExplosion); }
    int ticks() const { return mAudio->soundStarts(Audio::kSoundBombTick); }
    int tickChannel(int x, int y) const { return mAudio->tickChannel(x, y); }
    // The explosion may start at once on a channel a tick loop just left.
    bool ticking(int channel) const {
        return Mix_Playing(channel) == 1 &&
               Mix_GetChunk(channel) == mAudio->chunk(Audio::kSoundBombTick);
    }
    void addBomb(int x, int y) { mMap.mBombs.emplace_back(x, y, 0, 2, Map::kFuseMs); }

    std::unique_ptr<Audio> mAudio;
    Map mMap;
    Player mPlayers[kPlayerSlots];
    BoardWatch mWatch;
};

TEST_F(Sound, ThreeBombsGoneInOneStepAreHeardAtStepsZeroFiveAndEleven) {
    addBomb(3, 3);
    addBomb(5, 3);
    addBomb(7, 3);
    step();
    EXPECT_EQ(ticks(), 3);

    mMap.mBombs.clear();
    std::vector<int> heardAt;
    for (int i = 0; i < 30; ++i) {
        const int before = explosions();
        step();
        if (explosions() != before) {
            heardAt.push_back(i);
        }
    }
    EXPECT_EQ(heardAt, (std::vector<int>{0, 5, 11}));
    EXPECT_EQ(mAudio->owedExplosions(), 0);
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

    mMap.mBombs.erase(mMap.mBombs.begin());
    step();
    EXPECT_EQ(tickChannel(3, 3), -1);
    EXPECT_FALSE(ticking(first));
    EXPECT_EQ(tickChannel(5, 3), second);
    EXPECT_TRUE(ticking(second));

    step();  // a bomb that stays does not start a second loop
    EXPECT_EQ(ticks(), 2);
}

TEST_F(Sound, ResetHaltsTicksAndDropsOwedExplosions) {
    addBomb(3, 3);
    addBomb(5, 3);
    addBomb(7, 3);
    step();
    const int channel = tickChannel(7, 3);
    mMap.mBombs.erase(mMap.mBombs.begin(), mMap.mBombs.begin() + 2);  // two go off, one ticks on
    step();
    ASSERT_EQ(mAudio->owedExplosions(), 1);
    ASSERT_TRUE(ticking(channel));

    mAudio->reset();
    mWatch.reset(mMap);
    EXPECT_EQ(tickChannel(7, 3), -1);
    EXPECT_FALSE(ticking(channel));
    EXPECT_EQ(mAudio->owedExplosions(), 0);
    const int heard = explosions();
    mMap.mBombs.clear();
    for (int i = 0; i < 20; ++i) {
        step();
    }
    EXPECT_EQ(explosions(), heard) << "a bomb of the old round is not heard going off";
}

TEST_F(Sound, TakeOverTicksForTheGivenBombsAndStopsTheOthers) {
    addBomb(9, 9);
    step();
    const int old = tickChannel(9, 9);
    ASSERT_TRUE(ticking(old));

    CellTable<bool> bombs = filledCellTable(false);
    bombs[3][3] = true;
    mAudio->takeOver(bombs);
    EXPECT_EQ(tickChannel(9, 9), -1);
    EXPECT_TRUE(ticking(tickChannel(3, 3)));
    EXPECT_EQ(ticks(), 2);
}

TEST_F(Sound, PowerUpsTakenInOneStepGiveOneSound) {
    mMap.mGrid[3][3] = POWERUP_BOMB;
    mMap.mGrid[3][5] = POWERUP_RANGE;
    step();
    mPlayers[0].reset(0, 3, 3);
    mPlayers[1].reset(1, 5, 3);
    mMap.mGrid[3][3] = EMPTY;
    mMap.mGrid[3][5] = EMPTY;
    step();
    step();
    EXPECT_EQ(mAudio->soundStarts(Audio::kSoundPowerup), 1);
}

TEST_F(Sound, MusicKeySwitchesTheMainThemeOnAndOffForGood) {
    loadMusic(Audio::kMusicMain, "ant_main.ogg");
    loadMusic(Audio::kMusicLoop, "ant_loop.ogg");

    mAudio->toggleMusic();
    EXPECT_TRUE(mAudio->musicOn());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(mAudio->musicStarts(Audio::kMusicMain), 1);

    // Halting calls the finished hook; it must not bring in the loop theme.
    mAudio->toggleMusic();
    EXPECT_FALSE(mAudio->musicOn());
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    SDL_Delay(200);
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    mAudio->toggleMusic();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(mAudio->musicStarts(Audio::kMusicMain), 2);
    EXPECT_EQ(mAudio->musicStarts(Audio::kMusicLoop), 0);
    EXPECT_LT(Mix_GetMusicPosition(mAudio->music(Audio::kMusicMain)), 1.0) << "from its beginning";
}

TEST_F(Sound, OnlyTheLoopThemeLoadedPlaysItAtOnce) {
    loadMusic(Audio::kMusicLoop, "ant_loop.ogg");
    mAudio->toggleMusic();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(mAudio->musicStarts(Audio::kMusicLoop), 1);
    EXPECT_EQ(mAudio->musicStarts(Audio::kMusicMain), 0);
}

TEST_F(Sound, PauseHoldsTheTickLoops) {
    addBomb(3, 3);
    step();
    const int channel = tickChannel(3, 3);
    // The mixer marks a pause with SDL's tick count, so a pause within SDL's
    // first millisecond would not hold; a game never pauses that early.
    while (SDL_GetTicks() == 0) {
        SDL_Delay(1);
    }
    mAudio->setPaused(true);
    EXPECT_EQ(Mix_Paused(channel), 1);
    // A replay sought while paused takes its bombs over without a sound.
    CellTable<bool> bombs = filledCellTable(false);
    bombs[5][5] = true;
    mAudio->takeOver(bombs);
    const int taken = tickChannel(5, 5);
    ASSERT_GE(taken, 0);
    EXPECT_EQ(Mix_Paused(taken), 1);
    mAudio->setPaused(false);
    EXPECT_EQ(Mix_Paused(taken), 0);
    EXPECT_TRUE(ticking(taken));
}

// The export's mixer hears the board through the same cues, at the replay's
// own pace: a bomb's tick loops (softly) from where it is laid to where it
// goes, its explosion plays once at full volume, and voices add up, clipped.
TEST(OfflineSoundMix, BoardEventsBecomeSamplesAtTheirTimes) {
    OfflineSound sound;
    sound.setSound(kSoundBombTick, std::vector<int16_t>(4 * 2, 12800));  // 4 frames, looping
    sound.setSound(kSoundExplosion, std::vector<int16_t>(10 * 2, 31000));
    Map map;
    MakeOpenArena(map);
    Player players[kPlayerSlots];
    BoardWatch watch;
    watch.reset(map);
    const auto stepTo = [&](uint64_t ms) {
        sound.renderTo(ms);
        sound.cues().hear(watch.step(map, players, 10), 10);
    };
    stepTo(0);
    map.mBombs.emplace_back(3, 3, 0, 2, Map::kFuseMs);
    stepTo(10);  // laid: ticks from 10 ms on
    map.mBombs.clear();
    map.mBombs.emplace_back(5, 5, 0, 2, Map::kFuseMs);
    stepTo(20);  // the first went off, a second one laid
    sound.renderTo(30);
    const std::vector<int16_t>& out = sound.samples();
    ASSERT_EQ(out.size(), 30u * 441u / 10u * 2u);
    const auto at = [&out](double ms) { return out[static_cast<size_t>(ms * 44.1) * 2]; };
    EXPECT_EQ(at(5), 0);
    EXPECT_EQ(at(15), 12800 * Audio::kTickVolume / 128);
    EXPECT_EQ(at(20), 32767) << "explosion and tick, clipped";
    EXPECT_EQ(at(21), 12800 * Audio::kTickVolume / 128) << "the explosion is over";
}

TEST_F(Sound, UnloadSilencesAndForgetsEverything) {
    loadMusic(Audio::kMusicMain, "ant_main.ogg");
    addBomb(3, 3);
    step();
    mAudio->toggleMusic();
    mAudio->unload();
    mAudio->unload();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(tickChannel(3, 3), -1);
    EXPECT_EQ(mAudio->chunk(Audio::kSoundBombTick), nullptr);
    EXPECT_EQ(mAudio->music(Audio::kMusicMain), nullptr);
    EXPECT_EQ(mAudio->playSound(Audio::kSoundExplosion), -1);
    EXPECT_EQ(explosions(), 0);
}

// The engine tells its parts of a new round: ticks stop, flames are forgotten.
TEST(EngineSound, NewRoundSilencesTheOldBoard) {
    ZindrelEngine engine;
    engine.presentation().openAudio();
    ASSERT_NE(engine.presentation().audio(), nullptr);
    ASSERT_TRUE(engine.presentation().audio()->loadSound(Audio::kSoundBombTick,
                                                         (kDataDir + "bomb_tick.wav").c_str()));
    MakeOpenArena(engine.world().mMap);
    engine.resetRoundState();
    engine.world().mMap.mBombs.emplace_back(3, 3, 0, 2, Map::kFuseMs);
    engine.world().mMap.mExplosions.emplace_back(4, 4, Map::kBurnMs);
    engine.presentStep(kStepMs);
    engine.presentStep(kStepMs);
    ASSERT_GE(engine.presentation().audio()->tickChannel(3, 3), 0);
    ASSERT_GT(engine.presentation().watch().flameAgeMs(4, 4), 0);

    engine.resetGame(1);
    EXPECT_EQ(engine.presentation().audio()->tickChannel(3, 3), -1);
    EXPECT_EQ(engine.presentation().watch().flameAgeMs(4, 4), 0);
    engine.close();
}

// Without a device the engine has no audio at all, and the board is still
// watched for the scene and the test mode.
TEST(EngineSound, WithoutADeviceTheBoardIsWatchedSilently) {
    ZindrelEngine engine;
    ASSERT_EQ(engine.presentation().audio(), nullptr);
    engine.setTestmode(1.0);
    MakeOpenArena(engine.world().mMap);
    engine.resetRoundState();
    engine.world().mMap.mBombs.emplace_back(3, 3, 0, 2, Map::kFuseMs);
    engine.presentStep(kStepMs);
    engine.world().mMap.mBombs.clear();
    engine.presentStep(kStepMs);
    engine.presentation().toggleMusic();
    EXPECT_EQ(engine.presentation().watch().events().bombsGone.size(), 1u);
    EXPECT_EQ(engine.testMode()->bombsPlaced(), 1);
    EXPECT_EQ(engine.testMode()->bombsExploded(), 1);
}

// ---- The mixed output, as SDL's disk audio driver writes it to a file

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
    const TempDir temp("zindrel_mix");
    ASSERT_TRUE(temp.ok());
    const std::string outPath = temp.file("mix.raw");
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", outPath);
        WorkingDirectory dir(ZINDREL_BUILD_DIR);
        ASSERT_TRUE(dir.ok());
        ZindrelEngine engine;
        engine.init(GlobalScreenWidth, GlobalScreenHeight, nullptr);
        ASSERT_NE(engine.presentation().audio(), nullptr);
        int frequency = 0;
        Uint16 format = 0;
        int channels = 0;
        ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
        ASSERT_EQ(format, AUDIO_S16LSB);

        MakeOpenArena(engine.world().mMap);
        engine.resetRoundState();
        engine.world().mPlayers[0] = Player();
        // Eight bombs laid in one step tick in step with each other, on
        // every mixer channel; four of them will go off.
        for (int x : {5, 9, 13, 17}) {
            engine.world().mMap.mBombs.emplace_back(x, 5, 0, 1, 60000);
            engine.world().mMap.mBombs.emplace_back(x, 15, 0, 1, 60000);
        }
        engine.handleKeyDown(SDLK_m);
        for (int i = 0; i < 20; ++i) {
            engine.runOneFrame();
        }
        ASSERT_EQ(engine.presentation().audio()->soundStarts(Audio::kSoundBombTick), 8);

        // The four go off in four steps of one frame (as at a higher test-mode
        // speed), while the theme plays its loudest moment.
        Mix_SetMusicPosition(std::max(0.0, loudestMomentOfMainTheme() - 0.02));
        for (size_t i = 0; i < engine.world().mMap.mBombs.size(); ++i) {
            if (engine.world().mMap.mBombs[i].mY == 5) {
                engine.world().mMap.mBombs[i].mTimerMs = 16 * static_cast<int>(i / 2 + 1);
            }
        }
        for (int step = 0; step < 4; ++step) {
            engine.simulateStep(16);
        }
        EXPECT_EQ(engine.presentation().audio()->soundStarts(Audio::kSoundExplosion), 4);
        for (int i = 0; i < 100; ++i) {
            engine.runOneFrame();
        }
        engine.close();
    }

    std::ifstream in(outPath, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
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
