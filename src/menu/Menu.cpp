/*
 * Runs the game's menu as a set of screens, each a list of items that enter rebuilds and focuses.
 * Input arrives through press, click, pointAt, typeText and pressBindingKey. Each one moves the
 * focus, changes a value or starts an action, and actions come back as a MenuEvent, with what they
 * need left in mStart or mReplayToPlay. Edits go into the menu's copy of the settings and set a
 * flag that takeSettingsChanged reads and clears. Choosing a key binding opens a waiting state in
 * which only pressBindingKey and Back have any effect.
 */
#include "Menu.h"

#include <algorithm>

namespace {

// Five digits hold any port up to 65535; startHost refuses larger numbers.
constexpr std::size_t kMaxPortChars = 5;
// The same code as keys::kEscape; pressBindingKey treats it as cancelling, not as a key to bind.
constexpr int kEscapeKey = 41;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Left and right stop at the ends; choosing steps up and starts over.
void stepNumber(int& value, int min, int max, int step, bool wrap) {
    // With value 9, max 10 and step 2, next is 11: Left or Right stop it at 10, while choosing
    // wraps it to min.
    const int next = value + step;
    if (next > max) {
        value = wrap ? min : max;
    } else if (next < min) {
        value = wrap ? max : min;
    } else {
        value = next;
    }
}

// The ten binding items are consecutive from kLeftUp, as enter builds them. Indexes 0 to 4 belong
// to the left player and 5 to 9 to the right.
int bindingIndex(ItemId id) {
    return static_cast<int>(id) - static_cast<int>(ItemId::kLeftUp);
}

bool isBinding(ItemId id) {
    // Ids before kLeftUp give a negative index and are excluded.
    return bindingIndex(id) >= 0 && id <= ItemId::kRightBomb;
}

bool isSlot(ItemId id) {
    return id >= ItemId::kSlot1 && id <= ItemId::kSlot4;
}

bool isRecent(ItemId id) {
    return id >= ItemId::kRecent1 && id <= ItemId::kRecent5;
}

bool isFound(ItemId id) {
    return id >= ItemId::kFound1 && id <= ItemId::kFound8;
}

// Meaningful only for ids where isFound holds; callers also check the result against mFound's
// size.
std::size_t foundIndex(ItemId id) {
    return static_cast<std::size_t>(id) - static_cast<std::size_t>(ItemId::kFound1);
}

// Rows the join screen has room for above its message line.
constexpr std::size_t kJoinRows = 12;

KeyboardSide bindingSide(ItemId id) {
    return bindingIndex(id) < kKeyActionCount ? KeyboardSide::kLeft : KeyboardSide::kRight;
}

KeyAction bindingAction(ItemId id) {
    // Index 6 gives the right side and action 1, which is kDown.
    return static_cast<KeyAction>(bindingIndex(id) % kKeyActionCount);
}

}  // namespace

