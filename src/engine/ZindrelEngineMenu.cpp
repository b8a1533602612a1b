// The start menu in the frame: which events it takes, what its choices
// start, and the settings it changes.

#include <SDL.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "Audio.h"
#include "GameSearch.h"
#include "LanAddresses.h"
#include "NetClient.h"
#include "NetServer.h"
#include "ReplayRecorder.h"
#include "ReplayViewer.h"
#include "StartMenu.h"
#include "Text.h"
#include "ZindrelEngine.h"
#include "morvax/mxDebug.h"

namespace {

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
        case NetClient::Failure::kOtherRules:
            id = TextId::kOtherRules;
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

// The .lua files of a directory by name, at most a screenful.
void addScripts(const std::filesystem::path& dir, std::vector<ScriptChoice>& scripts) {
    constexpr std::size_t kMaxScriptsPerDir = 8;
    std::vector<ScriptChoice> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == ".lua" && it->is_regular_file(error)) {
            found.push_back({it->path().filename().string(), it->path().string()});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const ScriptChoice& a, const ScriptChoice& b) { return a.name < b.name; });
    found.resize(std::min(found.size(), kMaxScriptsPerDir));
    scripts.insert(scripts.end(), found.begin(), found.end());
}

// The shipped player first, so that the computers play as without the
// menu; then the other shipped scripts and the player's own.
std::vector<ScriptChoice> scriptsOffered(const Storage& storage) {
    std::vector<ScriptChoice> scripts;
    addScripts(storage.dataDir(), scripts);
    const auto shipped = std::find_if(scripts.begin(), scripts.end(),
                                      [](const ScriptChoice& s) { return s.name == "ai.lua"; });
    if (shipped != scripts.end()) {
        std::rotate(scripts.begin(), shipped, shipped + 1);
    }
    if (!storage.playerScriptDir().empty()) {
        addScripts(storage.playerScriptDir(), scripts);
    }
    return scripts;
}

// " - Port 6779: 192.168.1.20, 10.0.0.5": where friends connect to.
std::string hostNoteFor(std::uint16_t port, const std::vector<std::string>& addresses) {
    std::string note = " - Port " + std::to_string(port);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        note += (i == 0 ? ": " : ", ") + addresses[i];
    }
    return note;
}

// The game about to start records into the player's replays/, which keeps
// the newest kKeptReplays.
void recordFromMenu(ZindrelEngine& engine) {
    constexpr std::size_t kKeptReplays = 50;
    const std::string dir = engine.storage().writablePlayerFile("replays");
    std::error_code error;
    if (dir.empty() || (std::filesystem::create_directories(dir, error), error)) {
        mxLog(MX_LOG_ERROR, "No replay directory%s%s: the game is not recorded",
              dir.empty() ? "" : " ", dir.c_str());
        return;
    }
    const std::string path = replayFileName(dir, std::time(nullptr));
    if (engine.startRecording(path, engine.startMenu()->gameVersion())) {
        keepNewestReplays(dir, kKeptReplays);
    }
}

// The replays screen's choice in the menu's window, back to the menu after
// it; true when the window was closed meanwhile.
bool watchReplayFromMenu(ZindrelEngine& engine) {
    Menu& menu = engine.startMenu()->menu();
    const ReplayInWindow watched =
        playReplayInWindow(menu.replayToPlay(), engine.window(), engine.presentation(),
                           engine.startMenu()->settings().language);
    menu.backFromReplay(watched == ReplayInWindow::kRefused);
    // The replay's board is no game's.
    engine.presentation().roundReset(engine.world());
    engine.presentation().forgetOutput();
    engine.startFrameClock();
    return watched == ReplayInWindow::kWindowClosed;
}

// The game the play, host or join screen chose. In local play the slots are
// the play screen's; a hosted or joined game's computers play as without
// the menu.
GameSetup setupFromMenu(const GameStart& start, const std::string& gameVersion) {
    GameSetup setup;
    setup.session.mode = start.mode;
    setup.session.port = start.port;
    setup.session.host = start.host;
    setup.session.aiFillEmptySlots = start.aiFillEmptySlots;
    setup.session.watch = start.watch;
    setup.winsToTake = start.winsToTake;
    setup.suddenDeathMs = start.suddenDeathMs;
    setup.gameVersion = gameVersion;
    if (start.mode != NET_MODE_LOCAL) {
        return setup;
    }
    for (std::size_t slot = 0; slot < kPlayerSlots; ++slot) {
        setup.session.aiSkipsSlot[slot] = start.slots[slot].control != SlotControl::kComputer;
        setup.levels[slot] = start.slots[slot].level;
    }
    setup.session.aiFillEmptySlots = true;
    return setup;
}

