// Asset loading: the pixel work on the sheets (on plain surfaces), and the
// engine loading, counting and releasing the real data files.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "Scene.h"
#include "SceneAssets.h"
#include "TempDir.h"
#include "Text.h"
#include "Tile.h"
#include "ZindrelEngine.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

// Builds a w × h ABGR8888 surface from pixels in row order. Index i goes to row i / w and column i
// % w, and the row address uses the pitch, so padding at the end of a row is respected. The caller
// frees the surface.
SDL_Surface* surfaceOf(const std::vector<Rgba>& pixels, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    for (int i = 0; i < w * h; ++i) {
        const Rgba& p = pixels[static_cast<size_t>(i)];
        auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<size_t>(i / w) * s->pitch;
        reinterpret_cast<std::uint32_t*>(row)[i % w] =
            SDL_MapRGBA(s->format, static_cast<Uint8>(p.r), static_cast<Uint8>(p.g),
                        static_cast<Uint8>(p.b), static_cast<Uint8>(p.a));
    }
    return s;
}

Rgba pixelOf(SDL_Surface* s, int x, int y) {
    auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    Uint8 r, g, b, a;
    // SDL_GetRGBA maps the stored word back through the surface format, so tests compare channel
    // values, not byte order.
    SDL_GetRGBA(reinterpret_cast<std::uint32_t*>(row)[x], s->format, &r, &g, &b, &a);
    return Rgba{r, g, b, a};
}

