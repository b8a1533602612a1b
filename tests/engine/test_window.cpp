// The game window: the renderer choice, the scene scaled into a resized
// window, full screen and back, and the same pixels on either renderer.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "GameWindow.h"
#include "RenderFixture.h"
#include "Tile.h"
#include "ZindrelEngine.h"

namespace {

constexpr int kCell = 32;
constexpr int kSceneW = 960;
constexpr int kSceneH = 736;

TEST(RendererChoice, ReadsTheThreeNamesOnly) {
    const struct {
        const char* text;
        bool ok;
        RendererChoice choice;
    } cases[] = {
        {"auto", true, RendererChoice::kAuto},     {"software", true, RendererChoice::kSoftware},
        {"opengl", true, RendererChoice::kOpenGl}, {"OpenGL", false, RendererChoice::kAuto},
        {"", false, RendererChoice::kAuto},        {"opengles2", false, RendererChoice::kAuto},
    };
    for (const auto& c : cases) {
        RendererChoice choice = RendererChoice::kAuto;
        EXPECT_EQ(parseRendererChoice(c.text, choice), c.ok) << c.text;
        EXPECT_EQ(choice, c.choice) << c.text;
    }
}

TEST(RendererChoice, TellsSoftwareRasterisersFromGpus) {
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSoftwareRasteriser(c.name), c.software) << c.name;
    }
}

// A started engine in a real window on the renderer of the test's parameter,
// showing an empty board with a wall in one known cell.
class Window : public EngineOnRenderer {
protected:
    void SetUp() override {
        EngineOnRenderer::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(mEngine.window().rendererName(),
                  GetParam() == RendererChoice::kSoftware ? "software" : "opengl");
        for (auto& row : mEngine.world().mMap.mGrid) {
            std::fill(std::begin(row), std::end(row), EMPTY);
        }
        mEngine.world().mMap.mGrid[kWallY][kWallX] = WALL;
        mEngine.world().mMap.mBombs.clear();
        mEngine.world().mMap.mExplosions.clear();
        for (Player& p : mEngine.world().mPlayers) {
            p = Player();
        }
    }
    // Window size as the renderer sees it once SDL has taken in the change.
    static bool waitForOutputSize(int w, int h) {
        for (int i = 0; i < 200; ++i) {
            SDL_PumpEvents();
            int ow = 0;
            int oh = 0;
            SDL_GetRendererOutputSize(GlobalGameRenderer, &ow, &oh);
            if (ow == w && oh == h) {
                return true;
            }
            SDL_Delay(10);
        }
        return false;
    }
    // SDL takes the new size at once, the X server and an OpenGL driver's
    // buffers some frames later: until then the middle of the window reads
    // back black, which the scene never is.
    bool resizeTo(int w, int h) {
        SDL_SetWindowSize(GlobalGameWindow, w, h);
        if (!waitForOutputSize(w, h)) {
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            const Pixels p = frame();
            const SDL_Color c = p.at(p.w / 2, p.h / 2);
            if (c.r != 0 || c.g != 0 || c.b != 0) {
                return true;
            }
            SDL_Delay(20);
        }
        return false;
    }

    // The whole window in output pixels, the bars beside the scene included
    // (reading back is limited to the scene while its logical size is set).
    Pixels frame() {
        mEngine.drawScene();
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(GlobalGameRenderer, &w, &h);
        SDL_RenderSetLogicalSize(GlobalGameRenderer, 0, 0);
        Pixels p = Pixels::read(GlobalGameRenderer, w, h);
        SDL_RenderSetLogicalSize(GlobalGameRenderer, kSceneW, kSceneH);
        SDL_RenderPresent(GlobalGameRenderer);
        return p;
    }

    int tolerance() const {
        return GetParam() == RendererChoice::kSoftware ? kSoftwareTolerance : 0;
    }

    static constexpr int kWallX = 3;
    static constexpr int kWallY = 2;
};

