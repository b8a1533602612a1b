// The start menu inside the engine: it opens instead of a round, starts
// what it is asked for, pauses a game on Escape and keeps its settings.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Audio.h"
#include "HudBar.h"
#include "LanAddresses.h"
#include "NetServer.h"
#include "RenderFixture.h"
#include "ReplayPlayer.h"
#include "ScopedEnv.h"
#include "Session.h"
#include "StartMenu.h"
#include "TempDir.h"
#include "WholeFile.h"
#include "WorldFixtures.h"

namespace {

// A first start speaks the desktop's language: LANG as given, the variables
// that would outrank it unset.
struct DesktopLanguage {
    // Members are built in declaration order, not in the order the initializer list names them, so
    // LANGUAGE, LC_ALL and LC_MESSAGES are handled before LANG; a null lang is passed on to
    // ScopedEnv unchanged, as the fixture below does.
    explicit DesktopLanguage(const char* lang) : lang("LANG", lang) {}
    ScopedEnv language{"LANGUAGE", nullptr};
    ScopedEnv lcAll{"LC_ALL", nullptr};
    ScopedEnv lcMessages{"LC_MESSAGES", nullptr};
    ScopedEnv lang;
};

// Each test starts with the engine showing its start menu: settings in a scratch folder, the
// software renderer, and one frame already run, so everything the first menu frame leaves unloaded
// is in place.
class EngineWithMenu : public EngineInBuildDir {
protected:
    void SetUp() override {
        EngineInBuildDir::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this one must
        // stop by itself or it would build a menu on an engine that failed to start.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(mScratch.ok());
        // The settings sit one folder down, so a test can put a plain file named config in the way
        // and make every save fail.
        mSettingsPath = mScratch.file("config/settings.ini");
        mEngine.useStartMenu(mSettingsPath);
        startOn(mEngine, RendererChoice::kSoftware);
        ASSERT_NE(GlobalGameRenderer, nullptr) << SDL_GetError();
        // The first menu frame loads the other ants and the sounds, as MenuStart checks below;
        // tests of this fixture can count on them.
        mEngine.runOneFrame();
    }

    // Only sym and scancode are set; the event is queued and one frame consumes it, so each key
    // press is also exactly one frame of the engine.
    void key(SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = sym;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
        mEngine.runOneFrame();
    }
    // The event is zeroed and strncpy copies at most one byte less than the buffer, so the text
    // always ends in a zero; longer text is cut short, which is why a long address is typed in
    // pieces.
    void type(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        SDL_PushEvent(&event);
        mEngine.runOneFrame();
    }
    // Both helpers dereference startMenu() unchecked; they hold only after useStartMenu, which
    // SetUp calls.
    Menu& menu() { return mEngine.startMenu()->menu(); }
    StartMenu::Mode mode() { return mEngine.startMenu()->mode(); }

    // With LANG and the variables that outrank it all unset, the menu's first-start language does
    // not follow the machine running the tests; the fixture's tests expect its German texts.
    DesktopLanguage mDesktop{nullptr};
    TempDir mScratch{"zindrel_menu"};
    std::string mSettingsPath;
};

using MenuStart = EngineInBuildDir;

// The menu shows before what only a game draws or plays has loaded; once it
// is on screen the rest is there too, the bar's chips in the ants' colours.
TEST_F(MenuStart, TheOtherAntsAndTheSoundsLoadAfterTheFirstMenuFrame) {
    // This fixture has no scratch folder of its own, so the test makes one for the settings file.
    TempDir scratch("zindrel_menu");
    ASSERT_TRUE(scratch.ok());
    mEngine.useStartMenu(scratch.file("settings.ini"));
    startOn(mEngine, RendererChoice::kSoftware);
    ASSERT_NE(GlobalGameRenderer, nullptr) << SDL_GetError();
    // Audio is null without an audio device, so each sound check below is skipped then and the
    // drawing checks still run.
    const Audio* audio = mEngine.presentation().audio();
    EXPECT_NE(scene().antSheet(0), nullptr) << "the menu draws it";
    EXPECT_EQ(scene().antSheet(1), nullptr);
    if (audio != nullptr) {
        EXPECT_EQ(audio->chunk(Audio::kSoundExplosion), nullptr);
    }

    // The second frame is the one that loads what the menu itself does not draw.
    mEngine.runOneFrame();
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        EXPECT_NE(scene().antSheet(slot), nullptr) << slot;
    }
    if (audio != nullptr) {
        EXPECT_NE(audio->chunk(Audio::kSoundExplosion), nullptr);
        EXPECT_NE(audio->music(Audio::kMusicLoop), nullptr);
    }
    // Every pair of slots is compared once, n(n-1)/2 pairs, six for four slots; any two chips with
    // equal red, green and blue fail.
    for (int a = 0; a < kPlayerSlots; ++a) {
        for (int b = a + 1; b < kPlayerSlots; ++b) {
            const SDL_Color ca = scene().hudBar()->chipColour(a);
            const SDL_Color cb = scene().hudBar()->chipColour(b);
            EXPECT_FALSE(ca.r == cb.r && ca.g == cb.g && ca.b == cb.b) << a << " and " << b;
        }
    }
    EXPECT_EQ(mEngine.presentation().assetErrors(), 0);
}