Menu::Menu(const Settings& settings, std::vector<ScriptChoice> scripts)
    : mSettings(settings), mScripts(std::move(scripts)) {
    // Every slot but the first starts as a computer with the first script, or with an empty path
    // when no scripts were given.
    const std::string firstScript = mScripts.empty() ? std::string() : mScripts.front().path;
    mSlots[0].control = SlotControl::kKeyboardLeft;
    for (std::size_t i = 1; i < mSlots.size(); ++i) {
        mSlots[i].control = SlotControl::kComputer;
        mSlots[i].script = firstScript;
    }
    // Saved slots then replace those defaults one by one; a slot with no saved value keeps its
    // default.
    for (std::size_t i = 0; i < mSlots.size(); ++i) {
        const std::optional<SlotSetting>& kept = mSettings.slots[i];
        if (!kept) {
            continue;
        }
        SlotChoice choice;
        choice.control = kept->control;
        if (choice.control == SlotControl::kComputer) {
            choice.level = kept->level;
            // A script that is gone plays as the computers start.
            choice.script = kept->script.empty() ? std::string() : firstScript;
            // Scripts are stored by name and played by path. A matching name replaces the fallback
            // chosen above, so an unknown name ends up with the first script.
            for (const ScriptChoice& script : mScripts) {
                if (script.name == kept->script) {
                    choice.script = script.path;
                }
            }
        }
        mSlots[i] = choice;
    }
    // A keyboard half plays one corner: an edited file may name it twice.
    for (std::size_t i = 0; i < mSlots.size(); ++i) {
        // A later slot that names the same keyboard half as an earlier one is reset to a default
        // SlotChoice; the earliest slot keeps that half.
        for (std::size_t before = 0; before < i; ++before) {
            const bool keyboard = mSlots[i].control == SlotControl::kKeyboardLeft ||
                                  mSlots[i].control == SlotControl::kKeyboardRight;
            if (keyboard && mSlots[before].control == mSlots[i].control) {
                mSlots[i] = SlotChoice();
            }
        }
    }
    mMatchWins = mSettings.matchWins;
    mWallsS = mSettings.wallsS;
    mPortText = std::to_string(mSettings.hostPort);
    mHostComputers = mSettings.hostComputers;
    if (!mSettings.recentServers.empty()) {
        mAddress = mSettings.recentServers.front();
    }
    enter(Screen::kTitle, ItemId::kPlay);
}

void Menu::enter(Screen screen, ItemId focusOn) {
    // Entering any screen drops its message, a pending key capture and a pending delete
    // confirmation, so callers must set a message only after enter.
    mScreen = screen;
    mMessage.clear();
    mAwaitingKey = false;
    mConfirmDelete = false;
    switch (screen) {
        case Screen::kTitle:
            mItems = {ItemId::kPlay,    ItemId::kHost,     ItemId::kJoin, ItemId::kSettings,
                      ItemId::kReplays, ItemId::kControls, ItemId::kQuit};
            break;
        case Screen::kControls:
            mItems = {ItemId::kControlsSides, ItemId::kControlUp,        ItemId::kControlDown,
                      ItemId::kControlLeft,   ItemId::kControlRight,     ItemId::kControlBomb,
                      ItemId::kControlsPad,   ItemId::kControlsMorePads, ItemId::kControlsGame,
                      ItemId::kBack};
            break;
        case Screen::kReplays: {
            mItems.clear();
            const std::size_t count = mRecordings.list().size();
            // Items are made only for the window of kReplaysShown recordings starting at
            // mReplayTop. Their ids count from kReplay0 by position in the whole list, so choose
            // can recover the index.
            for (std::size_t i = mReplayTop; i < count && i < mReplayTop + kReplaysShown; ++i) {
                mItems.push_back(
                    static_cast<ItemId>(static_cast<std::size_t>(ItemId::kReplay0) + i));
            }
            mItems.push_back(ItemId::kBack);
            if (count == 0) {
                mMessage = text(TextId::kNoReplays);
            }
            break;
        }
        case Screen::kReplay:
            mItems = {ItemId::kPlayReplay, ItemId::kDeleteReplay, ItemId::kBack};
            break;
        case Screen::kPlay:
            mItems = {ItemId::kSlot1, ItemId::kSlot2, ItemId::kSlot3, ItemId::kSlot4,
                      ItemId::kMatch, ItemId::kWalls, ItemId::kStart, ItemId::kBack};
            break;
        case Screen::kHost:
            mItems = {ItemId::kPort,  ItemId::kHostComputers, ItemId::kMatch,
                      ItemId::kWalls, ItemId::kStart,         ItemId::kBack};
            break;
        case Screen::kJoin:
            mItems = joinItems();
            break;
        case Screen::kSettings:
            mItems = {ItemId::kFullscreen,    ItemId::kRenderer, ItemId::kMusicVolume,
                      ItemId::kEffectsVolume, ItemId::kKeys,     ItemId::kLanguage,
                      ItemId::kRecordGames,   ItemId::kBack};
            break;
        case Screen::kPause:
            mItems = {ItemId::kResume, ItemId::kLeaveGame, ItemId::kQuit};
            break;
        case Screen::kKeys:
            mItems.clear();
            for (int i = 0; i < 2 * kKeyActionCount; ++i) {
                mItems.push_back(static_cast<ItemId>(static_cast<int>(ItemId::kLeftUp) + i));
            }
            mItems.push_back(ItemId::kResetKeys);
            mItems.push_back(ItemId::kBack);
            break;
    }
    // A focus item that is not on the new screen falls back to the first item.
    const auto at = std::find(mItems.begin(), mItems.end(), focusOn);
    mFocus = at == mItems.end() ? 0 : static_cast<int>(at - mItems.begin());
}

