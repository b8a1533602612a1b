#pragma once
// What the player sets in the menu and finds again at the next start, read
// from and written to settings.ini. Nothing in the file can make the game
// unplayable: a bad value falls back to its default with one log line, a
// file that is not text or is too large is left unread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AiLevel.h"
#include "IniText.h"
#include "KeyBindings.h"
#include "NetMode.h"
#include "ScreenTexts.h"

enum class RendererSetting { kAuto, kSoftware, kOpenGl };

constexpr int kMaxVolume = 10;
constexpr std::size_t kMaxRecentServers = 5;
constexpr int kMaxMatchWins = 9;
// Walls step by this much, from off up to kMaxWallsS.
constexpr int kWallsStepS = 15;
constexpr int kMaxWallsS = 600;

enum class SlotControl { kKeyboardLeft, kKeyboardRight, kPad, kComputer, kOff };

// Who played a corner last, as the play screen showed it.
struct SlotSetting {
    SlotControl control = SlotControl::kOff;
    std::string script;  // a computer's script by file name; empty: the built-in player
    AiLevel level = AiLevel::Normal;
};

struct Settings {
    bool fullscreen = false;
    RendererSetting renderer = RendererSetting::kAuto;
    // What auto found at an earlier start, so that the next one needn't ask
    // OpenGL again (which takes most of a second here); auto: ask.
    RendererSetting rendererFound = RendererSetting::kAuto;
    int musicVolume = kMaxVolume;  // 0..kMaxVolume
    int effectsVolume = kMaxVolume;
    KeyBindings keys = KeyBindings::defaults();
    Language language = Language::kGerman;
    // Every game started from the menu records a replay.
    bool recordGames = false;
    std::vector<std::string> recentServers;  // newest first
    // The play and host screens' last choices; a slot the file doesn't
    // name starts as the menu always started it.
    std::array<std::optional<SlotSetting>, 4> slots;
    int matchWins = 0;  // 0: a single round
    int wallsS = 0;     // 0: no walls
    std::uint16_t hostPort = kDefaultNetPort;
    bool hostComputers = true;

    // Puts address first, drops an older copy and what falls beyond five.
    void rememberServer(const std::string& address);
};

// "auto", "software", "opengl"
const char* rendererName(RendererSetting renderer);

// host or host:port, as a player types it: a host of letters, digits, dots,
// dashes and underscores and a port of 1 to 65535. port stays as it was
// when there is none.
bool parseServerAddress(const std::string& text, std::string& host, std::uint16_t& port);

// A character that may stand in such an address.
bool isAddressChar(char c);

// The language a desktop asks for, read as gettext reads it: the first of
// LANGUAGE (a colon list), LC_ALL, LC_MESSAGES and LANG that is set and not
// empty decides; English when it names English, German otherwise ("C" too).
// lookup is getenv or a test's table.
Language languageFromEnvironment(const std::function<const char*(const char*)>& lookup);

// Typed values of ini; a bad value gives its default and one log line.
Settings readSettings(const IniText& ini);
// Stores every setting into ini, keeping its other lines.
void writeSettings(const Settings& settings, IniText& ini);

// settings.ini at one path: the text as read, so that a rewrite keeps the
// player's comments and keys of other versions. An empty path (no
// configuration directory) gives the defaults and keeps nothing.
class SettingsFile {
public:
    explicit SettingsFile(std::string path) : mPath(std::move(path)) {}

    // Defaults when the file is missing; unreadable, huge or binary files
    // are logged once with the reason and otherwise ignored.
    Settings load();
    // Replaces the file whole (creating its directory); false, logged, on
    // failure. A file load() couldn't read stays untouched until a setting
    // differs from the defaults it gave (rendererFound aside), and is then
    // kept as settings.ini.bak.
    bool save(const Settings& settings);

    const std::string& path() const { return mPath; }
    // Whether load() found a file, readable or not.
    bool found() const { return mFound; }

private:
    std::string mPath;
    IniText mText;
    bool mUnreadable = false;
    bool mFound = false;
    Settings mLoaded;
};
