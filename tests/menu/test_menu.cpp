// The menu model: moving, changing values, binding keys and what starting
// or joining asks the engine for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IniText.h"
#include "Menu.h"

namespace {

// Listed as shown name, then path. The first entry is the one new computer slots get, and the
// order fixes the slot cycle, with ai.lua before mine.lua.
const std::vector<ScriptChoice> kScripts = {{"ai.lua", "data/ai.lua"},
                                            {"mine.lua", "/home/p/scripts/mine.lua"}};

// Returns only the last press's event; an empty list gives kNone.
MenuEvent pressAll(Menu& menu, const std::vector<MenuKey>& keys) {
    MenuEvent last = MenuEvent::kNone;
    for (const MenuKey key : keys) {
        last = menu.press(key);
    }
    return last;
}

// Points the mouse at the item's index, the way a hover would. FAIL ends only this helper, so the
// calling test goes on with the old focus.
void focusOn(Menu& menu, ItemId id) {
    for (std::size_t i = 0; i < menu.items().size(); ++i) {
        if (menu.items()[i] == id) {
            menu.pointAt(static_cast<int>(i));
            return;
        }
    }
    FAIL() << "item not on this screen";
}

// Reaches a screen from the title as a player would. The keys screen lies one step further,
// through Settings, and any screen not named in the chain is entered through Settings.
Menu menuOn(Screen screen, const Settings& settings = Settings()) {
    Menu menu(settings, kScripts);
    const ItemId entry = screen == Screen::kPlay       ? ItemId::kPlay
                         : screen == Screen::kHost     ? ItemId::kHost
                         : screen == Screen::kJoin     ? ItemId::kJoin
                         : screen == Screen::kControls ? ItemId::kControls
                                                       : ItemId::kSettings;
    focusOn(menu, entry);
    menu.press(MenuKey::kChoose);
    if (screen == Screen::kKeys) {
        focusOn(menu, ItemId::kKeys);
        menu.press(MenuKey::kChoose);
    }
    EXPECT_EQ(menu.screen(), screen);
    return menu;
}

// Up on the first title item wraps to the last, and three Downs from Play land on Settings.
TEST(Menu, FocusWrapsAroundAndBackLeadsHome) {
    Menu menu{Settings()};
    EXPECT_EQ(menu.focusedItem(), ItemId::kPlay);
    menu.press(MenuKey::kUp);
    EXPECT_EQ(menu.focusedItem(), ItemId::kQuit);
    menu.press(MenuKey::kDown);
    EXPECT_EQ(menu.focusedItem(), ItemId::kPlay);
    pressAll(menu, {MenuKey::kDown, MenuKey::kDown, MenuKey::kDown, MenuKey::kChoose});
    EXPECT_EQ(menu.screen(), Screen::kSettings);
    focusOn(menu, ItemId::kKeys);
    menu.press(MenuKey::kChoose);
    EXPECT_EQ(menu.screen(), Screen::kKeys);

    // Back returns to the item that led here, one screen at a time.
    menu.press(MenuKey::kBack);
    EXPECT_EQ(menu.screen(), Screen::kSettings);
    EXPECT_EQ(menu.focusedItem(), ItemId::kKeys);
    menu.press(MenuKey::kBack);
    EXPECT_EQ(menu.screen(), Screen::kTitle);
    EXPECT_EQ(menu.focusedItem(), ItemId::kSettings);
    // Back on the title itself asks to quit, the same event as choosing Quit.
    EXPECT_EQ(menu.press(MenuKey::kBack), MenuEvent::kQuit);
    focusOn(menu, ItemId::kQuit);
    EXPECT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kQuit);
}

