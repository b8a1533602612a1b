#pragma once
// The start menu as a model without SDL: screens, their items, the focus,
// the values, and what choosing "start" asks the engine to start. The
// engine turns keys, the mouse and pads into MenuKey presses and draws
// lines(); the model decides everything else.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AiLevel.h"
#include "MenuTexts.h"
#include "NetMode.h"
#include "Recordings.h"
#include "Settings.h"

struct SlotChoice {
    SlotControl control = SlotControl::kOff;
    std::string script;               // computer: empty for the built-in player, else a .lua path
    AiLevel level = AiLevel::Normal;  // what a script is told; the built-in player has one
    bool operator==(const SlotChoice& other) const {
        return control == other.control && script == other.script && level == other.level;
    }
};

// What "start" or "connect" asks for; the same fields the command line sets.
struct GameStart {
    NetMode mode = NET_MODE_LOCAL;
    std::string host;
    std::uint16_t port = kDefaultNetPort;
    bool aiFillEmptySlots = false;  // server: computers in slots no client holds
    std::array<SlotChoice, 4> slots;
    int winsToTake = 0;     // 0: a single round
    int suddenDeathMs = 0;  // 0: no walls
    bool watch = false;     // client: only watch
};

// A game a search found on the local network, as the join screen lists it.
struct FoundGameLine {
    std::string address;  // "HOST:PORT"
    std::string name;     // the host's
    int players = 0;
    int freeSlots = 0;
    int watcherRoom = 0;
};

// A computer player's script the play screen offers.
struct ScriptChoice {
    std::string name;  // shown
    std::string path;
};

// kPause is the small menu over a running game; kReplays lists the recorded
// games, kReplay is one of them.
// kControls shows the keys and pad buttons.
enum class Screen {
    kTitle,
    kPlay,
    kHost,
    kJoin,
    kSettings,
    kKeys,
    kPause,
    kReplays,
    kReplay,
    kControls
};

enum class ItemId {
    kPlay,
    kHost,
    kJoin,
    kSettings,
    kQuit,
    kSlot1,
    kSlot2,
    kSlot3,
    kSlot4,
    kMatch,
    kWalls,
    kStart,
    kPort,
    kHostComputers,
    kAddress,
    kRecent1,  // .. kRecent1 + 4
    kRecent2,
    kRecent3,
    kRecent4,
    kRecent5,
    kFound1,  // .. kFound1 + 7: the games found on the local network
    kFound2,
    kFound3,
    kFound4,
    kFound5,
    kFound6,
    kFound7,
    kFound8,
    kConnect,
    kWatch,
    kFullscreen,
    kRenderer,
    kMusicVolume,
    kEffectsVolume,
    kKeys,
    kLanguage,
    kRecordGames,
    kLeftUp,  // .. kLeftUp + 9: left up, down, left, right, bomb, then right
    kLeftDown,
    kLeftLeft,
    kLeftRight,
    kLeftBomb,
    kRightUp,
    kRightDown,
    kRightLeft,
    kRightRight,
    kRightBomb,
    kResetKeys,
    kResume,
    kLeaveGame,
    kBack,
    kReplays,
    kPlayReplay,
    kDeleteReplay,
    kControls,
    kControlsSides,  // the controls screen's lines, which only show
    kControlUp,      // .. kControlUp + 4: up, down, left, right, bomb
    kControlDown,
    kControlLeft,
    kControlRight,
    kControlBomb,
    kControlsPad,
    kControlsMorePads,
    kControlsGame,
    kReplay0,  // .. kReplay0 + n: the nth recording listed; the last id
};

enum class MenuKey { kUp, kDown, kLeft, kRight, kChoose, kBack, kErase };

enum class MenuEvent {
    kNone,
    kStart,    // start() holds a local game or a server
    kConnect,  // start() holds a client; answer with joinFailed or joinSucceeded
    kQuit,
    kResume,      // close the pause menu
    kLeaveGame,   // end the game and show the title
    kPlayReplay,  // replayToPlay() names the file; answer with backFromReplay
};

struct MenuLine {
    std::string label;
    std::string value;  // empty for actions
    bool focused = false;
};

class Menu {
public:
    static constexpr std::size_t kMaxAddressChars = 64;

    // The computers start with the first script (the shipped player), as
    // without the menu; without scripts they are the built-in player.
    explicit Menu(const Settings& settings, std::vector<ScriptChoice> scripts = {});

