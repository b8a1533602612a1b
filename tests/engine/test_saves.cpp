// Saved boards and games in the engine: F2, F9, F4 and F10, what a load
// takes over and brings in line, and loaded values that would reach outside
// the board's or the engine's tables. Each test works in a directory of its
// own, as the game works in its own.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GameSave.h"
#include "RenderFixture.h"
#include "WholeFile.h"
#include "WorldFixtures.h"
#include "ZindrelEngine.h"

namespace {

constexpr int kStepMs = 16;
const char* const kGameFile = "zindrel_game.sav";
const char* const kMapFile = "zindrel_map.sav";

std::string fileText(const char* path) {
    std::string text;
    return readWholeFile(path, text) ? text : std::string("<missing>");
}

// The whole game as its saved text: equal texts, equal games (floats by bits,
// as nine digits give every float back).
std::string gameText(const ZindrelEngine& engine) {
    return composeGameSave(engine.world().mMap, engine.world().mPlayers, engine.world().mSlotIsAi);
}

// A game in the middle of a round: live, exploded and off-board bombs,
// flames (one cell listed twice), a digit without a cell code, power-ups,
// players with odd positions, dead and computer-played slots.
void setUpMidGame(ZindrelEngine& engine) {
    Map& map = engine.world().mMap;
    MakeOpenArena(map);
    map.setTile(9, 1, 7);
    map.setTile(11, 1, POWERUP_BOMB);
    map.setTile(13, 1, BRICK);
    map.placeBomb(3, 3, 1, 3);
    map.mBombs.back().mTimerMs = 1000;
    map.placeBomb(5, 5, 0, 2);
    map.mBombs.back().mExploded = true;
    map.mBombs.emplace_back(-4, 100, 2, 2, 900);
    map.mExplosions.emplace_back(7, 1, 200);
    map.mExplosions.emplace_back(7, 1, 450);  // listed last: its age counts
    map.mExplosions.emplace_back(40, 3, 300);
    Player* p = engine.world().mPlayers;
    p[0].reset(0, 1, 1);
    p[0].mX = 100.333336f;
    p[0].mY = 32.0f;
    p[1].reset(1, 28, 1);
    p[1].mY = 70.5f;
    p[1].mMaxBombs = 3;
    p[1].mActiveBombs = 1;
    p[2].reset(2, 1, 20);
    p[2].mAlive = false;
    p[3] = Player();
    engine.world().mSlotIsAi[1] = true;
    engine.world().mSlotIsAi[2] = true;
}

class Saves : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mDir.ok()); }

    WorkingDirectory mDir = WorkingDirectory::scratch();
    ZindrelEngine mEngine;
};

TEST_F(Saves, GameSavedAndLoadedContinuesWhereItStood) {
    setUpMidGame(mEngine);
    const std::string saved = gameText(mEngine);
    ASSERT_TRUE(mEngine.saveGame());
    EXPECT_EQ(fileText(kGameFile), saved);

    mEngine.session().setAiFillEmptySlots(true);
    mEngine.resetGame(99);
    for (int i = 0; i < 50; ++i) {
        mEngine.simulateStep(kStepMs);
    }
    ASSERT_NE(gameText(mEngine), saved);

    ASSERT_TRUE(mEngine.loadGame());
    EXPECT_EQ(gameText(mEngine), saved);
    EXPECT_EQ(mEngine.world().mMap.getTile(9, 1), 7);
    EXPECT_EQ(mEngine.world().mMap.mBombs.size(), 3u);  // off the board, yet kept
    EXPECT_TRUE(mEngine.world().mSlotIsAi[1] && mEngine.world().mSlotIsAi[2]);
    EXPECT_FALSE(mEngine.world().mSlotIsAi[0] || mEngine.world().mSlotIsAi[3]);
    EXPECT_EQ(fileText(kGameFile), saved);  // a load leaves the file alone
}