std::vector<ItemId> Menu::joinItems() const {
    std::vector<ItemId> items = {ItemId::kAddress, ItemId::kConnect, ItemId::kWatch};
    // The rows left for found games are 12 minus the three fixed items, the recent servers and
    // Back. With two recent servers that leaves six, which kFoundShown and the number of known
    // games can cap further.
    const std::size_t room = kJoinRows - items.size() - mSettings.recentServers.size() - 1;
    for (std::size_t i = 0; i < mFound.size() && i < room && i < kFoundShown; ++i) {
        items.push_back(static_cast<ItemId>(static_cast<std::size_t>(ItemId::kFound1) + i));
    }
    for (std::size_t i = 0; i < mSettings.recentServers.size(); ++i) {
        items.push_back(static_cast<ItemId>(static_cast<int>(ItemId::kRecent1) + i));
    }
    items.push_back(ItemId::kBack);
    return items;
}

void Menu::setFoundGames(std::vector<FoundGameLine> games) {
    // The focus stays on its item, a found game on that game while it is listed.
    const ItemId focused = focusedItem();
    std::string focusedGame;
    if (isFound(focused) && foundIndex(focused) < mFound.size()) {
        focusedGame = mFound[foundIndex(focused)].address;
    }
    mFound = std::move(games);
    // Away from the join screen the list is only stored, for joinItems to use when the screen is
    // entered.
    if (mScreen != Screen::kJoin) {
        return;
    }
    mItems = joinItems();
    ItemId focusOn = focused;
    // If the focused game was at index 2 and is now listed first, the focus moves to kFound1. A
    // game that is no longer listed leaves the old id, which may land on another game or fall back
    // to the first item.
    for (std::size_t i = 0; !focusedGame.empty() && i < mFound.size(); ++i) {
        if (mFound[i].address == focusedGame) {
            focusOn = static_cast<ItemId>(static_cast<std::size_t>(ItemId::kFound1) + i);
        }
    }
    const auto at = std::find(mItems.begin(), mItems.end(), focusOn);
    mFocus = at == mItems.end() ? 0 : static_cast<int>(at - mItems.begin());
}

MenuEvent Menu::press(MenuKey key) {
    if (mAwaitingKey) {
        // While a binding waits, Back cancels it as Escape would; the other menu keys are ignored.
        if (key == MenuKey::kBack) {
            pressBindingKey(kEscapeKey);
        }
        return MenuEvent::kNone;
    }
    switch (key) {
        case MenuKey::kUp:
            moveFocus(-1);
            break;
        case MenuKey::kDown:
            moveFocus(1);
            break;
        case MenuKey::kLeft:
            change(-1, false);
            break;
        case MenuKey::kRight:
            change(1, false);
            break;
        case MenuKey::kChoose:
            return choose();
        case MenuKey::kBack:
            // Back quits from the title and resumes from the pause screen; elsewhere it goes up
            // one screen.
            if (mScreen == Screen::kTitle) {
                return MenuEvent::kQuit;
            }
            if (mScreen == Screen::kPause) {
                return MenuEvent::kResume;
            }
            goBack();
            break;
        case MenuKey::kErase:
            // Erase only edits the text field in focus; on other items it does nothing.
            if (focusedItem() == ItemId::kAddress && !mAddress.empty()) {
                mAddress.pop_back();
            } else if (focusedItem() == ItemId::kPort && !mPortText.empty()) {
                mPortText.pop_back();
            }
            break;
    }
    return MenuEvent::kNone;
}

