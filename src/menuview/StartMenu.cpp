/*
 * Joins the menu model, its view and the settings file, and turns SDL keyboard, mouse and
 * controller events into menu keys, whose results go back to the caller as MenuEvents. Mode picks
 * what draw shows: the full menu, the pause overlay or nothing. The pointer is ignored until it
 * really moves, both at the first motion event and after holdPointer, so a resting mouse does not
 * steal focus. Stick axes act as one-step presses that need the stick to return first. connectSoon
 * and connectDue delay a join by two calls so the menu can show that it connects before the join
 * starts.
 */
#include "StartMenu.h"

#include <cstdlib>

#include "morvax/mxDebug.h"

namespace {

// A first start speaks the desktop's language; after that settings.ini does.
Settings loadSettings(SettingsFile& file) {
    // Without an existing file, the language comes from environment variables instead of the
    // loaded default.
    Settings settings = file.load();
    if (!file.found()) {
        settings.language =
            languageFromEnvironment([](const char* name) { return std::getenv(name); });
    }
    return settings;
}

// Stick deflection (of 32767) that counts as a push in the menu.
constexpr int kStickPush = 16000;

}  // namespace

StartMenu::StartMenu(const std::string& settingsPath, const std::string& fontPath,
                     std::vector<ScriptChoice> scripts, int width, int height)
    : mFile(settingsPath),
      mMenu(loadSettings(mFile), std::move(scripts)),
      mView(fontPath, width, height) {}

void StartMenu::showMenu() {
    // A host note from an earlier game is cleared when the title menu comes back.
    mHostNote.clear();
    mMenu.showTitle();
    mMode = Mode::kMenu;
}

void StartMenu::showPause(bool standsStill) {
    mMenu.showPause(standsStill);
    mMode = Mode::kPause;
}

void StartMenu::holdPointer() {
    // Global desktop coordinates are kept, since a resize moves the pointer's place within the
    // scene but not on the desktop.
    SDL_GetGlobalMouseState(&mHeldX, &mHeldY);
    mPointerHeld = true;
}

bool StartMenu::saveChangedSettings() {
    if (!mMenu.takeSettingsChanged()) {
        return false;
    }
    // The result is true even when writing failed; the menu is then told through settingsNotKept.
    if (!mFile.save(mMenu.settings())) {
        mMenu.settingsNotKept();
    }
    return true;
}

MenuEvent StartMenu::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            return handleKey(event.key);
        case SDL_TEXTINPUT:
            // Typed characters arrive as UTF-8 text separate from key presses, so keys and text
            // each take their own path.
            mMenu.typeText(event.text.text);
            return MenuEvent::kNone;
        case SDL_MOUSEMOTION: {
            // The first one comes as the window opens under a resting
            // pointer (often over the middle rows): only a move focuses.
            if (!mPointerSeen) {
                mPointerSeen = true;
                return MenuEvent::kNone;
            }
            if (mPointerHeld) {
                int x = 0;
                int y = 0;
                SDL_GetGlobalMouseState(&x, &y);
                // While the pointer rests where holdPointer saw it, motion events are dropped; the
                // first real move ends the hold.
                if (x == mHeldX && y == mHeldY) {
                    return MenuEvent::kNone;
                }
                mPointerHeld = false;
            }
            const int index = mView.itemAt(mMenu, event.motion.x, event.motion.y);
            if (index >= 0) {
                // Motion over no item leaves the focus where it was.
                mMenu.pointAt(index);
            }
            return MenuEvent::kNone;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // A click outside every row still reaches the menu, with index -1.
                return mMenu.click(mView.itemAt(mMenu, event.button.x, event.button.y));
            }
            return MenuEvent::kNone;
        case SDL_CONTROLLERBUTTONDOWN:
            return handlePadButton(event.cbutton.button);
        case SDL_CONTROLLERAXISMOTION:
            return handleStick(event.caxis.axis, event.caxis.value);
        default:
            return MenuEvent::kNone;
    }
}