::testing::AssertionResult same(Rgba got, Rgba want) {
    if (got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << "), want ("
           << want.r << ", " << want.g << ", " << want.b << ", " << want.a << ")";
}

TEST(HueRotation, TurnsColoursAndLeavesGreysAndTransparentPixels) {
    struct Case {
        Rgba in;
        float shift;
        Rgba want;
    };
    // Each case is one pixel on its own surface. Colours are expected to turn by the shift, with
    // alpha kept. White, black and grey must stay as they are, and a fully transparent pixel must
    // keep even its colour bytes.
    const Case cases[] = {
        {{255, 0, 0, 255}, 107.0f, {55, 255, 0, 255}},
        {{255, 0, 0, 255}, 202.0f, {0, 162, 255, 255}},
        {{255, 0, 0, 255}, 37.0f, {255, 157, 0, 255}},
        {{255, 0, 0, 128}, 107.0f, {55, 255, 0, 128}},  // alpha is kept
        {{0, 0, 255, 255}, 240.0f, {0, 255, 0, 255}},   // wraps past 360
        {{255, 255, 255, 255}, 107.0f, {255, 255, 255, 255}},
        {{0, 0, 0, 255}, 202.0f, {0, 0, 0, 255}},
        {{128, 128, 128, 255}, 37.0f, {128, 128, 128, 255}},
        {{10, 200, 30, 0}, 107.0f, {10, 200, 30, 0}},  // transparent: bytes untouched
    };
    for (const Case& c : cases) {
        SDL_Surface* s = surfaceOf({c.in}, 1, 1);
        hueRotateSurface(s, c.shift);
        EXPECT_TRUE(same(pixelOf(s, 0, 0), c.want))
            << "(" << c.in.r << ", " << c.in.g << ", " << c.in.b << ", " << c.in.a << ") by "
            << c.shift;
        SDL_FreeSurface(s);
    }
}

TEST(BoardSheetRecolouring, OnlyOpaqueCardColoursInTheCardColumnsBecomeFloor) {
    const Rgba border{195, 185, 180, 255};  // within 12 of the border colour
    const Rgba card{214, 214, 200, 255};
    const Rgba almostOpaqueCard{214, 214, 200, 254};
    const Rgba floor{32, 20, 14, 255};
    struct Case {
        int x, y;
        Rgba in, want;
    };
    // The sheet is 7 columns of 32 px and 48 px high, so x / 32 picks the column and y < 32 the
    // top row. In the top row, key colours must become floor only in columns 0, 3 and 4. At y = 32
    // and below, column 1 changes too. Alpha 254 and colours far from the key colours stay as they
    // are.
    const Case cases[] = {
        {3 * 32 + 5, 4, border, floor},
        {0 * 32 + 31, 31, card, floor},
        {4 * 32, 0, card, floor},
        {1 * 32 + 5, 4, border, border},
        {2 * 32 + 5, 4, card, card},
        {5 * 32, 10, card, card},
        {6 * 32 + 31, 31, border, border},
        {1 * 32 + 5, 32, border, floor},  // below the top row
        {3 * 32 + 6, 4, almostOpaqueCard, almostOpaqueCard},
        {1 * 32 + 5, 40, almostOpaqueCard, almostOpaqueCard},
        {3 * 32 + 9, 9, {170, 190, 176, 255}, {170, 190, 176, 255}},  // 20 off: not a key colour
    };
    const int w = 7 * 32;
    const int h = 48;
    // All other pixels are transparent black, so only the listed cases carry colour.
    std::vector<Rgba> pixels(static_cast<size_t>(w * h), Rgba{0, 0, 0, 0});
    for (const Case& c : cases) {
        pixels[static_cast<size_t>(c.y * w + c.x)] = c.in;
    }
    SDL_Surface* s = surfaceOf(pixels, w, h);
    recolorBoardSheet(s);
    for (const Case& c : cases) {
        EXPECT_TRUE(same(pixelOf(s, c.x, c.y), c.want)) << "at " << c.x << ", " << c.y;
    }
    SDL_FreeSurface(s);
}

// Points at the running fixture's mLog while a test runs and is null otherwise. captureLog has no
// other way to reach the fixture, because it is registered with null user data.
std::vector<std::string>* sLogLines = nullptr;

void captureLog(void*, int, SDL_LogPriority, const char* message) {
    if (sLogLines != nullptr) {
        sLogLines->push_back(message);
    }
}

// An engine whose scene draws on a small window of the test's and with a
// (dummy) audio device but no round, loading its assets from a chosen data
// directory.
class AssetLoading : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO), 0) << SDL_GetError();
        IMG_Init(IMG_INIT_PNG);
        mWindow = SDL_CreateWindow("zindrel", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
        mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED);
        ASSERT_NE(mRenderer, nullptr) << SDL_GetError();
        // The scene draws on this test window's renderer, not a window the engine opens. Audio is
        // opened so that sound assets are loaded too; the tests check audio() for null where no
        // device opened.
        mEngine.presentation().scene()->attach(mRenderer);
        mEngine.presentation().openAudio();
        sLogLines = &mLog;
        // The previous SDL log output is saved so that TearDown can restore it. Until then every
        // SDL log message goes to mLog.
        SDL_LogGetOutputFunction(&mOldLogFn, &mOldLogData);
        SDL_LogSetOutputFunction(captureLog, nullptr);
    }
    void TearDown() override {
        SDL_LogSetOutputFunction(mOldLogFn, mOldLogData);
        sLogLines = nullptr;
        mEngine.presentation().scene()->attach(nullptr);  // its textures go before the renderer
        if (mRenderer != nullptr) {
            SDL_DestroyRenderer(mRenderer);
        }
        if (mWindow != nullptr) {
            SDL_DestroyWindow(mWindow);
        }
        // The engine is closed last, after the renderer it used is gone and log capture has ended.
        mEngine.close();
    }

    // A working directory whose data/ holds links to every data file but one.
    std::string dataDirWithout(const std::string& missing) {
        mTempDir = std::make_unique<TempDir>("zindrel-assets");
        EXPECT_TRUE(mTempDir->ok());
        const std::string& dir = mTempDir->path();
        // A shell loop links each file of the build's data/ into the new directory's data/, except
        // the one whose name equals missing. Paths are put inside single quotes, so names
        // containing a quote would break the command.
        std::string cmd = "mkdir '" + dir +
                          "/data' && for f in '" ZINDREL_BUILD_DIR
                          "'/data/*; do [ \"$(basename \"$f\")\" = '" +
                          missing + "' ] || ln -s \"$f\" '" + dir + "/data/'; done";
        EXPECT_EQ(system(cmd.c_str()), 0);
        return dir;
    }

    // Counts the loaded ant frames over every player slot. After a full load the test expects 4 ×
    // 36, and 0 after freeing.
    int antFrames() const {
        int count = 0;
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            for (int id = 0; id < Scene::kAntFrames; ++id) {
                count += scene().antFrame(slot, id) != nullptr;
            }
        }
        return count;
    }
    const Scene& scene() const { return *mEngine.presentation().scene(); }

    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    ZindrelEngine mEngine;
    std::vector<std::string> mLog;
    std::unique_ptr<TempDir> mTempDir;  // the last dataDirWithout
    SDL_LogOutputFunction mOldLogFn = nullptr;
    void* mOldLogData = nullptr;
};