void Menu::showPause(bool standsStill) {
    mPauseStandsStill = standsStill;
    enter(Screen::kPause, ItemId::kResume);
}

void Menu::showTitle() {
    enter(Screen::kTitle, ItemId::kPlay);
}

void Menu::pointAt(int index) {
    if (!mAwaitingKey && index >= 0 && index < static_cast<int>(mItems.size())) {
        // Pointing at another item cancels a pending delete, just as keyboard moves do in
        // moveFocus.
        if (index != mFocus && mConfirmDelete) {
            mConfirmDelete = false;
            mMessage.clear();
        }
        mFocus = index;
    }
}

MenuEvent Menu::click(int index) {
    if (mAwaitingKey || index < 0 || index >= static_cast<int>(mItems.size())) {
        return MenuEvent::kNone;
    }
    // A click both focuses and chooses, so it acts like moving there and pressing choose.
    mFocus = index;
    return choose();
}

void Menu::typeText(const std::string& text) {
    if (mAwaitingKey) {
        return;
    }
    for (const char c : text) {
        // Characters are filtered one by one. A character the focused field does not allow, or one
        // past the field's length limit, is dropped; the rest of the text is still typed.
        if (focusedItem() == ItemId::kAddress && isAddressChar(c) &&
            mAddress.size() < kMaxAddressChars) {
            mAddress += c;
        } else if (focusedItem() == ItemId::kPort && isDigit(c) &&
                   mPortText.size() < kMaxPortChars) {
            mPortText += c;
        }
    }
}

bool Menu::wantsText() const {
    return !mAwaitingKey && (focusedItem() == ItemId::kAddress || focusedItem() == ItemId::kPort);
}

void Menu::moveFocus(int step) {
    // The recordings screen moves through all recordings, not only the items shown, so it has its
    // own movement.
    if (mScreen == Screen::kReplays) {
        moveInRecordings(step);
        return;
    }
    if (mConfirmDelete) {
        mConfirmDelete = false;
        mMessage.clear();
    }
    const int count = static_cast<int>(mItems.size());
    // Adding count keeps the sum non-negative before the modulo: with eight items, focus 0 and
    // step -1 give 7. Every screen's list holds at least one item, so count is never zero.
    mFocus = (mFocus + step + count) % count;
}

void Menu::goBack() {
    switch (mScreen) {
        case Screen::kKeys:
            enter(Screen::kSettings, ItemId::kKeys);
            break;
        case Screen::kPlay:
            enter(Screen::kTitle, ItemId::kPlay);
            break;
        case Screen::kHost:
            enter(Screen::kTitle, ItemId::kHost);
            break;
        case Screen::kJoin:
            enter(Screen::kTitle, ItemId::kJoin);
            break;
        case Screen::kReplays:
            enter(Screen::kTitle, ItemId::kReplays);
            break;
        case Screen::kControls:
            enter(Screen::kTitle, ItemId::kControls);
            break;
        case Screen::kReplay:
            // Back from one recording returns to the list with that recording focused.
            showRecordings(mChosenReplay);
            break;
        case Screen::kSettings:
        case Screen::kTitle:
        case Screen::kPause:
            // The settings, title and pause screens all lead to the title with Settings focused.
            enter(Screen::kTitle, ItemId::kSettings);
            break;
    }
}