TEST_F(EngineWithMenu, OpensInsteadOfARoundAndDrawsItsItems) {
    EXPECT_EQ(mode(), StartMenu::Mode::kMenu);
    EXPECT_FALSE(mEngine.world().mPlayers[0].mActive);
    mEngine.render();
    const Pixels pixels = Pixels::read(GlobalGameRenderer, GlobalScreenWidth, GlobalScreenHeight);
    // The heading's golden letters stand in the top band.
    int golden = 0;
    // The band is 360 by 60 pixels, 21600 in all; more than 200 goldish ones (bright red and
    // green, little blue) count as lettering.
    for (int y = 40; y < 100; ++y) {
        for (int x = 300; x < 660; ++x) {
            const SDL_Color c = pixels.at(x, y);
            golden += c.r > 200 && c.g > 170 && c.b < 140 ? 1 : 0;
        }
    }
    EXPECT_GT(golden, 200);
    // Setting ZINDREL_MENU_PNG saves the frame read back; the surface only wraps the pixel vector,
    // whose data SDL wants non-const, and is freed before that vector goes.
    if (const char* out = std::getenv("ZINDREL_MENU_PNG")) {
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(pixels.data.data()), pixels.w, pixels.h, 32, pixels.w * 4,
            SDL_PIXELFORMAT_ABGR8888);
        IMG_SavePNG(shot, out);
        SDL_FreeSurface(shot);
    }
}

TEST_F(EngineWithMenu, StartsALocalGameAndEscapePausesIt) {
    // The first Return opens the play screen, the second starts from it with the slots it offers.
    key(SDLK_RETURN);  // play
    key(SDLK_RETURN);  // start
    ASSERT_EQ(mode(), StartMenu::Mode::kHidden);
    mEngine.runOneFrame();
    EXPECT_TRUE(mEngine.world().mPlayers[0].mActive);
    EXPECT_TRUE(mEngine.world().mPlayers[3].mActive) << "the computer plays the other slots";

    // Escape in a running local game opens the pause menu and pauses the rounds; a second Escape
    // hides it and resumes.
    key(SDLK_ESCAPE);
    EXPECT_EQ(mode(), StartMenu::Mode::kPause);
    EXPECT_TRUE(mEngine.rounds().paused());
    EXPECT_FALSE(mEngine.quitRequested());
    key(SDLK_ESCAPE);
    EXPECT_EQ(mode(), StartMenu::Mode::kHidden);
    EXPECT_FALSE(mEngine.rounds().paused());

    // Down then Return picks the pause menu's second item; leaving this way must not keep the
    // rounds paused.
    key(SDLK_ESCAPE);
    key(SDLK_DOWN);
    key(SDLK_RETURN);  // back to the menu
    EXPECT_EQ(mode(), StartMenu::Mode::kMenu);
    EXPECT_EQ(menu().screen(), Screen::kTitle);
    EXPECT_FALSE(mEngine.rounds().paused());
    // Escape on the title screen asks the engine to quit.
    key(SDLK_ESCAPE);
    EXPECT_TRUE(mEngine.quitRequested());
}