TEST_F(Saves, LoadBringsAnimationAndSoundBookkeepingInLine) {
    setUpMidGame(mEngine);
    ASSERT_TRUE(mEngine.saveGame());

    // Bookkeeping of some other game, all of which must go.
    mEngine.resetGame(5);
    mEngine.world().mMap.mBombs.emplace_back(10, 10, 0, 2, Map::kFuseMs);
    mEngine.world().mMap.mExplosions.emplace_back(10, 10, Map::kBurnMs);
    mEngine.presentStep(kStepMs);
    mEngine.presentStep(300);
    std::vector<std::uint8_t> keys(SDL_NUM_SCANCODES, 0);
    keys[SDL_SCANCODE_SPACE] = 1;
    NetInputMsg in;
    mEngine.localInput()->fromKeys(in, keys.data(), kStepMs);  // the bomb key held
    ASSERT_FALSE(mEngine.localInput()->keyPulseIdle());
    Scene& scene = *mEngine.presentation().scene();
    scene.setBombAnimation(5, 90);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        mEngine.world().mPrevBombFlag[slot] = true;
        AntAnim ant;
        ant.row = 2;
        ant.actionPlaying = true;
        ant.lastX = -500.0f;
        scene.setAnt(slot, ant);
    }

    ASSERT_TRUE(mEngine.loadGame());
    EXPECT_TRUE(mEngine.localInput()->keyPulseIdle());
    EXPECT_EQ(scene.bombAnimTimerMs(), 0);
    EXPECT_EQ(scene.bombAnimFrame(), 0);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        EXPECT_FALSE(mEngine.world().mPrevBombFlag[slot]);
        EXPECT_EQ(scene.ant(slot).row, 0);
        EXPECT_FALSE(scene.ant(slot).actionPlaying);
        EXPECT_EQ(scene.ant(slot).lastX, mEngine.world().mPlayers[slot].mX);
    }
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            // only the live bomb on the board: not the exploded one, not the one off it
            const BoardWatch& watch = mEngine.presentation().watch();
            EXPECT_EQ(watch.bombCells()[y][x], x == 3 && y == 3);
            EXPECT_EQ(watch.flameCells()[y][x], x == 7 && y == 1);
            EXPECT_EQ(watch.flameAgeMs(x, y), (x == 7 && y == 1) ? 50 : 0);
            EXPECT_EQ(watch.previousGrid()[y][x], mEngine.world().mMap.mGrid[y][x]);
        }
    }

    // The first step goes on from there: the flame ages, nothing is new.
    mEngine.simulateStep(kStepMs);
    EXPECT_EQ(mEngine.presentation().watch().flameAgeMs(7, 1), 50 + kStepMs);
    EXPECT_TRUE(mEngine.presentation().watch().events().bombsLaid.empty());
    EXPECT_TRUE(mEngine.presentation().watch().events().bombsGone.empty());
}

// Nothing is touched unless the whole file reads, the bookkeeping neither,
// even when only the very last value is missing.
TEST_F(Saves, AFailedLoadLeavesTheGameAsItWas) {
    ZindrelEngine other;
    setUpMidGame(other);
    other.world().mMap.setTile(1, 3, BRICK);
    other.world().mPlayers[0].mX = 200.0f;
    const std::string otherText = gameText(other);

    setUpMidGame(mEngine);
    mEngine.simulateStep(kStepMs);
    AntAnim sideways = mEngine.presentation().scene()->ant(0);
    sideways.row = 2;
    mEngine.presentation().scene()->setAnt(0, sideways);
    const std::string before = gameText(mEngine);
    const BoardWatch watch = mEngine.presentation().watch();

    const std::string files[] = {
        "",  // no file at all
        otherText.substr(0, otherText.size() - 2),
        otherText.substr(0, otherText.find("PLAYERS")) + "PLAYERS 3" +
            otherText.substr(otherText.find("PLAYERS") + 9),
        "ZINDRELGAME1 30 22 4\r\n" + otherText.substr(21),
    };
    for (const std::string& text : files) {
        SCOPED_TRACE(text.substr(0, 24));
        std::remove(kGameFile);
        if (!text.empty()) {
            ASSERT_TRUE(writeFileReplacing(kGameFile, text));
        }
        EXPECT_FALSE(mEngine.loadGame());
        EXPECT_EQ(gameText(mEngine), before);
        EXPECT_EQ(mEngine.presentation().scene()->ant(0).row, 2);
        EXPECT_TRUE(mEngine.presentation().watch() == watch);
    }
}