MenuEvent StartMenu::handleKey(const SDL_KeyboardEvent& key) {
    // While a binding waits for a key, every key, including Escape, is passed on as its scancode.
    if (mMenu.awaitingKey()) {
        mMenu.pressBindingKey(static_cast<int>(key.keysym.scancode));
        return MenuEvent::kNone;
    }
    // In a text field W, A, S, D and the blank are letters, not moves.
    const bool letters = mMenu.wantsText();
    // The key symbol follows the keyboard layout, so W means the key that types w.
    switch (key.keysym.sym) {
        case SDLK_UP:
            return mMenu.press(MenuKey::kUp);
        case SDLK_DOWN:
            return mMenu.press(MenuKey::kDown);
        case SDLK_LEFT:
            return mMenu.press(MenuKey::kLeft);
        case SDLK_RIGHT:
            return mMenu.press(MenuKey::kRight);
        case SDLK_w:
            return letters ? MenuEvent::kNone : mMenu.press(MenuKey::kUp);
        case SDLK_s:
            return letters ? MenuEvent::kNone : mMenu.press(MenuKey::kDown);
        case SDLK_a:
            return letters ? MenuEvent::kNone : mMenu.press(MenuKey::kLeft);
        case SDLK_d:
            return letters ? MenuEvent::kNone : mMenu.press(MenuKey::kRight);
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return mMenu.press(MenuKey::kChoose);
        case SDLK_SPACE:
            return letters ? MenuEvent::kNone : mMenu.press(MenuKey::kChoose);
        case SDLK_ESCAPE:
            return mMenu.press(MenuKey::kBack);
        case SDLK_BACKSPACE:
            // Backspace erases even when the line takes no text; the menu decides what that means.
            return mMenu.press(MenuKey::kErase);
        default:
            return MenuEvent::kNone;
    }
}

MenuEvent StartMenu::handlePadButton(std::uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return mMenu.press(MenuKey::kUp);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return mMenu.press(MenuKey::kDown);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return mMenu.press(MenuKey::kLeft);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return mMenu.press(MenuKey::kRight);
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START:
            return mMenu.press(MenuKey::kChoose);
        case SDL_CONTROLLER_BUTTON_B:
            return mMenu.press(MenuKey::kBack);
        default:
            return MenuEvent::kNone;
    }
}

MenuEvent StartMenu::handleStick(std::uint8_t axis, int value) {
    // 20000 gives 1, 10000 gives 0 and -20000 gives -1, with kStickPush as the dead zone.
    const int direction = value > kStickPush ? 1 : value < -kStickPush ? -1 : 0;
    // A push moves once; the stick has to come back before it moves again.
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        // Only a change to a nonzero direction counts: holding at 1 sends one press, and going
        // straight from 1 to -1 sends another.
        const bool pushed = direction != 0 && direction != mStickX;
        mStickX = direction;
        if (pushed) {
            return mMenu.press(direction < 0 ? MenuKey::kLeft : MenuKey::kRight);
        }
    } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        const bool pushed = direction != 0 && direction != mStickY;
        mStickY = direction;
        if (pushed) {
            return mMenu.press(direction < 0 ? MenuKey::kUp : MenuKey::kDown);
        }
    }
    return MenuEvent::kNone;
}

void StartMenu::draw(SDL_Renderer* renderer, const MenuView::Look& look, std::uint32_t ticks) {
    // In kHidden nothing is drawn.
    if (mMode == Mode::kPause) {
        mView.drawOver(renderer, look, mMenu, ticks);
    } else if (mMode == Mode::kMenu) {
        mView.draw(renderer, look, mMenu, ticks);
        // Logged only on the first full menu frame, not for the pause overlay.
        if (!mDrawnOnce) {
            // Marks how long the start took, for the player and for measuring.
            mxLog(MX_LOG_INFO, "Start menu shown");
            mDrawnOnce = true;
        }
    }
}

bool StartMenu::connectDue() {
    if (mConnectInFrames == 0) {
        return false;
    }
    // After connectSoon, the first call turns 2 into 1 and returns false, the second turns 1 into
    // 0 and returns true, and later calls return false until connectSoon again.
    return --mConnectInFrames == 0;
}
