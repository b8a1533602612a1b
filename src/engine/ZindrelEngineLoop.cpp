// The frame loop: time step, events and keys, one simulation step, drawing
// and pacing.

#include <SDL.h>

#include <ctime>

#include "StartMenu.h"
#include "ZindrelEngine.h"

namespace {

constexpr int kMinFrameMs = 1;
constexpr int kMaxFrameMs = 100;
constexpr std::uint32_t kFrameBudgetMs = 16;

// Keys that start a new game or save or load one.
bool changesTheGame(int keyCode) {
    switch (keyCode) {
        case SDLK_r:
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_F2:
        case SDLK_F9:
        case SDLK_F4:
        case SDLK_F10:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Play in a window: the game's keys, and a step of the frame's time unless
// the menu holds the game.
class ZindrelEngine::NormalPlay : public PlayRole {
public:
    explicit NormalPlay(ZindrelEngine& engine) : mEngine(engine) {}
    void run() override { mEngine.runFrames(); }
    void startGame() override { mEngine.resetGame(mEngine.mRounds.nextSeed()); }
    void keyDown(int keyCode) override { mEngine.handleKeyDown(keyCode); }
    void closeRequested() override {}
    void frame(int dtMs) override {
        if (!mEngine.menuHoldsGame()) {
            // Also in the frame that asked to quit: it still moves and draws once.
            mEngine.simulateStep(dtMs);
        }
    }
    void stepShown(const BoardEvents& /*events*/) override {}

private:
    ZindrelEngine& mEngine;
};

void ZindrelEngine::runFrames() {
    startFrameClock();
    while (!mQuit) {
        runOneFrame();
    }
}

std::unique_ptr<PlayRole> ZindrelEngine::normalPlay(ZindrelEngine& engine) {
    return std::make_unique<NormalPlay>(engine);
}

int ZindrelEngine::clampFrameMs(std::uint32_t nowTicks, std::uint32_t lastTicks) {
    // Unsigned difference first, so a wrapped tick counter still gives the
    // real elapsed time.
    const int dtMs = static_cast<int>(nowTicks - lastTicks);
    if (dtMs < kMinFrameMs) {
        return kMinFrameMs;
    }
    if (dtMs > kMaxFrameMs) {
        return kMaxFrameMs;
    }
    return dtMs;
}

void ZindrelEngine::run() {
    mRole->run();
}

void ZindrelEngine::startFrameClock() {
    mLastFrameTicks = SDL_GetTicks();
}

void ZindrelEngine::runOneFrame() {
    const std::uint32_t now = SDL_GetTicks();
    const int dtMs = clampFrameMs(now, mLastFrameTicks);
    mLastFrameTicks = now;

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN || event.type == SDL_CONTROLLERBUTTONDOWN) {
            mRounds.slowDown();
        }
        if (handleMenuEvent(event)) {
            continue;
        }
        mLocalInput->keyEvent(event);
        if (event.type == SDL_QUIT) {
            mQuit = true;
            mRole->closeRequested();
        } else if (event.type == SDL_RENDER_TARGETS_RESET) {
            mPresentation->forgetBoardLayer();  // its pixels are gone; redraw every cell
            if (mStartMenu != nullptr) {
                mStartMenu->view().forgetTextures();
            }
        } else if (event.type == SDL_WINDOWEVENT) {
            forgetSceneOutput();  // the window's surface may be a new one
        } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11) {
            // The window's business, so in every mode; a held key toggles once.
            if (event.key.repeat == 0) {
                if (mStartMenu != nullptr) {
                    mStartMenu->holdPointer();
                }
                mWindow.toggleFullscreen();
                forgetSceneOutput();
            }
        } else if (event.type == SDL_KEYDOWN) {
            mRole->keyDown(event.key.keysym.sym);
        } else if (Pads::isPadEvent(event.type)) {
            handlePadEvent(event);
        }
    }

    menuFrame();
    mRole->frame(dtMs);

    render();
    loadAssetsLeftForGames();

    const std::uint32_t frameMs = SDL_GetTicks() - now;
    if (frameMs < kFrameBudgetMs) {
        SDL_Delay(kFrameBudgetMs - frameMs);
    }
}

void ZindrelEngine::handleKeyDown(int keyCode) {
    // The server owns the game a client shows, so a client may not change it.
    if (mSession.isClient() && changesTheGame(keyCode)) {
        return;
    }
    switch (keyCode) {
        case SDLK_ESCAPE:
            mQuit = true;
            break;
        case SDLK_r:
            startNewGame();
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (mRounds.enterStartsNewGame()) {
                startNewGame();
            }
            break;
        case SDLK_p:
            togglePause();
            break;
        case SDLK_m:
            mPresentation->toggleMusic();
            break;
        case SDLK_F2:
            saveMap();
            break;
        case SDLK_F9:
            loadMap();
            break;
        case SDLK_F4:
            saveGame();
            break;
        case SDLK_F10:
            loadGame();
            break;
        default:
            break;
    }
}

void ZindrelEngine::simulateStep(int dtMs) {
    if (mRounds.paused()) {
        return;
    }
    if (mSession.isServer()) {
        updateServer(dtMs);
    } else if (mSession.isClient()) {
        updateClient(dtMs);
    } else {
        // Fast forward steps the world several times a frame; each step is
        // animated and heard, so nothing is skipped, only sooner.
        for (int step = 0; step < mRounds.stepsPerFrame(); ++step) {
            updateLocal(dtMs);
            presentStep(dtMs);
        }
        return;
    }
    presentStep(dtMs);
}
