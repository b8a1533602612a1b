/*
 * Turns settings.ini into a Settings value and back, and keeps the parsed text between the two so
 * that a rewrite changes only the menu's own keys. Each key goes through readValue with a parser
 * that writes its target only on success. A missing value therefore keeps the Settings default,
 * and a bad one also logs the fallback's name. SettingsFile::load must run before save, because it
 * fills mText, mLoaded and mUnreadable, which decide whether save writes at all and whether it
 * backs the file up first.
 */
#include "Settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "WholeFile.h"
#include "morvax/mxDebug.h"

namespace {

const char kFullscreen[] = "fullscreen";
const char kRenderer[] = "renderer";
const char kRendererFound[] = "renderer_found";
const char kMusicVolume[] = "music_volume";
const char kEffectsVolume[] = "effects_volume";
const char kLanguage[] = "language";
const char kRecordGames[] = "record_games";
const char kRecentServer[] = "recent_server_";  // + 1..5
const char kSlot[] = "slot_";                   // + 1..4, then "", "_script", "_level"
const char kMatchWins[] = "match_wins";
const char kWallsS[] = "walls_s";
const char kHostPort[] = "host_port";
const char kHostComputers[] = "host_computers";
const char kBuiltIn[] = "builtin";

// Indexed by SlotControl's value in both directions: parseSlotControl casts the matching index to
// the enum, and writeSlots indexes by the enum. Its order must therefore follow the enum's.
const char* const kSlotControlNames[] = {"keyboard_left", "keyboard_right", "pad", "computer",
                                         "off"};

// Index a is the action number that KeyBindings::of is indexed by.
const char* const kActionNames[kKeyActionCount] = {"up", "down", "left", "right", "bomb"};

// keySettingName(KeyboardSide::kRight, 4) gives "keys_right_bomb".
std::string keySettingName(KeyboardSide side, int action) {
    return std::string(side == KeyboardSide::kLeft ? "keys_left_" : "keys_right_") +
           kActionNames[action];
}

// A hostile file may hold a value of any length; the log gets its start.
std::string shown(const std::string& value) {
    // A value of 41 bytes or more is logged as its first 40 bytes followed by "...".
    constexpr std::size_t kShownBytes = 40;
    return value.size() <= kShownBytes ? value : value.substr(0, kShownBytes) + "...";
}

// fallback is only text for the log; the target's value is whatever it held before.
void logBadValue(const std::string& key, const std::string& value, const std::string& fallback) {
    mxLog(MX_LOG_WARNING, "settings.ini: bad value for %s: \"%s\", using %s", key.c_str(),
          shown(value).c_str(), fallback.c_str());
}

// Reads a value of key with parse; a value that doesn't parse is logged.
template <typename T, typename Parse>
void readValue(const IniText& ini, const std::string& key, T& target, Parse parse,
               const std::string& fallbackText) {
    // A missing key is silent and leaves target untouched; in readSettings that is the Settings
    // default.
    const std::string* value = ini.find(key);
    if (value != nullptr && !parse(*value, target)) {
        logBadValue(key, *value, fallbackText);
    }
}

// Only these four spellings pass; "TRUE" or "yes" is logged and the default stays.
bool parseBool(const std::string& text, bool& out) {
    if (text == "true" || text == "1") {
        out = true;
        return true;
    }
    if (text == "false" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

bool parseVolume(const std::string& text, int& out) {
    // Allowing only one or two digits keeps signs and spaces away from atoi. The range is then
    // checked, so "10" passes and "11" fails.
    if (text.empty() || text.size() > 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int value = std::atoi(text.c_str());
    if (value > kMaxVolume) {
        return false;
    }
    out = value;
    return true;
}

// Matches the names rendererName writes, so every value writeSettings stores reads back.
bool parseRenderer(const std::string& text, RendererSetting& out) {
    for (const RendererSetting r :
         {RendererSetting::kAuto, RendererSetting::kSoftware, RendererSetting::kOpenGl}) {
        if (text == rendererName(r)) {
            out = r;
            return true;
        }
    }
    return false;
}

bool parseLanguage(const std::string& text, Language& out) {
    // Only these lower-case codes pass; "DE" or "de_DE" is logged.
    if (text == "de" || text == "en") {
        out = text == "de" ? Language::kGerman : Language::kEnglish;
        return true;
    }
    return false;
}

// Digits only, within min..max.
bool parseNumber(const std::string& text, int min, int max, int& out) {
    // The five-digit limit keeps atoi below 100000, well inside int, before the range test.
    // Leading zeros pass, so "007" reads as 7.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int value = std::atoi(text.c_str());
    if (value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

bool parseSlotControl(const std::string& text, SlotControl& out) {
    // The matching index becomes the SlotControl, relying on the names' order.
    for (std::size_t i = 0; i < sizeof kSlotControlNames / sizeof kSlotControlNames[0]; ++i) {
        if (text == kSlotControlNames[i]) {
            out = static_cast<SlotControl>(i);
            return true;
        }
    }
    return false;
}

// A script's file name, never a path: the menu finds it among its own.
bool parseScriptName(const std::string& text, std::string& out) {
    constexpr std::size_t kMaxNameChars = 255;
    // "builtin" stands for the built-in player and reads as an empty script, which is also what
    // writeSlots writes for an empty one.
    if (text == kBuiltIn) {
        out.clear();
        return true;
    }
    const std::string suffix = ".lua";
    // At least one character must come before ".lua", with no slash or backslash anywhere. "x.lua"
    // passes, while ".lua", "ai/x.lua" and "x.txt" fail.
    if (text.size() <= suffix.size() || text.size() > kMaxNameChars ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0 ||
        text.find('/') != std::string::npos || text.find('\\') != std::string::npos) {
        return false;
    }
    out = text;
    return true;
}

std::string slotKey(std::size_t slot, const char* part) {
    // slotKey(0, "_level") gives "slot_1_level": slots count from 1 in the file.
    return kSlot + std::to_string(slot + 1) + part;
}

// A slot whose control key is missing or bad stays empty, so the menu starts it its usual way.
// Script and level are read only for kComputer. A bad one of those keeps the SlotSetting default
// (empty script, Normal), and the slot is still set.
void readSlots(const IniText& ini, Settings& settings) {
    for (std::size_t i = 0; i < settings.slots.size(); ++i) {
        SlotSetting slot;
        const std::string* control = ini.find(slotKey(i, ""));
        if (control == nullptr) {
            continue;
        }
        if (!parseSlotControl(*control, slot.control)) {
            logBadValue(slotKey(i, ""), *control, "the menu's choice");
            continue;
        }
        if (slot.control == SlotControl::kComputer) {
            readValue(ini, slotKey(i, "_script"), slot.script, parseScriptName, "the first script");
            readValue(ini, slotKey(i, "_level"), slot.level, parseAiLevel, "normal");
        }
        settings.slots[i] = slot;
    }
}

void writeSlots(const Settings& settings, IniText& ini) {
    for (std::size_t i = 0; i < settings.slots.size(); ++i) {
        const std::optional<SlotSetting>& slot = settings.slots[i];
        // An empty slot erases all three keys, so a choice left in the file from before does not
        // return at the next read.
        if (!slot) {
            for (const char* part : {"", "_script", "_level"}) {
                ini.erase(slotKey(i, part));
            }
            continue;
        }
        ini.set(slotKey(i, ""), kSlotControlNames[static_cast<std::size_t>(slot->control)]);
        if (slot->control == SlotControl::kComputer) {
            ini.set(slotKey(i, "_script"), slot->script.empty() ? kBuiltIn : slot->script);
            ini.set(slotKey(i, "_level"), aiLevelName(slot->level));
        } else {
            // A slot no longer run by the computer drops the script and level keys an earlier
            // computer left behind.
            ini.erase(slotKey(i, "_script"));
            ini.erase(slotKey(i, "_level"));
        }
    }
}

// keyFromName gives a negative number for a name it doesn't know.
bool parseKey(const std::string& text, int& out) {
    const int key = keyFromName(text);
    if (key < 0) {
        return false;
    }
    out = key;
    return true;
}

void readKeys(const IniText& ini, Settings& settings) {
    const KeyBindings defaults = KeyBindings::defaults();
    for (const KeyboardSide side : {KeyboardSide::kLeft, KeyboardSide::kRight}) {
        for (int a = 0; a < kKeyActionCount; ++a) {
            const auto index = static_cast<std::size_t>(a);
            // Each action falls back on its own: a bad entry keeps that action's default, and the
            // log names the default key.
            readValue(ini, keySettingName(side, a), settings.keys.of(side)[index], parseKey,
                      keyName(defaults.of(side)[index]));
        }
    }
    // Checked only after every key is read, since two values that each parse can still clash. Then
    // both sides go back to the defaults, not only the clashing actions.
    if (!isUsable(settings.keys)) {
        // Two actions on one key would leave a player without one of them.
        mxLog(MX_LOG_WARNING, "settings.ini: keys bound twice, using the default keys");
        settings.keys = defaults;
    }
}

void readRecentServers(const IniText& ini, Settings& settings) {
    // Walks from the highest number down to recent_server_1 and puts each entry in front through
    // rememberServer. The list thus ends in the file's order, each address once. host and port
    // only check the value, which is stored as written.
    for (std::size_t i = kMaxRecentServers; i >= 1; --i) {
        const std::string key = kRecentServer + std::to_string(i);
        const std::string* value = ini.find(key);
        std::string host;
        std::uint16_t port = 0;
        if (value == nullptr) {
            continue;
        }
        if (parseServerAddress(*value, host, port)) {
            settings.rememberServer(*value);
        } else {
            logBadValue(key, *value, "none");
        }
    }
}

// The host part of an address takes every address character except the colon that separates the
// port.
bool isHostChar(char c) {
    return c != ':' && isAddressChar(c);
}

}  // namespace

bool isAddressChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':';
}

// Every equal copy is removed first, so each address appears once. Remembering the third address
// moves it to the front, and a new address beyond five drops the oldest.
void Settings::rememberServer(const std::string& address) {
    recentServers.erase(std::remove(recentServers.begin(), recentServers.end(), address),
                        recentServers.end());
    recentServers.insert(recentServers.begin(), address);
    if (recentServers.size() > kMaxRecentServers) {
        recentServers.resize(kMaxRecentServers);
    }
}

// Any value outside the enum gives "auto" as well.
const char* rendererName(RendererSetting renderer) {
    switch (renderer) {
        case RendererSetting::kSoftware:
            return "software";
        case RendererSetting::kOpenGl:
            return "opengl";
        case RendererSetting::kAuto:
        default:
            return "auto";
    }
}

bool parseServerAddress(const std::string& text, std::string& host, std::uint16_t& port) {
    constexpr std::size_t kMaxHostChars = 253;  // the longest DNS name
    // The host is everything before the first colon, or the whole text when there is none. The
    // rest must be only digits, so "a:1:2" fails on "1:2".
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    if (name.empty() || name.size() > kMaxHostChars ||
        !std::all_of(name.begin(), name.end(), isHostChar)) {
        return false;
    }
    // -1 marks that no port was given; port is written only when one was parsed. "server:7777"
    // sets port to 7777, while "server" leaves it as the caller had it.
    long number = -1;
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        number = std::atol(digits.c_str());
        // Five digits can still reach 99999, and 0 passes the digit check, hence the range test.
        if (number < 1 || number > 65535) {
            return false;
        }
    }
    host = name;
    if (number > 0) {
        port = static_cast<std::uint16_t>(number);
    }
    return true;
}

namespace {

// "en", "en_GB.UTF-8", "en@quot": a language tag, then nothing or a region,
// a code set or a modifier.
bool namesLanguage(const std::string& tag, const char* code) {
    // The tag must start with the code and then end or go on with a separator. "en" and "de_AT"
    // match, while "eng" or a one-letter tag do not.
    return tag.compare(0, 2, code) == 0 &&
           (tag.size() == 2 || tag[2] == '_' || tag[2] == '.' || tag[2] == '@' || tag[2] == '-');
}

}  // namespace

Language languageFromEnvironment(const std::function<const char*(const char*)>& lookup) {
    // The first variable that is set and not empty decides, in this order of priority.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(name);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        // Only LANGUAGE is a list, in the order the user prefers; its first
        // entry the game speaks wins.
        std::string list = value;
        std::size_t start = 0;
        // Steps through colon-separated entries. "fr:en_US" skips "fr" and then finds "en_US",
        // giving English. The loop ends once start passes the text's end.
        while (start <= list.size()) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            const std::string tag = list.substr(start, end - start);
            if (namesLanguage(tag, "en")) {
                return Language::kEnglish;
            }
            if (namesLanguage(tag, "de")) {
                return Language::kGerman;
            }
            // For the other variables only the text up to the first colon is looked at.
            if (std::string(name) != "LANGUAGE") {
                break;
            }
            start = end + 1;
        }
        // The first variable that is set decides even when it names neither language, so
        // LANG=fr_FR gives German without looking further.
        return Language::kGerman;
    }
    return Language::kGerman;
}

// Starts from the Settings defaults; every key that fails to read leaves its default in place.
// recentServers starts empty, so readRecentServers builds the list only from the file.
Settings readSettings(const IniText& ini) {
    Settings settings;
    readValue(ini, kFullscreen, settings.fullscreen, parseBool, "false");
    readValue(ini, kRenderer, settings.renderer, parseRenderer, "auto");
    readValue(ini, kRendererFound, settings.rendererFound, parseRenderer, "auto");
    readValue(ini, kMusicVolume, settings.musicVolume, parseVolume, std::to_string(kMaxVolume));
    readValue(ini, kEffectsVolume, settings.effectsVolume, parseVolume, std::to_string(kMaxVolume));
    readValue(ini, kLanguage, settings.language, parseLanguage, "de");
    readValue(ini, kRecordGames, settings.recordGames, parseBool, "false");
    readKeys(ini, settings);
    readRecentServers(ini, settings);
    readSlots(ini, settings);
    readValue(
        ini, kMatchWins, settings.matchWins,
        [](const std::string& text, int& out) { return parseNumber(text, 0, kMaxMatchWins, out); },
        "0");
    readValue(
        ini, kWallsS, settings.wallsS,
        [](const std::string& text, int& out) {
            int seconds = 0;
            // The seconds must also be a multiple of kWallsStepS, so 45 passes, while 50 fails and
            // keeps 0.
            if (!parseNumber(text, 0, kMaxWallsS, seconds) || seconds % kWallsStepS != 0) {
                return false;
            }
            out = seconds;
            return true;
        },
        "0");
    readValue(
        ini, kHostPort, settings.hostPort,
        [](const std::string& text, std::uint16_t& out) {
            int port = 0;
            // The range check makes the cast to uint16_t lossless.
            if (!parseNumber(text, 1, 65535, port)) {
                return false;
            }
            out = static_cast<std::uint16_t>(port);
            return true;
        },
        std::to_string(kDefaultNetPort));
    readValue(ini, kHostComputers, settings.hostComputers, parseBool, "true");
    return settings;
}

// Sets every key the menu owns and erases the recent-server and slot keys it no longer uses.
// Comments and other keys in ini stay.
void writeSettings(const Settings& settings, IniText& ini) {
    ini.set(kFullscreen, settings.fullscreen ? "true" : "false");
    ini.set(kRenderer, rendererName(settings.renderer));
    ini.set(kRendererFound, rendererName(settings.rendererFound));
    ini.set(kMusicVolume, std::to_string(settings.musicVolume));
    ini.set(kEffectsVolume, std::to_string(settings.effectsVolume));
    ini.set(kLanguage, settings.language == Language::kGerman ? "de" : "en");
    ini.set(kRecordGames, settings.recordGames ? "true" : "false");
    for (const KeyboardSide side : {KeyboardSide::kLeft, KeyboardSide::kRight}) {
        for (int a = 0; a < kKeyActionCount; ++a) {
            ini.set(keySettingName(side, a),
                    keyName(settings.keys.of(side)[static_cast<std::size_t>(a)]));
        }
    }
    // Numbers beyond the list's length are erased, so a shorter list does not leave older servers
    // in the file.
    for (std::size_t i = 1; i <= kMaxRecentServers; ++i) {
        const std::string key = kRecentServer + std::to_string(i);
        if (i <= settings.recentServers.size()) {
            ini.set(key, settings.recentServers[i - 1]);
        } else {
            ini.erase(key);
        }
    }
    writeSlots(settings, ini);
    ini.set(kMatchWins, std::to_string(settings.matchWins));
    ini.set(kWallsS, std::to_string(settings.wallsS));
    ini.set(kHostPort, std::to_string(settings.hostPort));
    ini.set(kHostComputers, settings.hostComputers ? "true" : "false");
}

namespace {

// Why bytes read from settings.ini can't be settings; empty when they can.
std::string unreadableReason(const std::string& text) {
    // The KiB figure in the message rounds kMaxBytes down.
    if (text.size() > IniText::kMaxBytes) {
        return "is larger than " + std::to_string(IniText::kMaxBytes / 1024) + " KiB";
    }
    if (text.find('\0') != std::string::npos) {
        return "holds a NUL byte";
    }
    if (!isPlainText(text)) {
        return "is not UTF-8 text (control characters or bytes that are no UTF-8)";
    }
    return {};
}

// Writes settings into a fresh IniText, so two Settings can be compared by the text they would
// give.
std::string composed(const Settings& settings) {
    IniText ini;
    writeSettings(settings, ini);
    return ini.compose();
}

}  // namespace

Settings SettingsFile::load() {
    // The state of an earlier load is cleared first, so a second load never builds on the old
    // text.
    mText = IniText();
    mUnreadable = false;
    std::error_code error;
    // When exists reports an error, it counts as no file, and the defaults are returned.
    mFound = std::filesystem::exists(mPath, error);
    if (!mFound) {
        return Settings();
    }
    std::string text;
    std::string reason;
    // The size is checked first, so a file that is too large is refused without reading it. When
    // the size can't be found, readWholeFile gets kMaxBytes + 1 as its limit, one byte more than
    // unreadableReason accepts.
    const std::uintmax_t size = std::filesystem::file_size(mPath, error);
    if (!error && size > IniText::kMaxBytes) {
        reason = "is larger than " + std::to_string(IniText::kMaxBytes / 1024) + " KiB";
    } else if (!readWholeFile(mPath, text, IniText::kMaxBytes + 1)) {
        reason = "can't be read";
    } else {
        reason = unreadableReason(text);
    }
    // The text is parsed only when no reason was found, so mText stays empty for rejected bytes.
    if (reason.empty() && !mText.parse(text)) {
        reason = "is not a settings text";
    }
    if (!reason.empty()) {
        mxLog(MX_LOG_WARNING,
              "settings.ini: %s %s; using defaults and leaving it as it is until a setting "
              "changes",
              mPath.c_str(), reason.c_str());
        // mText is emptied so that a later save does not build on the rejected text. mLoaded keeps
        // the defaults that save compares against.
        mText = IniText();
        mUnreadable = true;
        mLoaded = Settings();
        return mLoaded;
    }
    mLoaded = readSettings(mText);
    return mLoaded;
}

// With an unreadable file, the file is left untouched until the settings differ from the defaults,
// and is then copied aside. After that, the kept text gets every setting and replaces the file
// whole, creating its folder first.
bool SettingsFile::save(const Settings& settings) {
    if (mPath.empty()) {
        mxLog(MX_LOG_WARNING, "settings.ini: no configuration directory (no HOME), not kept");
        return false;
    }
    if (mUnreadable) {
        // What the game found out for itself is no reason to touch the
        // player's file; a setting the player changed is, and the old file
        // stays beside the new one.
        Settings ownFindings = settings;
        // rendererFound is taken from mLoaded, so a new result of auto alone compares equal and
        // leaves the file alone. A change to the volume or any other setting makes the texts
        // differ.
        ownFindings.rendererFound = mLoaded.rendererFound;
        if (composed(ownFindings) == composed(mLoaded)) {
            return true;
        }
        std::error_code error;
        // An existing .bak is overwritten; if the copy fails, nothing is written and the original
        // stays.
        std::filesystem::copy_file(mPath, mPath + ".bak",
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            mxLog(MX_LOG_WARNING, "settings.ini: can't keep %s as %s.bak (%s), not kept",
                  mPath.c_str(), mPath.c_str(), error.message().c_str());
            return false;
        }
        mxLog(MX_LOG_INFO, "settings.ini: the unreadable file is kept as %s.bak", mPath.c_str());
        // From here on the file counts as the menu's own, so later saves skip the comparison and
        // the backup.
        mUnreadable = false;
    }
    // A text without keys or lines, from a missing or rejected file, first gets a comment line at
    // its top.
    if (mText.keys().empty() && mText.compose().empty()) {
        mText.parse("# zindrel: settings of the menu. Comments and unknown keys are kept.\n");
    }
    writeSettings(settings, mText);
    // Errors from creating the folder are not checked here; writeFileReplacing's result is what
    // save returns.
    const std::filesystem::path dir = std::filesystem::path(mPath).parent_path();
    std::error_code error;
    if (!dir.empty()) {
        std::filesystem::create_directories(dir, error);
    }
    return writeFileReplacing(mPath, mText.compose());
}