MenuEvent Menu::choose() {
    const ItemId id = focusedItem();
    if (isBinding(id)) {
        mAwaitingKey = true;
        mMessage = text(TextId::kPressKey);
        return MenuEvent::kNone;
    }
    // Recording ids are every id from kReplay0 on, so they must come after every other ItemId. The
    // index is a position in the whole recordings list.
    if (id >= ItemId::kReplay0) {
        mChosenReplay = static_cast<std::size_t>(id) - static_cast<std::size_t>(ItemId::kReplay0);
        enter(Screen::kReplay, ItemId::kPlayReplay);
        return MenuEvent::kNone;
    }
    if (isRecent(id)) {
        // Choosing a recent server puts it in the address field and connects at once.
        mAddress = mSettings.recentServers[static_cast<std::size_t>(id) -
                                           static_cast<std::size_t>(ItemId::kRecent1)];
        return connect(mAddress);
    }
    if (isFound(id) && foundIndex(id) < mFound.size()) {
        // A full game with room for watchers is watched.
        const FoundGameLine& game = mFound[foundIndex(id)];
        const MenuEvent event = connect(game.address);
        // watch is set after connect because connect resets mStart. It asks to watch only when the
        // connect was accepted, the game has no free slot and there is room for watchers.
        mStart.watch = event == MenuEvent::kConnect && game.freeSlots == 0 && game.watcherRoom > 0;
        return event;
    }
    switch (id) {
        case ItemId::kPlay:
            enter(Screen::kPlay, ItemId::kStart);
            return MenuEvent::kNone;
        case ItemId::kHost:
            enter(Screen::kHost, ItemId::kStart);
            return MenuEvent::kNone;
        case ItemId::kJoin:
            enter(Screen::kJoin, ItemId::kAddress);
            return MenuEvent::kNone;
        case ItemId::kSettings:
            enter(Screen::kSettings, ItemId::kFullscreen);
            return MenuEvent::kNone;
        case ItemId::kReplays:
            // refresh is called each time the list is opened from the title, before any item is
            // built.
            mRecordings.refresh();
            showRecordings(0);
            return MenuEvent::kNone;
        case ItemId::kPlayReplay:
        case ItemId::kDeleteReplay:
            return chooseInReplay(id);
        case ItemId::kKeys:
            enter(Screen::kKeys, ItemId::kLeftUp);
            return MenuEvent::kNone;
        case ItemId::kControls:
            enter(Screen::kControls, ItemId::kBack);
            return MenuEvent::kNone;
        case ItemId::kQuit:
            return MenuEvent::kQuit;
        case ItemId::kResume:
            return MenuEvent::kResume;
        case ItemId::kLeaveGame:
            showTitle();
            return MenuEvent::kLeaveGame;
        case ItemId::kBack:
            goBack();
            return MenuEvent::kNone;
        case ItemId::kStart:
            // The same Start item launches a host game on the host screen and a local game on the
            // play screen.
            return mScreen == Screen::kHost ? startHost() : startLocal();
        case ItemId::kConnect:
        case ItemId::kAddress:
            return connect(mAddress);
        case ItemId::kWatch: {
            const MenuEvent event = connect(mAddress);
            // Set after connect, which resets mStart when the address is valid.
            mStart.watch = true;
            return event;
        }
        case ItemId::kPort:
            return startHost();
        case ItemId::kResetKeys:
            mSettings.keys = KeyBindings::defaults();
            settingsChanged();
            mMessage = text(TextId::kKeysReset);
            return MenuEvent::kNone;
        default:
            // Choosing a value item steps it up and wraps past the top, unlike Right, which stops
            // there.
            change(1, true);
            return MenuEvent::kNone;
    }
}