// Left and Right stop at a value's ends, while Choose steps forward like Right but wraps from the
// top to the bottom. Walls move in 15 s steps up to 600 s, a match runs from one round up to 9
// wins, and volumes run from 0 to 10, starting at 10.
TEST(Menu, ValuesStopAtTheirBoundsAndChoosingWraps) {
    struct Case {
        Screen screen;
        ItemId item;
        std::vector<MenuKey> keys;
        std::string value;
    };
    const std::vector<MenuKey> tenLeft(10, MenuKey::kLeft);
    const std::vector<MenuKey> fiftyRight(50, MenuKey::kRight);
    const Case cases[] = {
        {Screen::kPlay, ItemId::kMatch, {MenuKey::kLeft}, "eine Runde"},
        {Screen::kPlay, ItemId::kMatch, {MenuKey::kRight, MenuKey::kRight}, "bis 2 Siege"},
        {Screen::kPlay, ItemId::kMatch, fiftyRight, "bis 9 Siege"},
        {Screen::kPlay, ItemId::kMatch, {MenuKey::kLeft, MenuKey::kChoose}, "bis 1 Sieg"},
        {Screen::kPlay, ItemId::kWalls, {MenuKey::kRight}, "ab 15 s"},
        {Screen::kPlay, ItemId::kWalls, fiftyRight, "ab 600 s"},
        {Screen::kHost, ItemId::kWalls, tenLeft, "aus"},
        {Screen::kHost, ItemId::kHostComputers, {MenuKey::kLeft}, "aus"},
        {Screen::kHost, ItemId::kHostComputers, {MenuKey::kChoose, MenuKey::kRight}, "an"},
        {Screen::kSettings, ItemId::kMusicVolume, {MenuKey::kRight}, "10"},
        {Screen::kSettings, ItemId::kMusicVolume, {MenuKey::kChoose}, "0"},
        {Screen::kSettings, ItemId::kMusicVolume, fiftyRight, "10"},
        {Screen::kSettings, ItemId::kEffectsVolume, fiftyRight, "10"},
        {Screen::kSettings, ItemId::kEffectsVolume, tenLeft, "0"},
        {Screen::kSettings, ItemId::kEffectsVolume, {MenuKey::kLeft}, "9"},
        {Screen::kSettings, ItemId::kRenderer, {MenuKey::kLeft}, "opengl"},
        {Screen::kSettings, ItemId::kRenderer, {MenuKey::kRight, MenuKey::kRight}, "opengl"},
        {Screen::kSettings, ItemId::kRenderer, {MenuKey::kChoose}, "software"},
        {Screen::kSettings, ItemId::kFullscreen, {MenuKey::kRight}, "an"},
        {Screen::kSettings, ItemId::kLanguage, {MenuKey::kLeft}, "English"},
        {Screen::kSettings, ItemId::kRecordGames, {MenuKey::kChoose}, "an"},
    };
    for (const Case& c : cases) {
        // A fresh menu per row, so every value starts from its default.
        Menu menu = menuOn(c.screen);
        focusOn(menu, c.item);
        const int focus = menu.focus();
        pressAll(menu, c.keys);
        // Value keys must never move the focus, whatever they do to the value.
        EXPECT_EQ(menu.focus(), focus);
        EXPECT_EQ(menu.lines()[static_cast<std::size_t>(focus)].value, c.value)
            << menu.lines()[static_cast<std::size_t>(focus)].label;
    }
}

// On the play screen the second line is slot 2's. Its cycle passes each script at easy, normal and
// hard, then off, the free keyboard half, the pad and the built-in computer. Ten Rights bring it
// back to where it began, and Left walks the same cycle backwards.
TEST(Menu, SlotsCycleThroughControlsScriptsAndLevelsButShareNoKeyboardHalf) {
    Menu menu = menuOn(Screen::kPlay);
    focusOn(menu, ItemId::kSlot2);
    EXPECT_EQ(menu.lines()[1].value, "Computer: ai.lua, normal") << "the shipped player";
    std::vector<std::string> seen;
    for (int i = 0; i < 10; ++i) {
        menu.press(MenuKey::kRight);
        seen.push_back(menu.lines()[1].value);
    }
    // Slot 1 holds "keyboard left", so slot 2 skips it.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Computer: ai.lua, schwer", "Computer: mine.lua, leicht",
                                        "Computer: mine.lua, normal", "Computer: mine.lua, schwer",
                                        "aus", "Tastatur rechts", "Gamepad", "Computer",
                                        "Computer: ai.lua, leicht", "Computer: ai.lua, normal"}));
    menu.press(MenuKey::kLeft);
    EXPECT_EQ(menu.lines()[1].value, "Computer: ai.lua, leicht");

    // With no scripts on offer, the computer choice is the built-in player alone, and slot 2
    // starts on it.
    Menu builtIn(Settings(), {});
    focusOn(builtIn, ItemId::kPlay);
    builtIn.press(MenuKey::kChoose);
    EXPECT_EQ(builtIn.lines()[1].value, "Computer") << "no script to offer";
}