TEST_F(EngineWithMenu, TheAntsOfThePeopleHereAreMarkedForTheFirstTwoSecondsOfARound) {
    GameStart start;
    start.slots = {SlotChoice{SlotControl::kComputer, "", AiLevel::Normal},
                   SlotChoice{SlotControl::kKeyboardLeft, "", AiLevel::Normal},
                   SlotChoice{SlotControl::kKeyboardRight, "", AiLevel::Normal},
                   SlotChoice{SlotControl::kOff, "", AiLevel::Normal}};
    mEngine.startFromMenu(start);
    mEngine.simulateStep(16);
    HudView view = mEngine.hudView();
    // Only the keyboard slots belong to people at this screen; the computer slot and the
    // switched-off slot are never marked.
    const bool marked[] = {false, true, true, false};
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        EXPECT_EQ(view.markAnt[slot], marked[slot]) << slot;
        EXPECT_EQ(view.status.chips[slot].person, marked[slot]) << slot;
    }
    // Steps of 16 ms until at least kMarkOwnAntsMs have passed after the first step, so the
    // marking time is surely over.
    for (int ms = 0; ms < ZindrelEngine::kMarkOwnAntsMs; ms += 16) {
        mEngine.simulateStep(16);
    }
    view = mEngine.hudView();
    EXPECT_FALSE(view.markAnt[1] || view.markAnt[2]);
    EXPECT_TRUE(view.status.chips[1].person) << "the chip stays framed";
    // The marks hang on the round, not the game, so a reset round starts them over.
    mEngine.resetRoundState();
    EXPECT_TRUE(mEngine.hudView().markAnt[1]) << "marked again in a new round";
}

TEST_F(EngineWithMenu, ARefusedJoinStaysInTheMenuWithTheReason) {
    key(SDLK_DOWN);
    key(SDLK_DOWN);
    key(SDLK_RETURN);  // join
    ASSERT_TRUE(menu().wantsText());
    // While the address field wants text, a letter key is typed, not taken as a move, so the focus
    // stays on the address.
    key(SDLK_s);  // a letter here, not a move
    EXPECT_EQ(menu().focusedItem(), ItemId::kAddress);
    type("127.0.0.1:1");
    key(SDLK_RETURN);
    // Port 1 is used so that nothing answers; the first message shows before the attempt ends, and
    // two frames later the refusal replaces it.
    EXPECT_EQ(menu().message(), "Verbinde mit 127.0.0.1:1 ...");
    mEngine.runOneFrame();
    mEngine.runOneFrame();
    EXPECT_EQ(mode(), StartMenu::Mode::kMenu);
    EXPECT_EQ(menu().screen(), Screen::kJoin);
    // rfind with a start of 0 checks only whether the message begins with this reason; details
    // after it may vary.
    EXPECT_EQ(menu().message().rfind("Keine Verbindung: Server nicht erreichbar", 0), 0u)
        << menu().message();
    EXPECT_EQ(mEngine.session().mode(), NET_MODE_LOCAL);
}

// Three Downs from the title reach settings, two more reach the music volume; two Lefts take it
// from 10 to 8, as one Left gives 9 in the test further down.
TEST_F(EngineWithMenu, ASettingIsAppliedAndSavedAtOnce) {
    for (int i = 0; i < 3; ++i) {
        key(SDLK_DOWN);
    }
    key(SDLK_RETURN);  // settings
    key(SDLK_DOWN);
    key(SDLK_DOWN);  // music volume
    key(SDLK_LEFT);
    key(SDLK_LEFT);
    std::string text;
    // The file is read right after the key, so each change must be written at once, with no extra
    // frame or save call.
    ASSERT_TRUE(readWholeFile(mSettingsPath, text));
    EXPECT_NE(text.find("music_volume = 8\n"), std::string::npos) << text;
    if (mEngine.presentation().audio() != nullptr) {
        // The mixer volume is derived from the 0 to 10 scale: 8 * 128 / 10 = 102 in integer
        // division.
        EXPECT_EQ(Mix_VolumeMusic(-1), 8 * MIX_MAX_VOLUME / 10);
    }
}

