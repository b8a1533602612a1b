// Construction, start-up and shut-down of the engine, and the process-wide
// window globals.

#include "ZindrelEngine.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <ctime>

#include "HeadlessLoop.h"
#include "HudBar.h"
#include "NetClient.h"
#include "NetServer.h"
#include "Text.h"
#include "Tile.h"
#include "morvax/mxDebug.h"

int GlobalScreenWidth = 960;
int GlobalScreenHeight = 736;
SDL_Window* GlobalGameWindow = nullptr;
SDL_Renderer* GlobalGameRenderer = nullptr;

namespace {

constexpr int kAudioFrequency = 44100;
constexpr int kAudioChannels = 2;
constexpr int kAudioChunkFrames = 1024;

}  // namespace

ZindrelEngine::ZindrelEngine() = default;

ZindrelEngine::~ZindrelEngine() {
    close();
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
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO);
    // Pads are extra: without them the game plays on keys alone. SDL
    // announces every pad already plugged in as an added device.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        mxLog(MX_LOG_ERROR, "Can't start gamepad support: %s", SDL_GetError());
    }
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();

    mAudioAvailable =
        Mix_OpenAudio(kAudioFrequency, AUDIO_S16LSB, kAudioChannels, kAudioChunkFrames) == 0;
    if (!mAudioAvailable) {
        mxLog(MX_LOG_ERROR, "Can't open audio device, running muted: %s", SDL_GetError());
    }

    mWindow.open(title != nullptr ? title : "zindrel", width, height);
    GlobalGameWindow = mWindow.window();
    GlobalGameRenderer = mWindow.renderer();

    loadAssets();
    startGame();
}

void ZindrelEngine::startGame() {
    mScriptEngine.reset(new ScriptEngine());

    if (mTestmode) {
        testmodeStartRound();
    } else {
        resetGame(static_cast<std::uint32_t>(time(nullptr)));
    }

    startNetwork();
}

void ZindrelEngine::close() {
    stopNetwork();
    mScriptEngine.reset();
    mPads.close();

    freeAssets();

    if (mAudioAvailable) {
        Mix_CloseAudio();
        mAudioAvailable = false;
    }
    mWindow.close();
    GlobalGameRenderer = nullptr;
    GlobalGameWindow = nullptr;
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

void ZindrelEngine::onRoundReset() {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        resetAntAnimState(slot);
    }
    resetKeyPulseAndBombAnimation();
    resetSoundBookkeeping();
}

void ZindrelEngine::onWorldReplaced() {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        resetAntAnimState(slot);
    }
    resetKeyPulseAndBombAnimation();
    takeOverSoundBookkeeping();
}

void ZindrelEngine::onSlotSeated(int slot) {
    resetAntAnimState(slot);
}