// The auto renderer's finding is kept once, and asked for again when the
// player picks a renderer.
TEST(Menu, TheRendererFoundIsKeptUntilTheRendererIsChosenAgain) {
    Menu menu = menuOn(Screen::kSettings);
    // The first report of a found renderer counts as a settings change; the same report again does
    // not.
    menu.rememberRendererFound(RendererSetting::kSoftware);
    EXPECT_TRUE(menu.takeSettingsChanged());
    menu.rememberRendererFound(RendererSetting::kSoftware);
    EXPECT_FALSE(menu.takeSettingsChanged());
    focusOn(menu, ItemId::kRenderer);
    // Right then Left leaves renderer on kAuto, and rendererFound is cleared back to kAuto as
    // well.
    pressAll(menu, {MenuKey::kRight, MenuKey::kLeft});
    EXPECT_EQ(menu.settings().renderer, RendererSetting::kAuto);
    EXPECT_EQ(menu.settings().rendererFound, RendererSetting::kAuto);
}

// Entering the play screen puts the focus on Start. Unchanged, it starts a local game with the
// left keyboard half in slot 1, the shipped script at normal in the others, no match (winsToTake
// 0) and no closing walls.
TEST(Menu, StartOptionsOfEachScreen) {
    Menu local = menuOn(Screen::kPlay);
    EXPECT_EQ(local.focusedItem(), ItemId::kStart);
    ASSERT_EQ(local.press(MenuKey::kChoose), MenuEvent::kStart);
    EXPECT_EQ(local.start().mode, NET_MODE_LOCAL);
    EXPECT_EQ(local.start().slots[0].control, SlotControl::kKeyboardLeft);
    for (int slot = 1; slot < 4; ++slot) {
        EXPECT_EQ(local.start().slots[slot].control, SlotControl::kComputer);
        EXPECT_EQ(local.start().slots[slot].script, "data/ai.lua");
        EXPECT_EQ(local.start().slots[slot].level, AiLevel::Normal);
    }
    EXPECT_EQ(local.start().winsToTake, 0);
    EXPECT_EQ(local.start().suddenDeathMs, 0);

    // Two on the keyboard, a hard script, a pad; first to 3 with walls from 90 s.
    focusOn(local, ItemId::kSlot2);
    // From 'ai.lua, normal' the steps go easy, built-in computer, pad, right keyboard half.
    pressAll(local, std::vector<MenuKey>(4, MenuKey::kLeft));  // .., pad, keyboard right
    focusOn(local, ItemId::kSlot3);
    // One Right gives ai.lua at hard.
    local.press(MenuKey::kRight);
    focusOn(local, ItemId::kSlot4);
    // Three Lefts go easy, built-in, pad.
    pressAll(local, std::vector<MenuKey>(3, MenuKey::kLeft));
    focusOn(local, ItemId::kMatch);
    pressAll(local, {MenuKey::kRight, MenuKey::kRight, MenuKey::kRight});
    focusOn(local, ItemId::kWalls);
    // Six 15 s steps make 90 s, sent as 90000 ms.
    pressAll(local, std::vector<MenuKey>(6, MenuKey::kRight));
    focusOn(local, ItemId::kStart);
    ASSERT_EQ(local.press(MenuKey::kChoose), MenuEvent::kStart);
    const GameStart& game = local.start();
    EXPECT_EQ(game.slots[1].control, SlotControl::kKeyboardRight);
    EXPECT_EQ(game.slots[2].control, SlotControl::kComputer);
    EXPECT_EQ(game.slots[2].script, "data/ai.lua");
    EXPECT_EQ(game.slots[2].level, AiLevel::Hard);
    EXPECT_EQ(game.slots[3].control, SlotControl::kPad);
    EXPECT_EQ(game.winsToTake, 3);
    EXPECT_EQ(game.suddenDeathMs, 90000);

    // The host screen also opens on Start but keeps its own slots: slot 1 is the left keyboard,
    // slot 2 is off, computers fill empty seats, and the port is 6779.
    Menu host = menuOn(Screen::kHost);
    ASSERT_EQ(host.press(MenuKey::kChoose), MenuEvent::kStart);
    EXPECT_EQ(host.start().mode, NET_MODE_SERVER);
    EXPECT_EQ(host.start().port, 6779);
    EXPECT_TRUE(host.start().aiFillEmptySlots);
    EXPECT_EQ(host.start().slots[0].control, SlotControl::kKeyboardLeft);
    EXPECT_EQ(host.start().slots[1].control, SlotControl::kOff);
    focusOn(host, ItemId::kPort);
    EXPECT_TRUE(host.wantsText());
    // Four erases empty the four-digit port, and typing keeps only digits, so '70x00' becomes
    // 7000.
    pressAll(host, {MenuKey::kErase, MenuKey::kErase, MenuKey::kErase, MenuKey::kErase});
    host.typeText("70x00");
    focusOn(host, ItemId::kHostComputers);
    // Choose toggles the computer filling off.
    host.press(MenuKey::kChoose);
    focusOn(host, ItemId::kStart);
    ASSERT_EQ(host.press(MenuKey::kChoose), MenuEvent::kStart);
    EXPECT_EQ(host.start().port, 7000);
    EXPECT_FALSE(host.start().aiFillEmptySlots);
}