TEST_P(Window, TwiceTheSizeShowsTheBoardTwiceAsLarge) {
    const Pixels small = frame();
    ASSERT_EQ(small.w, kSceneW);
    ASSERT_TRUE(resizeTo(2 * kSceneW, 2 * kSceneH)) << "the window did not grow";
    const Pixels large = frame();
    ASSERT_EQ(large.w, 2 * kSceneW);

    // Every pixel of the wall cell and of the floor beside it becomes a 2 x 2 block.
    const int x0 = kWallX * kCell;
    const int y0 = (kWallY + 1) * kCell;
    int differing = 0;
    for (int y = y0; y < y0 + kCell; ++y) {
        for (int x = x0; x < x0 + 2 * kCell; ++x) {
            const SDL_Color want = small.at(x, y);
            for (int d = 0; d < 4; ++d) {
                const SDL_Color got = large.at(2 * x + d % 2, 2 * y + d / 2);
                differing += got.r != want.r || got.g != want.g || got.b != want.b;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(isRgb(small.at(x0 + 16, y0 + 16), 32, 20, 14)) << "the wall is drawn";
}

TEST_P(Window, AnotherAspectRatioLetterboxes) {
    // 1000 / 736 is the smaller scale: the scene fills the height and is
    // centred between bars of the background colour.
    ASSERT_TRUE(resizeTo(2 * kSceneW, 1000));
    const Pixels p = frame();
    const int sceneW = kSceneW * 1000 / kSceneH;
    const int bar = (2 * kSceneW - sceneW) / 2;
    for (int y : {1, 500, 998}) {
        EXPECT_TRUE(isRgb(p.at(bar - 3, y), 20, 20, 24)) << "left bar, y " << y;
        EXPECT_TRUE(isRgb(p.at(p.w - bar + 2, y), 20, 20, 24)) << "right bar, y " << y;
    }
    EXPECT_TRUE(isRgb(p.at(bar + 3, 1), 30, 30, 36)) << "head-up bar at the left edge";
    EXPECT_TRUE(isRgb(p.at(p.w - bar - 4, 1), 30, 30, 36)) << "head-up bar at the right edge";
    EXPECT_TRUE(isRgb(p.at(p.w / 2, 500), 32, 20, 14)) << "floor in the middle";
}

TEST_P(Window, F11TwiceComesBackToTheSameWindow) {
    int w0 = 0;
    int h0 = 0;
    SDL_GetWindowSize(GlobalGameWindow, &w0, &h0);
    ASSERT_EQ(w0, kSceneW);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);

    auto pressF11 = [this] {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_F11;
        event.key.keysym.scancode = SDL_SCANCODE_F11;
        SDL_PushEvent(&event);
        mEngine.runOneFrame();
    };
    pressF11();
    EXPECT_TRUE(mEngine.window().isFullscreen());
    EXPECT_TRUE(waitForOutputSize(desktop.w, desktop.h)) << "full screen covers the desktop";
    frame();
    pressF11();
    EXPECT_FALSE(mEngine.window().isFullscreen());
    EXPECT_TRUE(waitForOutputSize(w0, h0));
    int w1 = 0;
    int h1 = 0;
    SDL_GetWindowSize(GlobalGameWindow, &w1, &h1);
    EXPECT_EQ(w1, w0);
    EXPECT_EQ(h1, h0);
}

// Sprites are cut from one texture per sheet; each must draw exactly what a
// tile copied out of its sheet on its own draws.
TEST_P(Window, SpritesFromASharedSheetDrawLikeTilesOfTheirOwn) {
    struct Sheet {
        const char* path;
        Tile* sprite;
        int x, y;  // the frame's place in the sheet
    };
    const Sheet sheets[] = {
        {"data/acid_32x32_tiles.png", scene().bombFrame(3), 3 * kCell, 0},
        {"data/explosion_32x32_tiled.png", scene().explosionFrame(9), 9 * kCell, 0},
        {"data/ant_32x32_tiled.png", scene().antFrame(0, 2 * 9 + 4), 4 * kCell, 2 * kCell},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.path);
        ASSERT_NE(sheet.sprite, nullptr);
        SDL_Texture* file = IMG_LoadTexture(GlobalGameRenderer, sheet.path);
        ASSERT_NE(file, nullptr) << IMG_GetError();
        std::unique_ptr<Tile> own(
            GetTileFromTexture(GlobalGameRenderer, file, sheet.x, sheet.y, kCell, kCell));
        SDL_DestroyTexture(file);

        for (SDL_RendererFlip flip : {SDL_FLIP_NONE, SDL_FLIP_HORIZONTAL}) {
            mEngine.drawScene();
            ShowTile(GlobalGameRenderer, sheet.sprite, 10 * kCell, 6 * kCell, flip);
            ShowTile(GlobalGameRenderer, own.get(), 12 * kCell, 6 * kCell, flip);
            const Pixels p = Pixels::read(GlobalGameRenderer, kSceneW, kSceneH);
            SDL_RenderPresent(GlobalGameRenderer);
            int worst = 0;
            for (int y = 6 * kCell; y < 7 * kCell; ++y) {
                const auto* row = reinterpret_cast<const std::uint8_t*>(&p.data[y * p.w]);
                worst = std::max(
                    worst, largestChannelDifference(row + 40 * kCell, row + 48 * kCell, kCell, 4));
            }
            EXPECT_LE(worst, tolerance()) << "flip " << flip;
        }
    }
}

ZINDREL_ON_BOTH_RENDERERS(Window);

// A board of seed 7 with every kind of sprite on it, the head-up line and
// ants in several rows, one mirrored: the pixels of one frame.
Pixels drawBusyScene(RendererChoice renderer) {
    ZindrelEngine engine;
    engine.session().setAiFillEmptySlots(true);
    startOn(engine, renderer);
    engine.resetGame(7);
    Map& map = engine.world().mMap;
    map.mGrid[3][5] = POWERUP_BOMB;
    map.mGrid[3][7] = POWERUP_RANGE;
    map.mBombs.emplace_back(9, 3, 0, 2, 2500);
    map.mBombs.emplace_back(11, 3, 1, 2, 2500);
    // Flames of ages 0, 110, ... 440 ms, the oldest on the right.
    for (int i = 4; i >= 0; --i) {
        map.mExplosions.emplace(map.mExplosions.begin(), 13 + i, 5, 500);
        engine.presentation().watch().step(map, engine.world().mPlayers, 110);
    }
    Scene& scene = *engine.presentation().scene();
    scene.setBombAnimation(5, scene.bombAnimTimerMs());
    AntAnim sideways = scene.ant(1);
    sideways.row = 2;
    sideways.facingLeft = true;
    sideways.frame = 3;
    scene.setAnt(1, sideways);
    AntAnim laying = scene.ant(2);
    laying.actionPlaying = true;
    laying.frame = 6;
    scene.setAnt(2, laying);
    engine.world().mPlayers[3].mAlive = false;
    engine.drawScene();
    Pixels p = Pixels::read(GlobalGameRenderer, kSceneW, kSceneH);
    engine.close();
    return p;
}

// Software blending rounds a little differently from OpenGL at soft edges
// (the ants' outlines, the flames and the letters); walls, bricks, floor and
// bars are the same.
TEST(BothRenderers, DrawTheSameSceneWithinASmallTolerance) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    WorkingDirectory dir(ZINDREL_BUILD_DIR);
    ASSERT_TRUE(dir.ok());
    const Pixels gl = drawBusyScene(RendererChoice::kOpenGl);
    const Pixels sw = drawBusyScene(RendererChoice::kSoftware);
    const int worst = largestChannelDifference(
        reinterpret_cast<const std::uint8_t*>(gl.data.data()),
        reinterpret_cast<const std::uint8_t*>(sw.data.data()), gl.data.size(), 4);
    EXPECT_LE(worst, kSoftwareTolerance);
}

}  // namespace