TEST_F(EngineWithMenu, TheHeadUpLineSpeaksTheLanguageChosenInTheMenu) {
    GameStart local;
    local.slots[0].control = SlotControl::kKeyboardLeft;
    local.winsToTake = 2;
    mEngine.startFromMenu(local);
    std::string line = mEngine.hudView().line;
    // substr takes the line's last five characters, where the mode word stands.
    EXPECT_EQ(line.substr(line.size() - 5), "LOKAL") << line;
    EXPECT_EQ(mEngine.hudView().status.info, "Runde 1");
    // Leaving returns to the menu, so the keys below move through it.
    mEngine.leaveGameForMenu();

    for (int i = 0; i < 3; ++i) {
        key(SDLK_DOWN);
    }
    key(SDLK_RETURN);  // settings
    // The loop follows the focus rather than a count, so items added above the language still lead
    // here.
    while (menu().focusedItem() != ItemId::kLanguage) {
        key(SDLK_DOWN);
    }
    key(SDLK_RIGHT);
    ASSERT_EQ(menu().settings().language, Language::kEnglish);
    // startFromMenu reads the menu's current settings, so the same GameStart now yields English
    // texts.
    mEngine.startFromMenu(local);
    line = mEngine.hudView().line;
    EXPECT_EQ(line.substr(line.size() - 5), "LOCAL") << line;
    EXPECT_EQ(mEngine.hudView().status.info, "Round 1");
}

// Without settings.ini the menu and the game speak the desktop's language;
// once the file says which, the desktop no longer counts.
TEST_F(MenuStart, AFirstStartSpeaksTheDesktopsLanguage) {
    TempDir scratch("zindrel_menu");
    ASSERT_TRUE(scratch.ok());
    const std::string path = scratch.file("settings.ini");
    // LANG is set before useStartMenu reads the missing settings file, so the first start takes
    // English from it.
    DesktopLanguage desktop("en_GB.UTF-8");
    mEngine.useStartMenu(path);
    startOn(mEngine, RendererChoice::kSoftware);
    ASSERT_NE(GlobalGameRenderer, nullptr) << SDL_GetError();
    EXPECT_EQ(mEngine.startMenu()->settings().language, Language::kEnglish);
    GameStart local;
    local.slots[0].control = SlotControl::kKeyboardLeft;
    mEngine.startFromMenu(local);
    const std::string line = mEngine.hudView().line;
    EXPECT_EQ(line.substr(line.size() - 5), "LOCAL") << line;

    // Once the file names a language, a freshly built StartMenu uses it, although LANG still says
    // English.
    ASSERT_TRUE(writeFileReplacing(path, "language = de\n"));
    StartMenu again(path, "", {}, 960, 736);
    EXPECT_EQ(again.settings().language, Language::kGerman);
}

TEST_F(EngineWithMenu, ASettingThatCannotBeSavedSaysSoOnTheScreen) {
    // A file where the configuration folder should be: nothing can be written.
    ASSERT_TRUE(writeFileReplacing(mScratch.file("config"), "not a folder\n"));
    for (int i = 0; i < 3; ++i) {
        key(SDLK_DOWN);
    }
    key(SDLK_RETURN);  // settings
    key(SDLK_DOWN);
    key(SDLK_DOWN);  // music volume
    key(SDLK_LEFT);
    // A failed save still changes the value in the menu; only the message tells of the failure.
    EXPECT_EQ(menu().settings().musicVolume, 9);
    EXPECT_EQ(menu().message(), "Einstellungen konnten nicht gespeichert werden");
}

