#pragma once
// The start menu as a part the engine holds beside the scene: the menu
// model, its drawing, the settings file, and the translation of keys, mouse
// and pads into menu moves. The engine asks it what to start and shows the
// game instead while one runs; Escape in a game brings up its pause menu.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Menu.h"
#include "MenuView.h"
#include "Settings.h"

class StartMenu {
public:
    enum class Mode { kMenu, kPause, kHidden };

    StartMenu(const std::string& settingsPath, const std::string& fontPath,
              std::vector<ScriptChoice> scripts, int width, int height);

    Mode mode() const { return mMode; }
    bool shown() const { return mMode != Mode::kHidden; }
    void showMenu();
    // standsStill: the game under the menu waits (not a joined one).
    void showPause(bool standsStill = true);
    void hide() { mMode = Mode::kHidden; }

    // One window event while the menu is shown.
    MenuEvent handleEvent(const SDL_Event& event);
    void draw(SDL_Renderer* renderer, const MenuView::Look& look, std::uint32_t ticks);

    Menu& menu() { return mMenu; }
    const Settings& settings() const { return mMenu.settings(); }
    // Writes settings.ini when a setting changed since the last call; true then.
    bool saveChangedSettings();
    MenuView& view() { return mView; }

    // What the head-up line adds while a game hosted from the menu runs.
    void setHostNote(std::string note) { mHostNote = std::move(note); }
    const std::string& hostNote() const { return mHostNote; }

    // What replays of the menu's games name as the game's version.
    void setGameVersion(std::string version) { mGameVersion = std::move(version); }
    const std::string& gameVersion() const { return mGameVersion; }

    // The window is about to change size (full screen on or off): SDL then
    // reports the resting pointer at its new place in the scene, which is
    // no move of the player's; the pointer counts again once it moves.
    void holdPointer();

    // A join is tried once the menu has shown that it connects.
    void connectSoon() { mConnectInFrames = 2; }
    bool connectDue();

private:
    MenuEvent handleKey(const SDL_KeyboardEvent& key);
    MenuEvent handlePadButton(std::uint8_t button);
    MenuEvent handleStick(std::uint8_t axis, int value);

    SettingsFile mFile;
    Menu mMenu;
    MenuView mView;
    Mode mMode = Mode::kMenu;
    int mStickX = 0;  // -1, 0, 1: where the stick points now
    int mStickY = 0;
    int mConnectInFrames = 0;  // 0: no join waiting
    std::string mHostNote;
    std::string mGameVersion;
    bool mDrawnOnce = false;
    bool mPointerSeen = false;
    bool mPointerHeld = false;
    int mHeldX = 0;  // where on the desktop the held pointer rests
    int mHeldY = 0;
};