// Each slot is cycled until it is off; the loop needs off to be in every slot's cycle.
TEST(Menu, StartIsRefusedWithAReason) {
    Menu nobody = menuOn(Screen::kPlay);
    for (const ItemId slot : {ItemId::kSlot1, ItemId::kSlot2, ItemId::kSlot3, ItemId::kSlot4}) {
        focusOn(nobody, slot);
        while (nobody.slots()[static_cast<int>(slot) - static_cast<int>(ItemId::kSlot1)].control !=
               SlotControl::kOff) {
            nobody.press(MenuKey::kRight);
        }
    }
    focusOn(nobody, ItemId::kStart);
    EXPECT_EQ(nobody.press(MenuKey::kChoose), MenuEvent::kNone);
    EXPECT_EQ(nobody.message(), "Mindestens ein Spieler muss mitspielen");

    // Empty, 0, and anything above 65535 are refused; five erases clear the four-digit default
    // with one to spare. A refusal returns kNone, sets the reason and keeps the host screen.
    for (const char* port : {"", "0", "65536", "99999"}) {
        Menu host = menuOn(Screen::kHost);
        focusOn(host, ItemId::kPort);
        pressAll(host, std::vector<MenuKey>(5, MenuKey::kErase));
        host.typeText(port);
        EXPECT_EQ(host.press(MenuKey::kChoose), MenuEvent::kNone) << port;
        EXPECT_EQ(host.message(), "Port muss 1 bis 65535 sein");
        EXPECT_EQ(host.screen(), Screen::kHost);
    }
}