// Who plays each slot of a local game as the play screen chose it.
void seatFromMenu(const std::array<SlotChoice, kPlayerSlots>& slots, AiController& ai,
                  LocalInput& input, const KeyBindings& keys) {
    int left = -1;
    int right = -1;
    std::array<bool, kPlayerSlots> pads{};
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const SlotChoice& choice = slots[static_cast<std::size_t>(slot)];
        left = choice.control == SlotControl::kKeyboardLeft ? slot : left;
        right = choice.control == SlotControl::kKeyboardRight ? slot : right;
        pads[static_cast<std::size_t>(slot)] = choice.control == SlotControl::kPad;
        ai.setScriptCandidates(slot, choice.script.empty()
                                         ? std::vector<std::string>()
                                         : std::vector<std::string>{choice.script});
    }
    input.seatPlayers(keys, left, right, pads);
}

// A hosted or joined game: this machine's player on slot 0 with both key
// sets and the first pad.
void seatHostFromMenu(AiController& ai, const Storage& storage, LocalInput& input,
                      const KeyBindings& keys) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        ai.setScriptCandidates(slot, storage.scriptCandidates(slot));
    }
    input.seatPlayers(keys, 0, -1, {true, false, false, false});
}

}  // namespace

void ZindrelEngine::useStartMenu(const std::string& settingsPath, const std::string& gameVersion) {
    mStartMenu = std::make_unique<StartMenu>(settingsPath, mStorage.dataFile("zindrel.ttf"),
                                             scriptsOffered(mStorage), GlobalScreenWidth,
                                             GlobalScreenHeight);
    mStartMenu->setGameVersion(gameVersion);
    mStartMenu->menu().setRecordingsDir(mStorage.writablePlayerFile("replays"));
}