TEST_F(EngineWithMenu, EachSlotPlaysAsThePlayScreenChose) {
    GameStart start;
    start.slots = {SlotChoice{SlotControl::kKeyboardRight, "", AiLevel::Normal},
                   SlotChoice{SlotControl::kOff, "", AiLevel::Normal},
                   SlotChoice{SlotControl::kKeyboardLeft, "", AiLevel::Normal},
                   SlotChoice{SlotControl::kComputer, "", AiLevel::Hard}};
    mEngine.startFromMenu(start);
    MakeOpenArena(mEngine.world().mMap);
    mEngine.resetRoundState();
    const Player* players = mEngine.world().mPlayers;

    // The engine reads this array instead of the real keyboard; assign with the same size keeps
    // its storage, so the pointer given to readKeysFrom stays valid.
    std::vector<std::uint8_t> keys(SDL_NUM_SCANCODES, 0);
    mEngine.localInput()->readKeysFrom(keys.data());
    // Each call holds one key for six updates of 16 ms, 96 ms, enough for a visible move.
    auto steps = [&](SDL_Scancode held) {
        keys.assign(SDL_NUM_SCANCODES, 0);
        keys[held] = 1;
        for (int i = 0; i < 6; ++i) {
            mEngine.updateLocal(16);
        }
    };
    const float x0 = players[0].mX;
    const float y2 = players[2].mY;
    // The arrow keys drive only the kKeyboardRight slot (index 0), the ant at index 2 stays still.
    steps(SDL_SCANCODE_RIGHT);  // the right half: slot 1's ant
    EXPECT_GT(players[0].mX, x0);
    EXPECT_EQ(players[2].mY, y2);
    const float x0After = players[0].mX;
    // W belongs to the left half, the kKeyboardLeft slot at index 2; the other ant must not move.
    steps(SDL_SCANCODE_W);  // the left half: slot 3's ant
    EXPECT_LT(players[2].mY, y2);
    EXPECT_EQ(players[0].mX, x0After);
    // The array is detached before keys goes out of scope.
    mEngine.localInput()->readKeysFrom(nullptr);

    EXPECT_FALSE(players[1].mActive) << "switched off: nobody takes it";
    EXPECT_TRUE(players[3].mActive && mEngine.world().mSlotIsAi[3]);
    EXPECT_FALSE(mEngine.ai().usesLua(3)) << "the built-in player";
    EXPECT_EQ(mEngine.ai().level(3), AiLevel::Hard);
}

// The join screen lists a server of this machine without blocking its
// frames, and choosing the game joins it.
TEST_F(EngineWithMenu, TheJoinScreenListsAGameOnTheNetworkAndChoosingItJoins) {
    NetServer server(0);
    ASSERT_TRUE(server.start());
    key(SDLK_DOWN);
    key(SDLK_DOWN);
    key(SDLK_RETURN);  // join
    ASSERT_EQ(menu().screen(), Screen::kJoin);
    const std::string port = ":" + std::to_string(server.port());
    // A game counts as listed when its address ends in ":port" and has more before it, a host
    // part.
    const auto listed = [&] {
        const std::vector<FoundGameLine>& found = menu().foundGames();
        return std::find_if(found.begin(), found.end(), [&](const FoundGameLine& game) {
            return game.address.size() > port.size() &&
                   game.address.compare(game.address.size() - port.size(), port.size(), port) == 0;
        });
    };
    const std::uint32_t start = SDL_GetTicks();
    // The listing must come in while frames keep running; the unsigned difference of SDL_GetTicks
    // stays right even if the counter wraps, and the wait ends after three seconds.
    while (listed() == menu().foundGames().end() && SDL_GetTicks() - start < 3000) {
        mEngine.runOneFrame();
    }
    const auto game = listed();
    ASSERT_NE(game, menu().foundGames().end());
    EXPECT_EQ(game->freeSlots, 3);
    // Found games map to consecutive item ids: the second found game, index 1, is kFound1 + 1; its
    // row in items() may differ, since other items come first.
    const std::size_t index = static_cast<std::size_t>(game - menu().foundGames().begin());
    const ItemId item = static_cast<ItemId>(static_cast<std::size_t>(ItemId::kFound1) + index);
    const auto at = std::find(menu().items().begin(), menu().items().end(), item);
    ASSERT_NE(at, menu().items().end());
    const std::size_t row = static_cast<std::size_t>(at - menu().items().begin());
    // The server has no players yet: 0 of 4, with 3 slots free for this client.
    EXPECT_EQ(menu().lines()[row].value, "0/4 Spieler, 3 frei");

    // pointAt focuses the row, Return joins, and two frames let the connection finish.
    menu().pointAt(static_cast<int>(row));
    key(SDLK_RETURN);
    mEngine.runOneFrame();
    mEngine.runOneFrame();
    EXPECT_EQ(mode(), StartMenu::Mode::kHidden) << menu().message();
    EXPECT_EQ(mEngine.session().mode(), NET_MODE_CLIENT);
    EXPECT_EQ(mEngine.session().config().port, server.port());
    mEngine.leaveGameForMenu();
}

