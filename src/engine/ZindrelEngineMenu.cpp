// The start menu in the frame: which events it takes, what its choices
// start, and the settings it changes.

#include <SDL.h>
#include <SDL_mixer.h>

#include <ctime>

#include "Audio.h"
#include "NetClient.h"
#include "StartMenu.h"
#include "Text.h"
#include "ZindrelEngine.h"
#include "morvax/mxDebug.h"

namespace {

const char kFontPath[] = "data/zindrel.ttf";

int mixerVolume(int volume) {
    return volume * MIX_MAX_VOLUME / kMaxVolume;
}

// Events that are the window's or the pads' business, in the menu as in a game.
bool belongsToTheFrame(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
        case SDL_WINDOWEVENT:
        case SDL_RENDER_TARGETS_RESET:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            return true;
        case SDL_KEYDOWN:
            return event.key.keysym.sym == SDLK_F11;
        default:
            return false;
    }
}

std::string joinFailureText(const NetClient& client, Language language) {
    TextId id = TextId::kUnreachable;
    switch (client.lastFailure()) {
        case NetClient::Failure::kUnknownHost:
            id = TextId::kUnknownHost;
            break;
        case NetClient::Failure::kWrongAnswer:
            id = TextId::kWrongAnswer;
            break;
        case NetClient::Failure::kServerFull:
            id = TextId::kServerFull;
            break;
        default:
            break;
    }
    std::string text = menuText(id, language);
    if (!client.lastErrorText().empty()) {
        text += " (" + client.lastErrorText() + ")";
    }
    return text;
}

}  // namespace

void ZindrelEngine::useStartMenu(const std::string& settingsPath) {
    mStartMenu = std::make_unique<StartMenu>(settingsPath, kFontPath, std::vector<ScriptChoice>{},
                                             GlobalScreenWidth, GlobalScreenHeight);
}

bool ZindrelEngine::handleMenuEvent(const SDL_Event& event) {
    if (mStartMenu == nullptr || belongsToTheFrame(event)) {
        return false;
    }
    if (!mStartMenu->shown()) {
        // Escape in a game opens the pause menu; local play stands still under it.
        if (event.type != SDL_KEYDOWN || event.key.keysym.sym != SDLK_ESCAPE) {
            return false;
        }
        if (!mPaused) {
            togglePause();
        }
        mStartMenu->showPause();
        return true;
    }
    switch (mStartMenu->handleEvent(event)) {
        case MenuEvent::kQuit:
            mQuit = true;
            break;
        case MenuEvent::kStart:
            startFromMenu(mStartMenu->menu().start());
            break;
        case MenuEvent::kConnect:
            mStartMenu->connectSoon();
            break;
        case MenuEvent::kResume:
            mStartMenu->hide();
            if (mPaused) {
                togglePause();
            }
            break;
        case MenuEvent::kLeaveGame:
            leaveGameForMenu();
            break;
        case MenuEvent::kNone:
            break;
    }
    if (mStartMenu->saveChangedSettings()) {
        applyMenuSettings(true);
    }
    return true;
}

void ZindrelEngine::startFromMenu(const GameStart& start) {
    mNetMode = start.mode;
    mNetPort = start.port;
    mConnectHost = start.host;
    if (start.mode == NET_MODE_LOCAL) {
        // The computer plays the other slots when the player asked for any.
        mAiFillEmptySlots = false;
        for (int slot = 1; slot < kPlayerSlots; ++slot) {
            mAiFillEmptySlots =
                mAiFillEmptySlots || start.slots[slot].control == SlotControl::kComputer;
        }
    } else {
        mAiFillEmptySlots = start.aiFillEmptySlots;
    }
    mMatch.start(start.winsToTake);
    world().mSuddenDeath.setStartMs(start.suddenDeathMs);
    mPaused = false;
    startGame();
    mStartMenu->hide();
}

void ZindrelEngine::joinFromMenu() {
    const GameStart& start = mStartMenu->menu().start();
    auto client = std::make_unique<NetClient>();
    if (!client->connectTo(start.host, start.port)) {
        mxLog(MX_LOG_ERROR, "Can't connect to %s:%d", start.host.c_str(),
              static_cast<int>(start.port));
        mStartMenu->menu().joinFailed(joinFailureText(*client, mStartMenu->settings().language));
        return;
    }
    mxLog(MX_LOG_INFO, "Connected to %s:%d", start.host.c_str(), static_cast<int>(start.port));
    mStartMenu->menu().joinSucceeded();
    if (mStartMenu->saveChangedSettings()) {
        applyMenuSettings(false);
    }
    mNetMode = NET_MODE_CLIENT;
    mConnectHost = start.host;
    mNetPort = start.port;
    mAiFillEmptySlots = false;
    mMatch.start(0);
    world().mSuddenDeath.setStartMs(0);
    mPaused = false;
    mScriptEngine.reset(new ScriptEngine());
    resetGame(static_cast<std::uint32_t>(time(nullptr)));
    mNetClient = std::move(client);
    mMsSinceLastSnapshot = 0;
    mConnectionLost = false;
    mStartMenu->hide();
}

void ZindrelEngine::leaveGameForMenu() {
    // Clients of a hosted game see the connection close.
    stopNetwork();
    mNetMode = NET_MODE_LOCAL;
    if (mPaused) {
        togglePause();
    }
    mStartMenu->showMenu();
}

void ZindrelEngine::applyMenuSettings(bool sound) {
    const Settings& settings = mStartMenu->settings();
    if (mWindow.window() != nullptr && settings.fullscreen != mWindow.isFullscreen()) {
        mWindow.toggleFullscreen();
        forgetSceneOutput();
    }
    if (mAudio == nullptr) {
        return;
    }
    Mix_VolumeMusic(mixerVolume(settings.musicVolume));
    const int effects = mixerVolume(settings.effectsVolume);
    if (Mix_MasterVolume(-1) != effects) {
        Mix_MasterVolume(effects);
        if (sound) {
            mAudio->playSound(Audio::kSoundPowerup);  // the new loudness, heard at once
        }
    }
}

void ZindrelEngine::menuFrame() {
    if (mStartMenu != nullptr && mStartMenu->connectDue()) {
        joinFromMenu();
    }
}

bool ZindrelEngine::menuHoldsGame() const {
    return mStartMenu != nullptr && mStartMenu->mode() == StartMenu::Mode::kMenu;
}

void ZindrelEngine::drawMenu() {
    if (mStartMenu == nullptr || !mStartMenu->shown()) {
        return;
    }
    // What the menu covers has to be drawn afresh once it goes.
    forgetSceneOutput();
    MenuView::Look look;
    if (mScene != nullptr) {
        look.tileSheet = mScene->tileSheet();
        look.antSheet = mScene->antSheet(0);
    }
    mStartMenu->draw(mWindow.renderer(), look, SDL_GetTicks());
}