bool ZindrelEngine::handleMenuEvent(const SDL_Event& event) {
    if (mStartMenu == nullptr || belongsToTheFrame(event)) {
        return false;
    }
    if (!mStartMenu->shown()) {
        // Escape in a game opens the pause menu; local play stands still under
        // it, a joined game goes on, and one whose server is gone ends.
        if (event.type != SDL_KEYDOWN || event.key.keysym.sym != SDLK_ESCAPE) {
            return false;
        }
        if (mSession.isClient() && mSession.connectionLost()) {
            mxLog(MX_LOG_INFO, "Left the game whose server is gone");
            leaveGameForMenu();
            return true;
        }
        const bool standsStill = !mSession.isClient();
        if (standsStill && !mRounds.paused()) {
            togglePause();
        }
        mStartMenu->showPause(standsStill);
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
            if (mRounds.paused()) {
                togglePause();
            }
            break;
        case MenuEvent::kLeaveGame:
            leaveGameForMenu();
            break;
        case MenuEvent::kPlayReplay:
            loadAssetsLeftForGames();
            mQuit = watchReplayFromMenu(*this) || mQuit;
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
    loadAssetsLeftForGames();  // in case the menu was not drawn yet
    configure(setupFromMenu(start, mStartMenu->gameVersion()));
    if (start.mode == NET_MODE_LOCAL) {
        seatFromMenu(start.slots, mAi, *mLocalInput, mStartMenu->settings().keys);
    } else {
        seatHostFromMenu(mAi, mStorage, *mLocalInput, mStartMenu->settings().keys);
    }
    mRounds.setPaused(false);
    if (mStartMenu->settings().recordGames) {
        recordFromMenu(*this);
    }
    startGame();
    NetServer* server = mSession.server();
    mStartMenu->setHostNote(server != nullptr ? hostNoteFor(server->port(), lanAddresses(3))
                                              : std::string());
    mStartMenu->hide();
}

Language ZindrelEngine::screenLanguage() const {
    return mStartMenu != nullptr ? mStartMenu->settings().language : Language::kGerman;
}

std::string ZindrelEngine::hostNote() const {
    return mStartMenu != nullptr && mSession.isServer() ? mStartMenu->hostNote() : std::string();
}

void ZindrelEngine::joinFromMenu() {
    const GameStart& start = mStartMenu->menu().start();
    auto client = std::make_unique<NetClient>();
    client->setTokenFile(mStorage.writablePlayerFile(NetClient::kTokenFile));
    client->setOfferSecondProtocol(true);
    client->setWatch(start.watch);
    if (!client->connectTo(start.host, start.port)) {
        const std::string reason = joinFailureText(*client, mStartMenu->settings().language);
        mxLog(MX_LOG_ERROR, "Can't connect to %s:%d: %s", start.host.c_str(),
              static_cast<int>(start.port), reason.c_str());
        mStartMenu->menu().joinFailed(reason);
        return;
    }
    mxLog(MX_LOG_INFO, "Connected to %s:%d", start.host.c_str(), static_cast<int>(start.port));
    mStartMenu->menu().joinSucceeded();
    if (mStartMenu->saveChangedSettings()) {
        applyMenuSettings(false);
    }
    GameSetup setup = setupFromMenu(start, mStartMenu->gameVersion());
    setup.session.mode = NET_MODE_CLIENT;
    setup.session.offerSecondProtocol = true;
    setup.winsToTake = 0;  // the server's match is the one that counts
    setup.suddenDeathMs = 0;
    configure(setup);
    seatHostFromMenu(mAi, mStorage, *mLocalInput, mStartMenu->settings().keys);
    if (mStartMenu->settings().recordGames) {
        // Only the second protocol sends worlds worth recording.
        if (client->protocol() == 2) {
            recordFromMenu(*this);
        } else {
            mxLog(MX_LOG_INFO,
                  "The server speaks only the first protocol: the game is not recorded");
        }
    }
    mRounds.setPaused(false);
    resetGame(mRounds.nextSeed());
    mSession.adopt(std::move(client));
    mStartMenu->hide();
}

void ZindrelEngine::leaveGameForMenu() {
    // Clients of a hosted game see the connection close.
    stopNetwork();
    stopRecording();
    mSession.configure(SessionConfig());
    if (mRounds.paused()) {
        togglePause();
    }
    mStartMenu->showMenu();
}

void ZindrelEngine::rememberRendererFound() {
    if (mStartMenu == nullptr || mWindow.options().renderer != RendererChoice::kAuto) {
        return;
    }
    mStartMenu->menu().rememberRendererFound(mWindow.choice() == RendererChoice::kOpenGl
                                                 ? RendererSetting::kOpenGl
                                                 : RendererSetting::kSoftware);
    mStartMenu->saveChangedSettings();
}

void ZindrelEngine::applyMenuSettings(bool sound) {
    const Settings& settings = mStartMenu->settings();
    if (mWindow.window() != nullptr && settings.fullscreen != mWindow.isFullscreen()) {
        mStartMenu->holdPointer();
        mWindow.toggleFullscreen();
        forgetSceneOutput();
    }
    // A new effects loudness is heard at once.
    mPresentation->setVolumes(settings.musicVolume, settings.effectsVolume, kMaxVolume, sound);
}

void ZindrelEngine::menuFrame() {
    if (mStartMenu == nullptr) {
        return;
    }
    if (mStartMenu->connectDue()) {
        joinFromMenu();
    }
    searchGamesForMenu();
}

void ZindrelEngine::searchGamesForMenu() {
    Menu& menu = mStartMenu->menu();
    if (!mStartMenu->shown() || !menu.searchesGames()) {
        if (mGameSearch) {
            mGameSearch.reset();
            menu.setFoundGames({});
        }
        return;
    }
    if (!mGameSearch) {
        mGameSearch = std::make_unique<GameSearch>();
    }
    // Replies wait in the socket; each frame takes what came.
    if (!mGameSearch->poll(SDL_GetTicks())) {
        return;
    }
    std::vector<FoundGameLine> lines;
    for (const FoundGame& game : mGameSearch->games()) {
        const GameListing& l = game.listing;
        lines.push_back({game.address(), l.name, l.players, l.freeSlots, l.watcherRoom});
    }
    menu.setFoundGames(std::move(lines));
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
    look.tileSheet = mPresentation->tileSheet();
    look.antSheet = mPresentation->antSheet(0);
    mStartMenu->draw(mWindow.renderer(), look, SDL_GetTicks());
}