TEST_F(EngineWithMenu, AHostedGameTellsItsPortAndAddressesOnTheHeadUpLine) {
    EXPECT_EQ(mEngine.hostNote(), "");
    GameStart host;
    host.mode = NET_MODE_SERVER;
    // Port 0 lets the server take any free port, read back below from the session.
    host.port = 0;  // any free port
    mEngine.startFromMenu(host);
    ASSERT_EQ(mEngine.session().mode(), NET_MODE_SERVER);
    const std::string note = mEngine.hostNote();
    const std::string line = mEngine.hudView().line;
    // The note must close the head-up line; it begins with the port and names each LAN address but
    // not the loopback address.
    EXPECT_EQ(line.substr(line.size() - note.size()), note) << line;
    const std::string port = " - Port " + std::to_string(mEngine.session().server()->port());
    EXPECT_EQ(note.rfind(port, 0), 0u) << note;
    for (const std::string& address : lanAddresses(3)) {
        EXPECT_NE(note.find(address), std::string::npos) << note;
    }
    EXPECT_EQ(note.find("127.0.0.1"), std::string::npos) << note;

    // The note belongs to the hosted game only, so it is empty after leaving and for a local game.
    mEngine.leaveGameForMenu();
    EXPECT_EQ(mEngine.hostNote(), "");
    GameStart local;
    local.slots[0].control = SlotControl::kKeyboardLeft;
    mEngine.startFromMenu(local);
    EXPECT_EQ(mEngine.hostNote(), "");
}

// A joined game goes on under its Escape menu; once its server is gone the
// screen says so, the reconnects go on, and Escape leads back to the menu.
TEST_F(EngineWithMenu, AJoinedGameGoesOnUnderItsMenuAndEscapeLeavesOneWhoseServerIsGone) {
    // A unique_ptr so the server can be destroyed in the middle of the test, below.
    auto server = std::make_unique<NetServer>(0);
    ASSERT_TRUE(server->start());
    key(SDLK_DOWN);
    key(SDLK_DOWN);
    key(SDLK_RETURN);  // join
    type(("127.0.0.1:" + std::to_string(server->port())).c_str());
    key(SDLK_RETURN);
    mEngine.runOneFrame();
    mEngine.runOneFrame();
    ASSERT_EQ(mEngine.session().mode(), NET_MODE_CLIENT) << menu().message();
    EXPECT_TRUE(mEngine.hudView().notice.empty());
    // The client marks only the slot the server gave it, not slot 0.
    EXPECT_TRUE(mEngine.hudView().markAnt[1]) << "the slot the server gave is this screen's";
    EXPECT_FALSE(mEngine.hudView().markAnt[0]);

    // Escape over a joined game opens the pause menu but does not pause the rounds; the heading
    // says the game goes on.
    key(SDLK_ESCAPE);
    EXPECT_EQ(mode(), StartMenu::Mode::kPause);
    EXPECT_FALSE(mEngine.rounds().paused());
    EXPECT_EQ(menu().heading(), "Das Spiel läuft weiter");
    key(SDLK_ESCAPE);
    EXPECT_EQ(mode(), StartMenu::Mode::kHidden);

    server.reset();
    // Up to 200 frames for the client to notice the server is gone.
    for (int i = 0; i < 200 && !mEngine.session().connectionLost(); ++i) {
        mEngine.runOneFrame();
    }
    ASSERT_TRUE(mEngine.session().connectionLost());
    const std::vector<std::string> notice = mEngine.hudView().notice;
    ASSERT_EQ(notice.size(), 2u);
    EXPECT_EQ(notice[1], "Escape: zurück zum Menü");
    // Escape in a lost joined game leaves it for the title screen, back in local mode, without
    // asking to quit.
    key(SDLK_ESCAPE);
    EXPECT_EQ(mode(), StartMenu::Mode::kMenu);
    EXPECT_EQ(menu().screen(), Screen::kTitle);
    EXPECT_EQ(mEngine.session().mode(), NET_MODE_LOCAL);
    EXPECT_FALSE(mEngine.quitRequested());
}

// An installed game's player directory under the test's scratch directory.
Storage playerFilesUnder(const std::string& dataHome) {
    // getenv answers only XDG_DATA_HOME, and no folder counts as existing, so the player files
    // land under dataHome; the tests expect replays in dataHome/zindrel/replays.
    StorageFacts facts;
    facts.getenv = [dataHome](const char* name) -> const char* {
        return std::string(name) == "XDG_DATA_HOME" ? dataHome.c_str() : nullptr;
    };
    facts.isDirectory = [](const std::filesystem::path&) { return false; };
    facts.installDataDir = "data";
    return Storage::resolve(facts);
}

