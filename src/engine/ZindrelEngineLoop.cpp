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
    if (mHeadless) {
        runHeadless();
        return;
    }
    startFrameClock();
    while (!mQuit) {
        runOneFrame();
    }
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
        if (mLocalInput != nullptr) {
            mLocalInput->keyEvent(event);
        }
        if (event.type == SDL_QUIT) {
            mQuit = true;
            if (mTestMode) {
                mTestMode->abort();
            }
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
                mWindow.toggleFullscreen();
                forgetSceneOutput();
            }
        } else if (event.type == SDL_KEYDOWN) {
            if (mTestMode) {
                if (event.key.keysym.sym == SDLK_ESCAPE) {
                    mQuit = true;
                    mTestMode->abort();
                }
            } else {
                handleKeyDown(event.key.keysym.sym);
            }
        } else if (Pads::isPadEvent(event.type)) {
            handlePadEvent(event);
        }
    }

    menuFrame();
    if (mTestMode) {
        if (!mQuit) {
            testmodeRunSteps();
        }
    } else if (!menuHoldsGame()) {
        // Also in the frame that asked to quit: it still moves and draws once.
        simulateStep(dtMs);
    }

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
            toggleMusic();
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