TEST_F(Saves, BoardSaveAndLoadStartsAFreshRoundOnTheSameBoard) {
    setUpMidGame(mEngine);
    mEngine.world().mMap.generate(42);
    mEngine.world().mMap.setTile(3, 1, 9);
    mEngine.world().mMap.placeBomb(1, 1, 0, 2);
    const std::string board = mEngine.world().mMap.serialize();
    ASSERT_TRUE(mEngine.saveMap());
    EXPECT_EQ(fileText(kMapFile), board);

    mEngine.resetGame(7);
    mEngine.world().mPlayers[0].mX = 300.0f;
    mEngine.world().mMap.mExplosions.emplace_back(2, 1, 100);
    ASSERT_TRUE(mEngine.loadMap());
    EXPECT_EQ(mEngine.world().mMap.serialize(), board);
    EXPECT_TRUE(mEngine.world().mMap.mBombs.empty());
    EXPECT_TRUE(mEngine.world().mMap.mExplosions.empty());
    EXPECT_EQ(mEngine.world().mPlayers[0].mX, 32.0f);
    EXPECT_EQ(mEngine.world().mPlayers[0].mY, 32.0f);
    EXPECT_TRUE(mEngine.world().mPlayers[0].isPlaying());
    for (int slot = 1; slot < kPlayerSlots; ++slot) {
        EXPECT_FALSE(mEngine.world().mPlayers[slot].mActive);
        EXPECT_FALSE(mEngine.world().mSlotIsAi[slot]);
    }

    // A rejected board text changes nothing.
    ASSERT_TRUE(writeFileReplacing(kMapFile, "ZINDRELMAP1 31 22\n" + std::string(660, '0')));
    mEngine.world().mPlayers[0].mX = 300.0f;
    EXPECT_FALSE(mEngine.loadMap());
    EXPECT_EQ(mEngine.world().mPlayers[0].mX, 300.0f);
    EXPECT_EQ(mEngine.world().mMap.serialize(), board);
}

TEST_F(Saves, TheFourKeysSaveAndLoadExceptOnAClient) {
    for (NetMode mode : {NET_MODE_LOCAL, NET_MODE_SERVER, NET_MODE_CLIENT}) {
        SCOPED_TRACE(mode);
        std::remove(kGameFile);
        std::remove(kMapFile);
        ZindrelEngine engine;
        engine.session().setMode(mode);
        setUpMidGame(engine);
        const std::string game = gameText(engine);
        const std::string board = engine.world().mMap.serialize();
        engine.handleKeyDown(SDLK_F4);
        engine.handleKeyDown(SDLK_F2);
        const bool refused = mode == NET_MODE_CLIENT;
        EXPECT_EQ(fileText(kGameFile), refused ? "<missing>" : game);
        EXPECT_EQ(fileText(kMapFile), refused ? "<missing>" : board);

        // Files from an earlier run: F10 loads the game, F9 the board.
        ZindrelEngine source;
        setUpMidGame(source);
        ASSERT_TRUE(source.saveGame());
        ASSERT_TRUE(source.saveMap());
        engine.resetGame(3);
        const std::string fresh = gameText(engine);
        engine.handleKeyDown(SDLK_F10);
        EXPECT_EQ(gameText(engine), refused ? fresh : game);
        engine.resetGame(3);
        const std::string freshBoard = engine.world().mMap.serialize();
        engine.handleKeyDown(SDLK_F9);
        EXPECT_EQ(engine.world().mMap.serialize(), refused ? freshBoard : board);
    }
}

TEST_F(Saves, AGameThatCannotBeWrittenReportsFailure) {
    setUpMidGame(mEngine);
    ASSERT_TRUE(mEngine.saveGame());
    const std::string old = fileText(kGameFile);
    // The working directory is gone: nothing can be created there.
    const std::string gone = mDir.path() + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    {
        WorkingDirectory inside(gone);
        ASSERT_TRUE(inside.ok());
        ASSERT_EQ(rmdir(gone.c_str()), 0);
        mEngine.world().mPlayers[0].mX = 64.0f;
        EXPECT_FALSE(mEngine.saveGame());
        EXPECT_FALSE(mEngine.saveMap());
    }
    EXPECT_EQ(fileText(kGameFile), old);
}

}  // namespace

namespace {

// A started engine (window, assets, dummy audio), saving in a directory of
// its own.
class SavesInAStartedGame : public Saves {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        }
        {
            WorkingDirectory build(ZINDREL_BUILD_DIR);
            ASSERT_TRUE(build.ok());
            mEngine.init(GlobalScreenWidth, GlobalScreenHeight, nullptr);
        }
        ASSERT_EQ(mEngine.presentation().assetErrors(), 0);
        Saves::SetUp();
        // The head-up font is read at every drawing, from the game's directory.
        ASSERT_EQ(symlink(ZINDREL_BUILD_DIR "/data", "data"), 0);
    }
    void TearDown() override {
        mEngine.close();  // the link to data/ goes with the scratch directory
    }

    Audio& audio() { return *mEngine.presentation().audio(); }
    bool ticking(int x, int y) {
        const int channel = audio().tickChannel(x, y);
        return channel >= 0 && Mix_Playing(channel) == 1 &&
               Mix_GetChunk(channel) == audio().chunk(Audio::kSoundBombTick);
    }
    int starts(Audio::SoundKind kind) { return audio().soundStarts(kind); }
    int tickLoopsPlaying() {
        int count = 0;
        for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel) {
            count += Mix_Playing(channel) == 1 &&
                     Mix_GetChunk(channel) == audio().chunk(Audio::kSoundBombTick);
        }
        return count;
    }
};