TEST_F(EngineWithMenu, RecordGamesRecordsEachGameAndKeepsTheNewestFifty) {
    mEngine.useStorage(playerFilesUnder(mScratch.path()));
    const std::string dir = mScratch.file("zindrel/replays");
    std::filesystem::create_directories(dir);
    // Fifty-five old replays named 00 to 54; the zero padding makes the sort by name match the
    // numbers.
    for (int i = 0; i < 55; ++i) {
        const std::string old =
            dir + "/2000-01-01_00-00-" + (i < 10 ? "0" : "") + std::to_string(i) + ".zreplay";
        ASSERT_TRUE(writeFileReplacing(old, "old"));
    }
    for (int i = 0; i < 3; ++i) {
        key(SDLK_DOWN);
    }
    key(SDLK_RETURN);  // settings
    // Six Downs on the settings screen reach "record games"; Return switches it on.
    for (int i = 0; i < 6; ++i) {
        key(SDLK_DOWN);
    }
    ASSERT_EQ(menu().focusedItem(), ItemId::kRecordGames);
    key(SDLK_RETURN);
    ASSERT_TRUE(mEngine.startMenu()->settings().recordGames);

    GameStart start;
    start.slots[0].control = SlotControl::kKeyboardLeft;
    start.slots[1].control = SlotControl::kComputer;
    mEngine.startFromMenu(start);
    // 120 steps of 16 ms, 1.92 s of play, recorded until leaving for the menu.
    for (int i = 0; i < 120; ++i) {
        mEngine.simulateStep(16);
    }
    mEngine.leaveGameForMenu();

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // 55 old plus 1 new is 56; keeping fifty drops the six oldest, 00 to 05, so 06 comes first and
    // the new recording sorts last.
    ASSERT_EQ(names.size(), 50u);
    EXPECT_EQ(names.front(), "2000-01-01_00-00-06.zreplay");
    const std::string recorded = dir + "/" + names.back();
    EXPECT_EQ(verifyReplayFile(recorded).exitCode, 0) << verifyReplayFile(recorded).message;
    std::string bytes;
    ASSERT_TRUE(readWholeFile(recorded, bytes));
    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk);
    EXPECT_EQ(player.header().slots[0].controller, SlotController::kKeyboard);
    EXPECT_EQ(player.header().slots[1].controller, SlotController::kComputer);
    EXPECT_EQ(player.header().slots[2].controller, SlotController::kNone);
}

// With "record games" a join records too: the worlds its server sends.
TEST_F(EngineWithMenu, RecordGamesRecordsAJoinedGameAsTheServersWorlds) {
    mEngine.useStorage(playerFilesUnder(mScratch.path()));
    const std::string dir = mScratch.file("zindrel/replays");
    // A server of its own: the world stands, its ticks go on (a second
    // engine would shut SDL down under this one when it goes).
    World world;
    // The world, match and session stand in for a server engine, as the comment above says; only
    // the session sends.
    world.mMap.generate(5);
    world.resetRound();
    Match match;
    Session server;
    server.setMode(NET_MODE_SERVER);
    auto listening = std::make_unique<NetServer>(0);
    ASSERT_TRUE(listening->start());
    const std::string address = "127.0.0.1:" + std::to_string(listening->port());
    server.adopt(std::move(listening));

    for (int i = 0; i < 3; ++i) {
        key(SDLK_DOWN);
    }
    key(SDLK_RETURN);  // settings
    for (int i = 0; i < 6; ++i) {
        key(SDLK_DOWN);
    }
    ASSERT_EQ(menu().focusedItem(), ItemId::kRecordGames);
    key(SDLK_RETURN);
    key(SDLK_ESCAPE);
    // After Escape from settings the focus is on that title row, one below join, so a single Up
    // reaches join.
    key(SDLK_UP);
    key(SDLK_RETURN);  // join
    type(address.c_str());
    key(SDLK_RETURN);
    mEngine.runOneFrame();
    mEngine.runOneFrame();
    ASSERT_EQ(mode(), StartMenu::Mode::kHidden) << menu().message();
    // 300 broadcast ticks, each followed by a client step, give the recording the server's worlds.
    for (std::uint32_t tick = 1; tick <= 300; ++tick) {
        server.broadcast(world, match, tick);
        SDL_Delay(1);
        mEngine.simulateStep(16);
    }
    mEngine.leaveGameForMenu();
    server.stop();

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().string());
    }
    ASSERT_EQ(names.size(), 1u);
    // Only one file may appear, and the verdict must call it a joined player's recording.
    const ReplayVerdict verdict = verifyReplayFile(names.front());
    EXPECT_EQ(verdict.exitCode, 0) << verdict.message;
    EXPECT_NE(verdict.message.find("joined player's recording"), std::string::npos)
        << verdict.message;
}