void Menu::change(int step, bool wrap) {
    const ItemId id = focusedItem();
    if (isSlot(id)) {
        cycleSlot(static_cast<int>(id) - static_cast<int>(ItemId::kSlot1), step);
        // Every slot, match and walls change is written back to the settings at once through
        // keepChoices.
        keepChoices();
        return;
    }
    switch (id) {
        case ItemId::kMatch:
            stepNumber(mMatchWins, 0, kMaxMatchWins, step, wrap);
            keepChoices();
            break;
        case ItemId::kWalls:
            // The walls time moves in steps of kWallsStepS seconds, between 0 and kMaxWallsS.
            stepNumber(mWallsS, 0, kMaxWallsS, step * kWallsStepS, wrap);
            keepChoices();
            break;
        case ItemId::kHostComputers:
            mHostComputers = !mHostComputers;
            keepChoices();
            break;
        case ItemId::kFullscreen:
            mSettings.fullscreen = !mSettings.fullscreen;
            settingsChanged();
            break;
        case ItemId::kRecordGames:
            mSettings.recordGames = !mSettings.recordGames;
            settingsChanged();
            break;
        case ItemId::kRenderer: {
            int renderer = static_cast<int>(mSettings.renderer);
            // The three renderer values always wrap, even from Left and Right.
            stepNumber(renderer, 0, 2, step, true);
            mSettings.renderer = static_cast<RendererSetting>(renderer);
            mSettings.rendererFound = RendererSetting::kAuto;  // auto asks again
            mMessage = text(TextId::kRendererNextStart);
            settingsChanged();
            break;
        }
        case ItemId::kMusicVolume:
            stepNumber(mSettings.musicVolume, 0, kMaxVolume, step, wrap);
            settingsChanged();
            break;
        case ItemId::kEffectsVolume:
            stepNumber(mSettings.effectsVolume, 0, kMaxVolume, step, wrap);
            settingsChanged();
            break;
        case ItemId::kLanguage:
            mSettings.language =
                mSettings.language == Language::kGerman ? Language::kEnglish : Language::kGerman;
            settingsChanged();
            break;
        default:
            break;  // actions and text fields have no value to step
    }
}

std::vector<SlotChoice> Menu::slotOptions() const {
    // The cycle runs left keyboard, right keyboard, pad and plain computer, then each script at
    // Easy, Normal and Hard, then off. With two scripts that is 4 + 6 + 1 = 11 options.
    std::vector<SlotChoice> options = {{SlotControl::kKeyboardLeft, "", AiLevel::Normal},
                                       {SlotControl::kKeyboardRight, "", AiLevel::Normal},
                                       {SlotControl::kPad, "", AiLevel::Normal},
                                       {SlotControl::kComputer, "", AiLevel::Normal}};
    for (const ScriptChoice& script : mScripts) {
        for (const AiLevel level : {AiLevel::Easy, AiLevel::Normal, AiLevel::Hard}) {
            options.push_back({SlotControl::kComputer, script.path, level});
        }
    }
    options.push_back({SlotControl::kOff, "", AiLevel::Normal});
    return options;
}

void Menu::cycleSlot(int slot, int step) {
    const std::vector<SlotChoice> options = slotOptions();
    const int count = static_cast<int>(options.size());
    SlotChoice& current = mSlots[static_cast<std::size_t>(slot)];
    const auto found = std::find(options.begin(), options.end(), current);
    // A slot that matches no option starts stepping from index 0.
    int index = found == options.end() ? 0 : static_cast<int>(found - options.begin());
    for (int tries = 0; tries < count; ++tries) {
        // At most count steps are tried; each moves one option in the step's direction and wraps
        // at the ends.
        index = (index + step + count) % count;
        const SlotChoice& option = options[static_cast<std::size_t>(index)];
        const bool keyboard = option.control == SlotControl::kKeyboardLeft ||
                              option.control == SlotControl::kKeyboardRight;
        bool heldByOther = false;
        for (int other = 0; other < 4; ++other) {
            heldByOther =
                heldByOther || (other != slot && mSlots[static_cast<std::size_t>(other)] == option);
        }
        // One keyboard half per player; pads and computers come as often as asked.
        if (!keyboard || !heldByOther) {
            current = option;
            return;
        }
    }
}

MenuEvent Menu::startLocal() {
    // At least one slot must be in play; otherwise a message is shown and nothing starts.
    const bool anyone = std::any_of(mSlots.begin(), mSlots.end(), [](const SlotChoice& s) {
        return s.control != SlotControl::kOff;
    });
    if (!anyone) {
        mMessage = text(TextId::kNobodyPlays);
        return MenuEvent::kNone;
    }
    mStart = GameStart();
    mStart.mode = NET_MODE_LOCAL;
    mStart.slots = mSlots;
    mStart.winsToTake = mMatchWins;
    // The walls setting is in seconds and the start is given in milliseconds: 30 s gives 30000.
    mStart.suddenDeathMs = mWallsS * 1000;
    return MenuEvent::kStart;
}