TEST_F(AssetLoading, LoadsEverythingAndFreesTwice) {
    WorkingDirectory dir(ZINDREL_BUILD_DIR);
    mEngine.presentation().loadAssets(mEngine.storage(), kPlayerSlots);
    EXPECT_EQ(mEngine.presentation().assetErrors(), 0);
    // Any SDL log message during a complete load counts as a failure; the first one is shown.
    EXPECT_TRUE(mLog.empty()) << mLog.front();
    for (int i = 0; i < 7; ++i) {
        EXPECT_NE(scene().tile(i), nullptr) << "tile " << i;
    }
    EXPECT_EQ(scene().tile(7), nullptr);
    EXPECT_NE(scene().explosionFrame(14), nullptr);
    EXPECT_NE(scene().bombFrame(7), nullptr);
    EXPECT_EQ(antFrames(), 4 * 36);
    ASSERT_NE(scene().hudText(), nullptr);
    EXPECT_EQ(scene().hudText()->mX, 4);
    EXPECT_EQ(scene().hudText()->mFontSize, 16);
    Audio* audio = mEngine.presentation().audio();
    if (audio != nullptr) {
        ASSERT_NE(audio->chunk(Audio::kSoundBombTick), nullptr);
        EXPECT_EQ(Mix_VolumeChunk(audio->chunk(Audio::kSoundBombTick), -1), 24);
        EXPECT_NE(audio->music(Audio::kMusicMain), nullptr);
        EXPECT_NE(audio->music(Audio::kMusicLoop), nullptr);
    }

    // freeAssets is called twice in a row to check that a second call on already freed assets is
    // harmless and leaves everything null.
    mEngine.presentation().freeAssets();
    mEngine.presentation().freeAssets();
    EXPECT_EQ(scene().tileSheet(), nullptr);
    EXPECT_EQ(scene().tile(1), nullptr);
    EXPECT_EQ(scene().antSheet(3), nullptr);
    EXPECT_EQ(antFrames(), 0);
    EXPECT_EQ(scene().hudText(), nullptr);
    if (audio != nullptr) {
        EXPECT_EQ(audio->chunk(Audio::kSoundExplosion), nullptr);
        EXPECT_EQ(audio->music(Audio::kMusicLoop), nullptr);
    }
}

TEST_F(AssetLoading, MissingFilesAreCountedAndTheRestLoads) {
    struct Case {
        const char* file;
        int errors;
    };
    // The ant sheet is loaded once per slot, so its absence costs four errors and four log lines.
    // Each other file costs one.
    const Case cases[] = {
        {"ant_32x32_tiled.png", 4},  // loaded once per slot
        {"acid_32x32_tiles.png", 1},
        {"bomb_tick.wav", 1},
        {"ant_loop.ogg", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Without an audio device, sound files are never loaded, so only the image cases can be
        // checked.
        if (mEngine.presentation().audio() == nullptr &&
            std::string(c.file).find(".png") == std::string::npos) {
            continue;
        }
        WorkingDirectory dir(dataDirWithout(c.file));
        mLog.clear();
        // Errors are counted from before this load, because assetErrors keeps growing across the
        // loop's loads.
        const int before = mEngine.presentation().assetErrors();
        mEngine.presentation().loadAssets(mEngine.storage(), kPlayerSlots);
        EXPECT_EQ(mEngine.presentation().assetErrors() - before, c.errors);
        ASSERT_EQ(mLog.size(), static_cast<size_t>(c.errors));
        // Only the first log line's prefix is checked; the text after it comes from the loader's
        // error.
        EXPECT_EQ(mLog[0].rfind(std::string("Kann data/") + c.file + " nicht laden: ", 0), 0u)
            << mLog[0];
        EXPECT_NE(scene().tile(2), nullptr);
        EXPECT_NE(scene().hudText(), nullptr);
        EXPECT_NE(scene().explosionFrame(0), nullptr);
        // Freed at the end of each case so that the next load starts from an empty scene.
        mEngine.presentation().freeAssets();
    }
}

TEST_F(AssetLoading, MissingBoardSheetStopsLoadingButKeepsTheHeadUpLine) {
    WorkingDirectory dir(dataDirWithout("tiles.png"));
    mEngine.presentation().loadAssets(mEngine.storage(), kPlayerSlots);
    EXPECT_EQ(mEngine.presentation().assetErrors(), 1);
    ASSERT_EQ(mLog.size(), 1u);
    EXPECT_EQ(mLog[0].rfind("Kann data/tiles.png nicht laden: ", 0), 0u) << mLog[0];
    EXPECT_EQ(scene().tile(1), nullptr);
    EXPECT_EQ(scene().explosionFrame(0), nullptr);
    // Loading stops after the board sheet, so ants, flames and explosion sounds stay unloaded. The
    // head-up text is set up regardless.
    EXPECT_EQ(antFrames(), 0);
    if (mEngine.presentation().audio() != nullptr) {
        EXPECT_EQ(mEngine.presentation().audio()->chunk(Audio::kSoundExplosion), nullptr);
    }
    EXPECT_NE(scene().hudText(), nullptr);

    // The scene still draws: a wall without its tile shows the background,
    // other cells the floor; bombs and flames without any tile draw nothing.
    Map& map = mEngine.world().mMap;
    map.mGrid[0][0] = WALL;
    map.mGrid[0][1] = EMPTY;
    map.mBombs.emplace_back(1, 0, 0, 2, 2500);
    map.mExplosions.emplace_back(1, 0, 500);
    // Drawing must cope with missing tiles. The expected colours are the background (20, 20, 24)
    // for the wall and the floor colour (32, 20, 14) under the bomb and flame.
    mEngine.drawScene();
    const Pixels p = Pixels::read(mRenderer, 64, 64);
    EXPECT_TRUE(isRgb(p.at(16, 48), 20, 20, 24)) << "wall cell";
    EXPECT_TRUE(isRgb(p.at(48, 48), 32, 20, 14)) << "floor under a bomb and a flame";
}

}  // namespace