// A value longer than its room is drawn smaller or cut short: nothing of it
// lands right of the highlight bar.
TEST_F(EngineWithMenu, ALongValueStaysInsideTheHighlightBar) {
    key(SDLK_DOWN);
    key(SDLK_DOWN);
    key(SDLK_RETURN);  // join; the focus is on the address
    ASSERT_EQ(menu().focusedItem(), ItemId::kAddress);
    auto rightOfTheBar = [&] {
        mEngine.render();
        const Pixels all = Pixels::read(GlobalGameRenderer, GlobalScreenWidth, GlobalScreenHeight);
        std::vector<std::uint32_t> strip;
        // Rows start at 150 and are 38 pixels high; the strip is the right-most 120 pixels of the
        // first row.
        for (int y = 150; y < 150 + 38; ++y) {  // the first row
            for (int x = GlobalScreenWidth - 120; x < GlobalScreenWidth; ++x) {
                // Pixels are stored row by row, so (x, y) lies at y * w + x.
                strip.push_back(all.data[static_cast<std::size_t>(y * all.w + x)]);
            }
        }
        return strip;
    };
    // The address is emptied first so the reference strip holds no text.
    while (!menu().address().empty()) {
        key(SDLK_BACKSPACE);
    }
    const std::vector<std::uint32_t> empty = rightOfTheBar();
    // Two pieces of 27 and 25 characters, since one text event holds fewer; together more than 40.
    type("a-rather-long-host-name.of.");
    type("some.lan.example.org:6779");
    ASSERT_GT(menu().address().size(), 40u);
    EXPECT_TRUE(rightOfTheBar() == empty);
}

// Switching to full screen moves the window under a resting pointer; the
// focus stays where it was until the pointer really moves.
TEST_F(EngineWithMenu, TheFocusStaysAfterAFullScreenSwitchUntilThePointerMoves) {
    auto pointAtRow = [&](int row) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = GlobalScreenWidth / 2;
        // Rows are 38 pixels high from y 150; +10 lands inside the row.
        event.motion.y = 150 + 38 * row + 10;
        SDL_PushEvent(&event);
        mEngine.runOneFrame();
    };
    // The global warp puts the pointer at a known place before the first motion.
    SDL_WarpMouseGlobal(100, 100);
    pointAtRow(0);  // the window opening under the pointer
    pointAtRow(1);
    ASSERT_EQ(menu().focusedItem(), ItemId::kHost) << "the pointer focuses";

    key(SDLK_F11);
    // The window has moved under a pointer that did not move; this motion at row 3 must not take
    // the focus.
    pointAtRow(3);  // as SDL reports the unmoved pointer in the larger window
    EXPECT_EQ(menu().focusedItem(), ItemId::kHost);

    // A real move of the pointer lets the next motion focus again; a second F11 then leaves full
    // screen.
    SDL_WarpMouseGlobal(140, 120);
    pointAtRow(3);
    EXPECT_EQ(menu().focusedItem(), ItemId::kSettings);
    key(SDLK_F11);
}

TEST_F(EngineWithMenu, TheMouseChoosesTheItemUnderIt) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = GlobalScreenWidth / 2;
    // Rows are 38 pixels high from y 150; +10 lands inside the fourth row.
    event.button.y = 150 + 38 * 3 + 10;  // the fourth row: settings
    SDL_PushEvent(&event);
    mEngine.runOneFrame();
    EXPECT_EQ(menu().screen(), Screen::kSettings);
}

}  // namespace