MenuEvent Menu::startHost() {
    // An empty field reads as 0 and is refused, as is anything above 65535. The field holds at
    // most five digits, so stol sees at most 99999.
    const long port = mPortText.empty() ? 0 : std::stol(mPortText);
    if (port < 1 || port > 65535) {
        mMessage = text(TextId::kBadPort);
        return MenuEvent::kNone;
    }
    // The port is saved only when it differs, so an unchanged value does not flag the settings.
    if (mSettings.hostPort != port) {
        mSettings.hostPort = static_cast<std::uint16_t>(port);
        settingsChanged();
    }
    mStart = GameStart();
    mStart.mode = NET_MODE_SERVER;
    mStart.port = static_cast<std::uint16_t>(port);
    mStart.aiFillEmptySlots = mHostComputers;
    // The host always plays slot 0 on the left keyboard half.
    mStart.slots[0].control = SlotControl::kKeyboardLeft;
    mStart.winsToTake = mMatchWins;
    mStart.suddenDeathMs = mWallsS * 1000;
    return MenuEvent::kStart;
}

MenuEvent Menu::connect(const std::string& address) {
    std::string host;
    // port starts from a fresh GameStart's port, and that is the value parseServerAddress
    // receives.
    std::uint16_t port = GameStart().port;
    if (!parseServerAddress(address, host, port)) {
        // A bad address leaves mStart as it was and returns no event.
        mMessage = text(TextId::kBadAddress);
        return MenuEvent::kNone;
    }
    mStart = GameStart();
    mStart.mode = NET_MODE_CLIENT;
    mStart.host = host;
    mStart.port = port;
    mStart.slots[0].control = SlotControl::kKeyboardLeft;
    mMessage = menuText(TextId::kConnecting, mSettings.language, address);
    // The typed or chosen address is kept so that joinSucceeded can add it to the recent servers.
    mAddress = address;
    return MenuEvent::kConnect;
}

void Menu::joinFailed(const std::string& reason) {
    mMessage = menuText(TextId::kJoinFailed, mSettings.language, reason);
}

void Menu::joinSucceeded() {
    mSettings.rememberServer(mAddress);
    settingsChanged();
    mMessage.clear();
    if (mScreen == Screen::kJoin) {
        // The join screen is entered again to rebuild its items after the recent list changed; the
        // focus returns to the address field.
        enter(Screen::kJoin, ItemId::kAddress);  // the recent list changed
    }
}

void Menu::pressBindingKey(int key) {
    if (!mAwaitingKey) {
        return;
    }
    // Escape always cancels the capture and can never be bound.
    if (key == kEscapeKey) {
        mAwaitingKey = false;
        mMessage.clear();
        return;
    }
    const ItemId id = focusedItem();
    switch (bindKey(mSettings.keys, bindingSide(id), bindingAction(id), key)) {
        case BindResult::kBound:
            mAwaitingKey = false;
            mMessage.clear();
            settingsChanged();
            break;
        // On kTaken and kNotBindable the capture stays open, so the player can try another key.
        case BindResult::kTaken:
            mMessage = menuText(TextId::kKeyTaken, mSettings.language, keyName(key));
            break;
        case BindResult::kNotBindable:
            mMessage = text(TextId::kKeyNotBindable);
            break;
    }
}

void Menu::rememberRendererFound(RendererSetting found) {
    if (mSettings.rendererFound != found) {
        mSettings.rendererFound = found;
        settingsChanged();
    }
}

bool Menu::takeSettingsChanged() {
    // Reading and clearing happen in one call, so each batch of changes is reported once.
    const bool changed = mSettingsChanged;
    mSettingsChanged = false;
    return changed;
}

void Menu::settingsChanged() {
    mSettingsChanged = true;
}

