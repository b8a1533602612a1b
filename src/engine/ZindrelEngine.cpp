// Construction, start-up and shut-down of the engine, and the process-wide
// window globals.

#include "ZindrelEngine.h"

#include <algorithm>

#include <SDL.h>

#include "GameSearch.h"
#include "HeadlessLoop.h"
#include "NetClient.h"
#include "NetServer.h"
#include "SdlLibraries.h"
#include "StartMenu.h"
#include "morvax/mxDebug.h"

int GlobalScreenWidth = 960;
int GlobalScreenHeight = 736;
SDL_Window* GlobalGameWindow = nullptr;
SDL_Renderer* GlobalGameRenderer = nullptr;

// The scene animates from the start; it gets its renderer when the window opens.
ZindrelEngine::ZindrelEngine()
    : mPresentation(screenPresentation()),
      mLocalInput(std::make_unique<LocalInput>()),
      mRole(normalPlay(*this)) {}

ZindrelEngine::~ZindrelEngine() {
    close();
}

void ZindrelEngine::start(const GameSetup& setup) {
    if (setup.testModeSpeed > 0.0) {
        setTestmode(setup.testModeSpeed);
    } else {
        configure(setup);
        if (setup.headless) {
            setHeadless();
        }
        if (!setup.recordPath.empty()) {
            startRecording(setup.recordPath, setup.gameVersion);
        }
    }
    init(GlobalScreenWidth, GlobalScreenHeight, nullptr);
}

void ZindrelEngine::configure(const GameSetup& setup) {
    mSession.configure(setup.session);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        mAi.setLevel(slot, setup.levels[static_cast<std::size_t>(slot)]);
    }
    mRounds.startMatch(setup.winsToTake);
    mWorld.mSuddenDeath.setStartMs(setup.suddenDeathMs);
}

void ZindrelEngine::init(int width, int height, const char* title) {
    GlobalScreenWidth = width;
    GlobalScreenHeight = height;
    if (mHeadless) {
        // No SDL subsystem at all, so no display is needed.
        startGame();
        return;
    }
    mWindow.chooseRenderer();

    // A library that does not start shows up later as missing window,
    // assets or text; nothing here can do better than go on.
    startSdl(SDL_INIT_VIDEO | SDL_INIT_AUDIO, kSdlPads | kSdlImagesAndFonts);

    mPresentation->openAudio();

    mWindow.open(title != nullptr ? title : "zindrel", width, height);
    GlobalGameWindow = mWindow.window();
    GlobalGameRenderer = mWindow.renderer();
    mPresentation->attach(mWindow.renderer());

    if (mStartMenu != nullptr) {
        loadAssets(1);
        applyMenuSettings(false);
        rememberRendererFound();
        return;  // the menu starts a game when the player asks for one
    }
    loadAssets();
    startGame();
}

void ZindrelEngine::startGame() {
    mRole->startGame();
    startNetwork();
}

void ZindrelEngine::close() {
    stopRecording();
    stopNetwork();
    mLocalInput->close();

    mPresentation->freeAssets();
    if (mStartMenu != nullptr) {
        mStartMenu->view().release();  // before the renderer and the font library go
    }

    mPresentation->closeAudio();
    mPresentation->attach(nullptr);
    mWindow.close();
    GlobalGameRenderer = nullptr;
    GlobalGameWindow = nullptr;
    stopSdl();
}

void ZindrelEngine::presentStep(int dtMs) {
    mRoundShownMs = std::min(mRoundShownMs + dtMs, kMarkOwnAntsMs + 1);
    mRole->stepShown(mPresentation->step(mWorld, dtMs));
}

// A new round or a loaded game starts without a pending bomb key pulse,
// every ant from where it stands and the bombs at their first frame.
void ZindrelEngine::onRoundReset() {
    mRounds.roundReset();
    mRoundShownMs = 0;
    mLocalInput->resetPulses();
    mPresentation->roundReset(mWorld);
}

void ZindrelEngine::onWorldReplaced() {
    mRounds.roundReset();
    mLocalInput->resetPulses();
    mPresentation->worldReplaced(mWorld);
}

void ZindrelEngine::onPauseChanged() {
    mPresentation->setPaused(mRounds.paused());
}

void ZindrelEngine::onSlotSeated(int slot) {
    mPresentation->slotSeated(slot, mWorld);
}