TEST(Menu, JoinConnectsReportsFailuresAndRemembersServers) {
    Menu menu = menuOn(Screen::kJoin);
    EXPECT_TRUE(menu.wantsText());
    menu.typeText("not valid!");  // the blank and "!" can't be typed
    EXPECT_EQ(menu.address(), "notvalid");
    // Eight erases clear 'notvalid', one per character.
    pressAll(menu, std::vector<MenuKey>(8, MenuKey::kErase));
    menu.typeText("box:70000");
    // Port 70000 is out of range, so the whole address is refused and no event comes back.
    EXPECT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kNone);
    EXPECT_EQ(menu.message(), "Adresse ungültig");

    // One erase leaves 'box:7000', which connects, and the message echoes the host and port.
    menu.press(MenuKey::kErase);
    ASSERT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kConnect);
    EXPECT_EQ(menu.start().mode, NET_MODE_CLIENT);
    EXPECT_EQ(menu.start().host, "box");
    EXPECT_EQ(menu.start().port, 7000);
    EXPECT_EQ(menu.message(), "Verbinde mit box:7000 ...");

    // A failure keeps the join screen, puts the reason after a prefix and records nothing in the
    // settings.
    menu.joinFailed("Server voll");
    EXPECT_EQ(menu.screen(), Screen::kJoin);
    EXPECT_EQ(menu.message(), "Keine Verbindung: Server voll");
    EXPECT_FALSE(menu.takeSettingsChanged());

    pressAll(menu, std::vector<MenuKey>(8, MenuKey::kErase));
    menu.typeText("lanhost");
    // A bare host gets the default port 6779.
    ASSERT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kConnect);
    EXPECT_EQ(menu.start().port, 6779);
    // Only a success stores the server, kept as it was typed.
    menu.joinSucceeded();
    EXPECT_TRUE(menu.takeSettingsChanged());
    EXPECT_EQ(menu.settings().recentServers, std::vector<std::string>{"lanhost"});

    // A remembered server is one choice away.
    Menu later = menuOn(Screen::kJoin, menu.settings());
    EXPECT_EQ(later.address(), "lanhost");
    focusOn(later, ItemId::kRecent1);
    EXPECT_EQ(later.lines()[static_cast<std::size_t>(later.focus())].label, "Zuletzt: lanhost");
    EXPECT_EQ(later.press(MenuKey::kChoose), MenuEvent::kConnect);
    EXPECT_EQ(later.start().host, "lanhost");
    EXPECT_FALSE(later.start().watch);

    // Watching joins the same address without a seat.
    focusOn(later, ItemId::kWatch);
    EXPECT_EQ(later.lines()[static_cast<std::size_t>(later.focus())].label, "Zuschauen");
    EXPECT_EQ(later.press(MenuKey::kChoose), MenuEvent::kConnect);
    EXPECT_EQ(later.start().host, "lanhost");
    EXPECT_TRUE(later.start().watch);
}

TEST(Menu, BindingAKeyRefusesOneInUseAndEscapeCancels) {
    Menu menu = menuOn(Screen::kKeys);
    focusOn(menu, ItemId::kLeftBomb);
    menu.press(MenuKey::kChoose);
    ASSERT_TRUE(menu.awaitingKey());
    menu.pointAt(0);  // the mouse can't wander off while a key is awaited
    EXPECT_EQ(menu.focusedItem(), ItemId::kLeftBomb);

    // A taken key keeps the wait going and names the key in the message. A reserved key gets its
    // own message. A free key binds, ends the wait and marks the settings changed.
    menu.pressBindingKey(keys::kUp);
    EXPECT_TRUE(menu.awaitingKey());
    EXPECT_EQ(menu.message(), "Taste Up ist schon belegt");
    menu.pressBindingKey(keys::kReturn);
    EXPECT_EQ(menu.message(), "Diese Taste ist dem Spiel vorbehalten");
    menu.pressBindingKey(keys::kLeftShift);
    EXPECT_FALSE(menu.awaitingKey());
    EXPECT_EQ(menu.settings().keys.left[static_cast<int>(KeyAction::kBomb)], keys::kLeftShift);
    EXPECT_TRUE(menu.takeSettingsChanged());

    focusOn(menu, ItemId::kRightUp);
    menu.press(MenuKey::kChoose);
    // Cancelling stays on the keys screen, leaves the right side's keys as they were and marks
    // nothing changed.
    menu.press(MenuKey::kBack);  // a pad's B, like Escape
    EXPECT_FALSE(menu.awaitingKey());
    EXPECT_EQ(menu.screen(), Screen::kKeys);
    EXPECT_TRUE(menu.settings().keys.right == KeyBindings::defaults().right);
    EXPECT_FALSE(menu.takeSettingsChanged());

    focusOn(menu, ItemId::kResetKeys);
    // Reset restores every default; it counts as a change here because the left bomb had moved.
    menu.press(MenuKey::kChoose);
    EXPECT_TRUE(menu.settings().keys == KeyBindings::defaults());
    EXPECT_TRUE(menu.takeSettingsChanged());
}