TEST_F(SavesInAStartedGame, LoadedLiveBombsTickFromTheFirstFrameAndNothingElseSounds) {
    ASSERT_NE(mEngine.presentation().audio(), nullptr);
    ASSERT_NE(audio().chunk(Audio::kSoundBombTick), nullptr);
    setUpMidGame(mEngine);
    ASSERT_TRUE(mEngine.saveGame());

    // Another game with a ticking bomb of its own.
    mEngine.resetGame(11);
    mEngine.world().mMap.mBombs.emplace_back(9, 9, 0, 2, Map::kFuseMs);
    mEngine.presentStep(kStepMs);
    ASSERT_TRUE(ticking(9, 9));
    const int otherChannel = audio().tickChannel(9, 9);
    const int ticksBefore = starts(Audio::kSoundBombTick);

    ASSERT_TRUE(mEngine.loadGame());
    EXPECT_EQ(audio().tickChannel(9, 9), -1);
    EXPECT_EQ(tickLoopsPlaying(), 1) << "the other game's loop stopped, channel " << otherChannel;
    EXPECT_TRUE(ticking(3, 3));
    EXPECT_EQ(audio().tickChannel(5, 5), -1);                   // exploded: no tick
    EXPECT_EQ(starts(Audio::kSoundBombTick), ticksBefore + 1);  // not the off-board one

    const int explosions = starts(Audio::kSoundExplosion);
    const int powerups = starts(Audio::kSoundPowerup);
    mEngine.simulateStep(kStepMs);
    mEngine.render();
    EXPECT_TRUE(ticking(3, 3));
    EXPECT_EQ(starts(Audio::kSoundBombTick), ticksBefore + 1);
    EXPECT_EQ(starts(Audio::kSoundExplosion), explosions);
    EXPECT_EQ(starts(Audio::kSoundPowerup), powerups);
}

// Every value a file may hold, at the far ends of its type: the game plays
// and draws on without reaching outside any table (the sanitizers watch).
TEST_F(SavesInAStartedGame, LoadedValuesAtTheFarEndsPlayAndDrawSafely) {
    const float kNan = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    const int kFar[] = {INT_MIN, -3, -1, 0, 29, 30, 31, INT_MAX};
    Map map;
    map.generate(3);
    for (int x = 1; x < 10; ++x) {
        map.setTile(x, 1, 5 + x % 5);
    }
    for (int i = 0; i < 8; ++i) {
        map.mBombs.emplace_back(kFar[i], kFar[7 - i], i * 40 - 100, i % 2 ? INT_MAX : INT_MIN,
                                kFar[i]);
        map.mExplosions.emplace_back(kFar[7 - i], kFar[i], kFar[i]);
    }
    map.mBombs.emplace_back(3, 1, INT_MAX, INT_MAX, 16);  // goes off in the first step
    map.mBombs.emplace_back(5, 1, INT_MIN, 40, 1);
    map.mExplosions.emplace_back(1, 1, INT_MAX);  // burns on
    map.mExplosions.emplace_back(1, 1, INT_MIN);  // same cell, listed last: age past any int
    map.mExplosions.emplace_back(2, 1, INT_MAX);
    Player players[kPlayerSlots];
    const float xs[] = {kNan, kInf, -3.0e38f, 28 * 32.0f + 31.9f};
    const float ys[] = {-kInf, 1.0e30f, 2147483520.0f, -33.0f};
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        Player& p = players[slot];
        p.mId = slot == 0 ? INT_MIN : 100 + slot;
        p.mX = xs[slot];
        p.mY = ys[slot];
        p.mActive = true;
        p.mAlive = true;
        p.mLives = INT_MIN;
        p.mBombRange = slot % 2 ? INT_MAX : INT_MIN;
        p.mMaxBombs = INT_MAX;
        p.mActiveBombs = slot % 2 ? INT_MIN : INT_MAX;
    }
    const bool ai[kPlayerSlots] = {true, true, false, true};
    ASSERT_TRUE(writeFileReplacing(kGameFile, composeGameSave(map, players, ai)));

    mEngine.session().setAiFillEmptySlots(true);
    ASSERT_TRUE(mEngine.loadGame());
    for (int i = 0; i < 120; ++i) {
        mEngine.simulateStep(i % 7 == 0 ? 100 : kStepMs);
        mEngine.render();
    }
    // and it still saves a text that loads
    ASSERT_TRUE(mEngine.saveGame());
    EXPECT_TRUE(mEngine.loadGame());
}

}  // namespace