void Menu::keepChoices() {
    for (std::size_t i = 0; i < mSlots.size(); ++i) {
        SlotSetting slot;
        slot.control = mSlots[i].control;
        // Only computer slots carry a level and a script. The path is turned back into the
        // script's name, and a path that matches no script leaves the name as SlotSetting starts
        // it.
        if (slot.control == SlotControl::kComputer) {
            slot.level = mSlots[i].level;
            for (const ScriptChoice& script : mScripts) {
                if (script.path == mSlots[i].script) {
                    slot.script = script.name;
                }
            }
        }
        mSettings.slots[i] = slot;
    }
    mSettings.matchWins = mMatchWins;
    mSettings.wallsS = mWallsS;
    mSettings.hostComputers = mHostComputers;
    settingsChanged();
}

void Menu::showRecordings(std::size_t focus) {
    const std::size_t count = mRecordings.list().size();
    // A focus past the last recording lands on Back, and so does any focus when there are no
    // recordings.
    if (focus >= count) {
        enter(Screen::kReplays, ItemId::kBack);
        return;
    }
    // The focused recording in sight, the window moved as little as may be.
    if (focus < mReplayTop) {
        mReplayTop = focus;
    } else if (focus >= mReplayTop + kReplaysShown) {
        // A focus one past the window's end moves the top down by exactly one: with top 0, focus
        // kReplaysShown gives top 1.
        mReplayTop = focus + 1 - kReplaysShown;
    }
    enter(Screen::kReplays,
          static_cast<ItemId>(static_cast<std::size_t>(ItemId::kReplay0) + focus));
}

void Menu::moveInRecordings(int step) {
    // The whole list and Back after it, in a ring, whatever part is shown.
    const std::size_t count = mRecordings.list().size();
    const ItemId id = focusedItem();
    // Back, like any item before kReplay0, counts as position count, one past the last recording.
    const std::size_t at = id >= ItemId::kReplay0 ? static_cast<std::size_t>(id) -
                                                        static_cast<std::size_t>(ItemId::kReplay0)
                                                  : count;
    const std::size_t ring = count + 1;
    // The positions form a ring of count + 1 with Back last. With three recordings, Down from Back
    // gives 0 and Up from 0 gives Back. Only the sign of step matters.
    showRecordings(step < 0 ? (at + ring - 1) % ring : (at + 1) % ring);
}

MenuEvent Menu::chooseInReplay(ItemId id) {
    const std::vector<Recording>& list = mRecordings.list();
    // An index past the end of the list goes back to the list with Back focused.
    if (mChosenReplay >= list.size()) {
        showRecordings(list.size());
        return MenuEvent::kNone;
    }
    const Recording& chosen = list[mChosenReplay];
    if (id == ItemId::kPlayReplay) {
        mReplayToPlay = chosen.path;
        return MenuEvent::kPlayReplay;
    }
    // Deleting asks once more.
    if (!mConfirmDelete) {
        // The first delete choice only asks. Moving the focus or entering a screen clears the
        // request.
        mConfirmDelete = true;
        mMessage = text(TextId::kConfirmDelete);
        return MenuEvent::kNone;
    }
    // The name is copied before remove, which changes the list that chosen refers into.
    const std::string name = chosen.name;
    if (!mRecordings.remove(mChosenReplay)) {
        mConfirmDelete = false;
        mMessage = menuText(TextId::kNotDeleted, mSettings.language, name);
        return MenuEvent::kNone;
    }
    // The focus stays at the same position, which is now the next recording, or Back when the last
    // one was deleted. The message is set afterwards because entering the list clears it.
    showRecordings(std::min(mChosenReplay, mRecordings.list().size()));
    mMessage = menuText(TextId::kDeleted, mSettings.language, name);
    return MenuEvent::kNone;
}

void Menu::backFromReplay(bool refused) {
    enter(Screen::kReplay, ItemId::kPlayReplay);
    if (refused) {
        // Set after enter, which clears the message.
        mMessage = text(TextId::kCannotPlay);
    }
}