// The pause screen opens on Resume, and Back resumes too. Up wraps to the last item, Quit; one
// more Up reaches Leave game, which returns to the title with Play focused.
TEST(Menu, PauseMenuResumesLeavesOrQuits) {
    Menu menu{Settings()};
    menu.showPause();
    EXPECT_EQ(menu.heading(), "Pause");
    EXPECT_EQ(menu.press(MenuKey::kBack), MenuEvent::kResume);
    EXPECT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kResume);
    menu.press(MenuKey::kUp);
    EXPECT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kQuit);
    menu.press(MenuKey::kUp);
    EXPECT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kLeaveGame);
    EXPECT_EQ(menu.screen(), Screen::kTitle);
    EXPECT_EQ(menu.focusedItem(), ItemId::kPlay);
}

// Indices outside the list leave the focus alone. A click points and chooses at once; choosing
// Host only changes the screen, so it reports kNone.
TEST(Menu, MouseFocusesAndChooses) {
    Menu menu{Settings()};
    menu.pointAt(99);
    menu.pointAt(-1);
    EXPECT_EQ(menu.focusedItem(), ItemId::kPlay);
    menu.pointAt(2);
    EXPECT_EQ(menu.focusedItem(), ItemId::kJoin);
    EXPECT_EQ(menu.click(6), MenuEvent::kQuit);  // below the controls
    EXPECT_EQ(menu.click(1), MenuEvent::kNone);
    EXPECT_EQ(menu.screen(), Screen::kHost);
}

// What the play and host screens chose comes back with the settings: a
// menu made from them shows and starts the same.
TEST(Menu, PlayAndHostChoicesAreKeptInTheSettings) {
    // Every play and host choice is moved off its default, so the round trip through the ini text
    // below has something to lose.
    Menu menu = menuOn(Screen::kPlay);
    focusOn(menu, ItemId::kSlot2);
    // ai.lua normal, then easy, then the built-in computer.
    pressAll(menu, {MenuKey::kLeft, MenuKey::kLeft});  // the built-in computer
    focusOn(menu, ItemId::kSlot3);
    // ai.lua hard, then mine.lua easy.
    pressAll(menu, {MenuKey::kRight, MenuKey::kRight});  // mine.lua, easy
    focusOn(menu, ItemId::kSlot4);
    pressAll(menu, {MenuKey::kLeft, MenuKey::kLeft, MenuKey::kLeft, MenuKey::kLeft});
    ASSERT_EQ(menu.slots()[3].control, SlotControl::kKeyboardRight);
    focusOn(menu, ItemId::kMatch);
    menu.press(MenuKey::kRight);
    menu.press(MenuKey::kRight);
    focusOn(menu, ItemId::kWalls);
    menu.press(MenuKey::kRight);
    // Play-screen choices count as settings changes as soon as they are made, before any start.
    EXPECT_TRUE(menu.takeSettingsChanged());
    menu.press(MenuKey::kBack);
    focusOn(menu, ItemId::kHost);
    menu.press(MenuKey::kChoose);
    focusOn(menu, ItemId::kHostComputers);
    menu.press(MenuKey::kChoose);
    focusOn(menu, ItemId::kPort);
    // One erase turns 6779 into 677, and typing 1 gives 6771.
    menu.press(MenuKey::kErase);
    menu.typeText("1");
    EXPECT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kStart);
    EXPECT_TRUE(menu.takeSettingsChanged());

    IniText ini;
    writeSettings(menu.settings(), ini);
    // Written out and read back, the settings must rebuild the same slots, match length, walls,
    // port and host choice.
    Menu again(readSettings(ini), kScripts);
    EXPECT_EQ(again.slots(), menu.slots());
    // The built-in computer is stored with an empty script, while a chosen script keeps its full
    // path.
    EXPECT_EQ(again.slots()[1].script, "");
    EXPECT_EQ(again.slots()[2].script, "/home/p/scripts/mine.lua");
    EXPECT_EQ(again.matchWins(), 2);
    // The single Right above set the walls to one step.
    EXPECT_EQ(again.wallsS(), kWallsStepS);
    EXPECT_EQ(again.portText(), "6771");
    focusOn(again, ItemId::kHost);
    again.press(MenuKey::kChoose);
    focusOn(again, ItemId::kStart);
    ASSERT_EQ(again.press(MenuKey::kChoose), MenuEvent::kStart);
    EXPECT_FALSE(again.start().aiFillEmptySlots);
    EXPECT_EQ(again.start().port, 6771);
}