    MenuEvent press(MenuKey key);
    // The pause menu over a running game, and the title after one.
    void showPause(bool standsStill = true);
    void showTitle();
    // Mouse: hovering focuses an item, a click chooses it.
    void pointAt(int index);
    MenuEvent click(int index);
    // Typed text for the focused text field; other text is ignored.
    void typeText(const std::string& text);

    // After choosing a key binding, the next key press goes here; Escape
    // (or MenuKey::kBack) cancels.
    bool awaitingKey() const { return mAwaitingKey; }
    void pressBindingKey(int key);

    // The focused item takes typed text: W and S are letters there, not moves.
    bool wantsText() const;

    // The join screen lists games found on the local network while it is
    // shown; the engine searches then and hands over each new list.
    bool searchesGames() const { return mScreen == Screen::kJoin; }
    void setFoundGames(std::vector<FoundGameLine> games);
    const std::vector<FoundGameLine>& foundGames() const { return mFound; }
    static constexpr std::size_t kFoundShown = 8;

    void joinFailed(const std::string& reason);
    void joinSucceeded();

    // The folder the menu's games are recorded into, which the replays
    // screen lists.
    void setRecordingsDir(const std::string& dir) { mRecordings = Recordings(dir); }
    const Recordings& recordings() const { return mRecordings; }
    const std::string& replayToPlay() const { return mReplayToPlay; }
    // After watching it: the recording's screen again; refused: it says so.
    void backFromReplay(bool refused);
    // How many recordings the replays screen shows at once.
    static constexpr std::size_t kReplaysShown = 10;

    Screen screen() const { return mScreen; }
    const std::vector<ItemId>& items() const { return mItems; }
    int focus() const { return mFocus; }
    ItemId focusedItem() const { return mItems[static_cast<std::size_t>(mFocus)]; }

    const GameStart& start() const { return mStart; }
    const Settings& settings() const { return mSettings; }
    // True once after each change of a setting: apply and save it.
    bool takeSettingsChanged();
    // Shown when settings.ini could not be written.
    void settingsNotKept() { mMessage = text(TextId::kSettingsNotKept); }
    // What the auto renderer turned out to be at this start.
    void rememberRendererFound(RendererSetting found);

    std::string heading() const;
    std::vector<MenuLine> lines() const;
    const std::string& message() const { return mMessage; }

    // Values the play and host screens hold.
    const std::array<SlotChoice, 4>& slots() const { return mSlots; }
    int matchWins() const { return mMatchWins; }
    int wallsS() const { return mWallsS; }
    const std::string& address() const { return mAddress; }
    const std::string& portText() const { return mPortText; }

private:
    void enter(Screen screen, ItemId focusOn);
    // The join screen's items; as many found games as fit beside the rest.
    std::vector<ItemId> joinItems() const;
    void goBack();
    MenuEvent choose();
    void change(int step, bool wrap);
    void moveFocus(int step);

    MenuEvent startLocal();
    MenuEvent startHost();
    MenuEvent connect(const std::string& address);
    void cycleSlot(int slot, int step);
    std::vector<SlotChoice> slotOptions() const;
    void settingsChanged();
    // The play and host screens' values into the settings, for the next start.
    void keepChoices();
    std::string itemLabel(ItemId id) const;
    // The found game an item shows; null for other items.
    const FoundGameLine* foundGame(ItemId id) const;
    std::string itemValue(ItemId id) const;
    std::string text(TextId id) const { return menuText(id, mSettings.language); }
    // The replays screen with the nth recording focused (its end: Back).
    void showRecordings(std::size_t focus);
    void moveInRecordings(int step);
    MenuEvent chooseInReplay(ItemId id);
    std::string recordingLabel(const Recording& r) const;
    std::string recordingValue(const Recording& r) const;

    Settings mSettings;
    std::vector<ScriptChoice> mScripts;
    Screen mScreen = Screen::kTitle;
    std::vector<ItemId> mItems;
    int mFocus = 0;
    std::string mMessage;
    bool mAwaitingKey = false;
    bool mSettingsChanged = false;
    bool mPauseStandsStill = true;

    std::array<SlotChoice, 4> mSlots;
    int mMatchWins = 0;
    int mWallsS = 0;
    std::string mPortText = std::to_string(kDefaultNetPort);
    bool mHostComputers = true;
    std::string mAddress;
    std::vector<FoundGameLine> mFound;
    GameStart mStart;
    Recordings mRecordings;
    std::size_t mReplayTop = 0;  // the first recording shown
    std::size_t mChosenReplay = 0;
    bool mConfirmDelete = false;
    std::string mReplayToPlay;
};
