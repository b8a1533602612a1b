#pragma once
// Window-backed renderer for drawing tests (a real window under Xvfb, SDL's
// offscreen driver without a display), with the build directory as working
// directory so that data/ is found as the game finds it.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameWindow.h"
#include "WorkingDirectory.h"
#include "ZindrelEngine.h"
#include "global.h"

// Reads back the current render target as 8-bit RGBA.
struct Pixels {
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> data;  // SDL_PIXELFORMAT_ABGR8888: bytes R, G, B, A

    static Pixels read(SDL_Renderer* renderer, int w, int h) {
        Pixels p;
        p.w = w;
        p.h = h;
        p.data.assign(static_cast<size_t>(w) * h, 0);
        SDL_Rect all{0, 0, w, h};
        if (SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ABGR8888, p.data.data(), w * 4) !=
            0) {
            ADD_FAILURE() << "SDL_RenderReadPixels: " << SDL_GetError();
        }
        return p;
    }
    SDL_Color at(int x, int y) const {
        const std::uint32_t v = data[static_cast<size_t>(y) * w + x];
        return SDL_Color{static_cast<Uint8>(v & 0xFF), static_cast<Uint8>((v >> 8) & 0xFF),
                         static_cast<Uint8>((v >> 16) & 0xFF), static_cast<Uint8>(v >> 24)};
    }
};

inline ::testing::AssertionResult isRgb(SDL_Color c, int r, int g, int b) {
    if (c.r == r && c.g == g && c.b == b) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << "), want (" << r
           << ", " << g << ", " << b << ")";
}

// SDL's software renderer blends soft edges (and mirrors sprites) with a
// rounding of its own: its pixels stay within this much per channel of the
// OpenGL renderer's, whose pixels are exact.
constexpr int kSoftwareTolerance = 4;

// Largest difference of red, green or blue over two equally long runs of
// 8-bit RGB (or RGBA words, with bytesPerPixel 4).
inline int largestChannelDifference(const std::uint8_t* a, const std::uint8_t* b, size_t pixels,
                                    int bytesPerPixel) {
    int worst = 0;
    for (size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) {
            const size_t at = i * bytesPerPixel + c;
            worst = std::max(worst, std::abs(int(a[at]) - int(b[at])));
        }
    }
    return worst;
}

// Tests that run on both renderers name their instances after them.
inline std::string rendererName(const ::testing::TestParamInfo<RendererChoice>& info) {
    return info.param == RendererChoice::kSoftware ? "Software" : "OpenGl";
}
// Starts the engine in a real window (960 x 736) on the given renderer.
inline void startOn(ZindrelEngine& engine, RendererChoice renderer) {
    GameWindow::Options options;
    options.renderer = renderer;
    engine.window().configure(options);
    engine.init(GlobalScreenWidth, GlobalScreenHeight, nullptr);
}

// The board watch sees the flames now on the engine's board as having
// burned ageMs, as after steps of the game.
inline void burnFlamesFor(ZindrelEngine& engine, int ageMs) {
    engine.presentation().watch().step(engine.world().mMap, engine.world().mPlayers, 0);
    engine.presentation().watch().step(engine.world().mMap, engine.world().mPlayers, ageMs);
}

// An engine with the build directory as working directory, so that it finds
// data/ as the game does; skipped without a display. The engine is not
// started yet.
class EngineInBuildDir : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        }
        mDir = std::make_unique<WorkingDirectory>(ZINDREL_BUILD_DIR);
        ASSERT_TRUE(mDir->ok());
    }
    void TearDown() override { mEngine.close(); }
    Scene& scene() { return *mEngine.presentation().scene(); }

    std::unique_ptr<WorkingDirectory> mDir;
    ZindrelEngine mEngine;
};

// A started engine on the renderer of the test's parameter.
class EngineOnRenderer : public EngineInBuildDir,
                         public ::testing::WithParamInterface<RendererChoice> {
protected:
    void SetUp() override {
        EngineInBuildDir::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        startOn(mEngine, GetParam());
        ASSERT_NE(GlobalGameRenderer, nullptr) << SDL_GetError();
        ASSERT_EQ(mEngine.presentation().assetErrors(), 0);
    }
};

#define ZINDREL_ON_BOTH_RENDERERS(suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(                                                                    \
        Renderers, suite, ::testing::Values(RendererChoice::kOpenGl, RendererChoice::kSoftware), \
        rendererName)

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        mWindow = SDL_CreateWindow("zindrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 128,
                                   64, SDL_WINDOW_SHOWN);
        ASSERT_NE(mWindow, nullptr) << SDL_GetError();
        mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED);
        ASSERT_NE(mRenderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (mRenderer != nullptr) {
            SDL_DestroyRenderer(mRenderer);
        }
        if (mWindow != nullptr) {
            SDL_DestroyWindow(mWindow);
        }
        SDL_Quit();
    }

    void clearTo(int r, int g, int b) {
        SDL_SetRenderDrawColor(mRenderer, r, g, b, 255);
        SDL_RenderClear(mRenderer);
    }

    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
};