// A script that is no longer there plays as the computers start; a keyboard
// half an edited file names twice plays one corner.
TEST(Menu, KeptSlotsThatCannotBeAsTheyWere) {
    // Slot 2 names a script not on offer, and the expected fallback is the first listed script
    // with its level kept. Slot 3 repeats slot 1's keyboard half and is turned off; slot 4 stays
    // the built-in player.
    Settings settings;
    settings.slots[0] = SlotSetting{SlotControl::kKeyboardLeft, "", AiLevel::Normal};
    settings.slots[1] = SlotSetting{SlotControl::kComputer, "gone.lua", AiLevel::Hard};
    settings.slots[2] = SlotSetting{SlotControl::kKeyboardLeft, "", AiLevel::Normal};
    settings.slots[3] = SlotSetting{SlotControl::kComputer, "", AiLevel::Normal};
    const Menu menu(settings, kScripts);
    EXPECT_EQ(menu.slots()[1].control, SlotControl::kComputer);
    EXPECT_EQ(menu.slots()[1].script, "data/ai.lua");
    EXPECT_EQ(menu.slots()[1].level, AiLevel::Hard);
    EXPECT_EQ(menu.slots()[2].control, SlotControl::kOff);
    EXPECT_EQ(menu.slots()[3].script, "") << "the built-in player";
}

// The controls screen shows the keys as they are bound, the left player's
// beside the right one's, and the pads' buttons; Escape leads back.
TEST(Menu, TheControlsScreenShowsBothKeyboardPlayersAndThePads) {
    Settings settings;
    settings.keys.left[static_cast<int>(KeyAction::kBomb)] = keys::kLeftShift;
    // With the left bomb rebound, the lines must show the stored keys, not the defaults.
    Menu menu = menuOn(Screen::kControls, settings);
    EXPECT_EQ(menu.heading(), "Steuerung");
    const std::vector<MenuLine> lines = menu.lines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].value, "Links  |  Rechts");
    EXPECT_EQ(lines[1].label, "hoch");
    EXPECT_EQ(lines[1].value, "W  |  Up");
    EXPECT_EQ(lines[5].label, "Bombe");
    EXPECT_EQ(lines[5].value, "Left Shift  |  Right Ctrl");
    EXPECT_EQ(lines[6].label, "Gamepad");
    EXPECT_NE(lines[6].value.find("A: Bombe"), std::string::npos) << lines[6].value;
    // The screen opens on Back.
    EXPECT_EQ(menu.focusedItem(), ItemId::kBack);

    // Choosing a line changes nothing.
    focusOn(menu, ItemId::kControlBomb);
    EXPECT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kNone);
    EXPECT_EQ(menu.screen(), Screen::kControls);
    EXPECT_FALSE(menu.takeSettingsChanged());

    // Back here returns to the title with Controls focused and reports kNone, unlike Back on the
    // title itself.
    EXPECT_EQ(menu.press(MenuKey::kBack), MenuEvent::kNone);
    EXPECT_EQ(menu.screen(), Screen::kTitle);
    EXPECT_EQ(menu.focusedItem(), ItemId::kControls);
}

// In both languages each screen must have the same line count, a different heading and different
// labels, except the words both languages share.
TEST(Menu, EveryScreenSpeaksTheChosenLanguage) {
    Settings english;
    english.language = Language::kEnglish;
    for (const Screen screen : {Screen::kPlay, Screen::kHost, Screen::kJoin, Screen::kSettings,
                                Screen::kKeys, Screen::kControls}) {
        Menu de = menuOn(screen);
        Menu en = menuOn(screen, english);
        ASSERT_EQ(de.lines().size(), en.lines().size());
        EXPECT_NE(de.heading(), en.heading());
        for (std::size_t i = 0; i < de.lines().size(); ++i) {
            const std::string label = de.lines()[i].label;
            const bool sameWord =
                label == "Port" || label == "Renderer" || label == "Match" || label == "Gamepad";
            EXPECT_TRUE(sameWord || label != en.lines()[i].label) << label;
        }
    }
}

TEST(Menu, JoinListsGamesFoundOnTheNetworkAndJoinsTheChosenOne) {
    Settings settings;
    settings.recentServers = {"lanhost"};
    // With one remembered server, the screen searches for games as soon as it opens.
    Menu menu = menuOn(Screen::kJoin, settings);
    EXPECT_TRUE(menu.searchesGames());
    focusOn(menu, ItemId::kRecent1);
    const FoundGameLine open{"192.0.2.7:6790", "keller-pc", 1, 2, 16};
    const FoundGameLine full{"192.0.2.8:6779", "a-very-long-host-name-indeed", 4, 0, 15};
    // Found games go between Watch and the recent servers, and the focus follows the item it was
    // on, not its index.
    menu.setFoundGames({open, full});
    EXPECT_EQ(menu.focusedItem(), ItemId::kRecent1) << "the focus stays where it was";
    EXPECT_EQ(menu.items(), (std::vector<ItemId>{ItemId::kAddress, ItemId::kConnect, ItemId::kWatch,
                                                 ItemId::kFound1, ItemId::kFound2, ItemId::kRecent1,
                                                 ItemId::kBack}));

    focusOn(menu, ItemId::kFound1);
    MenuLine line = menu.lines()[static_cast<std::size_t>(menu.focus())];
    // The label joins the host's name with the port taken from its address; the value counts the
    // players out of four and the free seats.
    EXPECT_EQ(line.label, "Im Netz: keller-pc:6790");
    EXPECT_EQ(line.value, "1/4 Spieler, 2 frei");
    ASSERT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kConnect);
    EXPECT_EQ(menu.start().host, "192.0.2.7");
    EXPECT_EQ(menu.start().port, 6790);
    EXPECT_FALSE(menu.start().watch);
    menu.joinFailed("Server voll");

    // A full game is watched.
    focusOn(menu, ItemId::kFound2);
    line = menu.lines()[static_cast<std::size_t>(menu.focus())];
    // A long name is cut to its first ten characters plus '..', and a game with no free seat is
    // joined as a watcher.
    EXPECT_EQ(line.label, "Im Netz: a-very-lon..:6779");
    EXPECT_EQ(line.value, "4/4 Spieler, voll");
    ASSERT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kConnect);
    EXPECT_EQ(menu.start().port, 6779);
    EXPECT_TRUE(menu.start().watch);

    // The first game goes: the focus stays on the second, now first in the list.
    menu.setFoundGames({full});
    EXPECT_EQ(menu.focusedItem(), ItemId::kFound1);
    EXPECT_EQ(menu.message(), "Verbinde mit 192.0.2.8:6779 ...") << "a new list keeps the message";

    // Leaving the screen ends the search.
    focusOn(menu, ItemId::kBack);
    menu.press(MenuKey::kChoose);
    EXPECT_FALSE(menu.searchesGames());
}

// Found games fill what is left of a fixed row count. Five recent servers plus Address, Connect,
// Watch and Back take nine of twelve rows, leaving three found rows of the ten offered.
TEST(Menu, FoundGamesTakeTheRowsTheRecentServersLeaveAndSpeakEnglish) {
    Settings settings;
    settings.language = Language::kEnglish;
    settings.recentServers = {"a", "b", "c", "d", "e"};
    Menu menu = menuOn(Screen::kJoin, settings);
    menu.setFoundGames(std::vector<FoundGameLine>(10, {"192.0.2.9:6779", "", 0, 3, 16}));
    EXPECT_EQ(menu.items().size(), 12u);
    focusOn(menu, ItemId::kFound3);
    const MenuLine line = menu.lines()[static_cast<std::size_t>(menu.focus())];
    EXPECT_EQ(line.label, "Network: 192.0.2.9:6779") << "no name: the address";
    EXPECT_EQ(line.value, "0/4 players, 3 free");

    Settings none;
    Menu roomy = menuOn(Screen::kJoin, none);
    roomy.setFoundGames(std::vector<FoundGameLine>(10, {"192.0.2.9:6779", "x", 0, 3, 16}));
    // Without recent servers, the found rows stop at kFoundShown.
    EXPECT_EQ(roomy.items().size(), 3 + Menu::kFoundShown + 1);
}

}  // namespace
