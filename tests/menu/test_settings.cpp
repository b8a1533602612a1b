// settings.ini: what survives a rewrite, what a bad or hostile file does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "IniText.h"
#include "LogCapture.h"
#include "Settings.h"
#include "TempDir.h"

namespace {

// Parses the text, expecting the parse itself to succeed, and maps it to Settings. Refusing bad
// values is left to readSettings.
Settings readText(const std::string& text) {
    IniText ini;
    EXPECT_TRUE(ini.parse(text));
    return readSettings(ini);
}

Settings changedSettings() {
    Settings settings;
    settings.fullscreen = true;
    settings.renderer = RendererSetting::kSoftware;
    settings.rendererFound = RendererSetting::kOpenGl;
    settings.musicVolume = 0;
    settings.effectsVolume = 3;
    settings.language = Language::kEnglish;
    settings.recordGames = true;
    settings.keys.left[static_cast<int>(KeyAction::kBomb)] = keys::kLeftShift;
    settings.keys.right[static_cast<int>(KeyAction::kUp)] = keyFromName("Keypad 8");
    settings.rememberServer("lan-box:7000");
    settings.rememberServer("10.0.0.2");
    settings.slots[0] = SlotSetting{SlotControl::kKeyboardRight, "", AiLevel::Normal};
    settings.slots[1] = SlotSetting{SlotControl::kComputer, "mine.lua", AiLevel::Hard};
    settings.slots[2] = SlotSetting{SlotControl::kComputer, "", AiLevel::Easy};  // built-in
    settings.slots[3] = SlotSetting{SlotControl::kOff, "", AiLevel::Normal};
    settings.matchWins = 5;
    settings.wallsS = 90;
    settings.hostPort = 7000;
    settings.hostComputers = false;
    return settings;
}

// Slots are optionals. The ASSERT on their presence returns from this helper before -> is used
// whenever only one side has a slot.
void expectSame(const Settings& a, const Settings& b) {
    EXPECT_EQ(a.fullscreen, b.fullscreen);
    EXPECT_EQ(a.renderer, b.renderer);
    EXPECT_EQ(a.rendererFound, b.rendererFound);
    EXPECT_EQ(a.musicVolume, b.musicVolume);
    EXPECT_EQ(a.effectsVolume, b.effectsVolume);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.recordGames, b.recordGames);
    EXPECT_TRUE(a.keys == b.keys);
    EXPECT_EQ(a.recentServers, b.recentServers);
    for (std::size_t i = 0; i < a.slots.size(); ++i) {
        ASSERT_EQ(a.slots[i].has_value(), b.slots[i].has_value()) << "slot " << i;
        if (a.slots[i]) {
            EXPECT_EQ(a.slots[i]->control, b.slots[i]->control) << "slot " << i;
            EXPECT_EQ(a.slots[i]->script, b.slots[i]->script) << "slot " << i;
            EXPECT_EQ(a.slots[i]->level, b.slots[i]->level) << "slot " << i;
        }
    }
    EXPECT_EQ(a.matchWins, b.matchWins);
    EXPECT_EQ(a.wallsS, b.wallsS);
    EXPECT_EQ(a.hostPort, b.hostPort);
    EXPECT_EQ(a.hostComputers, b.hostComputers);
}

// Every existing line keeps its text and place. Only the music_volume line is rewritten in place,
// as "key = value". The prefix check leaves room for the other written settings after the kept
// lines. Reading the result back gives the changed settings, and writing them over the written
// text a second time yields the same bytes.
TEST(SettingsText, RoundTripKeepsCommentsUnknownKeysAndUntouchedLines) {
    const std::string original =
        "# my notes\n"
        "future_option   =  42\n"
        "\n"
        "music_volume=4\n"
        "; another note\n"
        "a line without an equals sign\n";
    IniText ini;
    ASSERT_TRUE(ini.parse(original));
    const Settings changed = changedSettings();
    writeSettings(changed, ini);
    const std::string written = ini.compose();

    EXPECT_EQ(written.rfind("# my notes\nfuture_option   =  42\n\nmusic_volume = 0\n"
                            "; another note\na line without an equals sign\n",
                            0),
              0u)
        << written;
    expectSame(readText(written), changed);

    // Writing the same settings again changes nothing.
    IniText again;
    ASSERT_TRUE(again.parse(written));
    writeSettings(changed, again);
    EXPECT_EQ(again.compose(), written);
}

TEST(SettingsText, LastOfRepeatedKeysWinsAndLineEndsMayBeCrLf) {
    // CR LF line ends read the same as LF. With a key given twice, the later value, 5, wins.
    const Settings settings = readText("music_volume = 2\r\nmusic_volume = 5\r\nlanguage=en\r\n");
    EXPECT_EQ(settings.musicVolume, 5);
    EXPECT_EQ(settings.language, Language::kEnglish);
}

TEST(SettingsText, ValuesCannotBreakALine) {
    IniText ini;
    // The value holds a newline followed by what would read as a second key. After composing and
    // reparsing only one key exists, so the newline did not start a line of its own.
    ini.set("recent_server_1", "evil\nfullscreen = true");
    IniText reread;
    ASSERT_TRUE(reread.parse(ini.compose()));
    EXPECT_EQ(reread.keys().size(), 1u);
}

// One key and a value that readSettings has to refuse.
struct BadValue {
    const char* key;
    const char* value;
};

class SettingsBadValue : public ::testing::TestWithParam<BadValue> {};

// A refused value leaves every setting at its default and logs exactly one line with the
// "settings.ini: " prefix. That line names the key and the value's first 20 characters. The
// 20-digit volume fits exactly, and for the empty value the search for "" always matches.
TEST_P(SettingsBadValue, FallsBackToTheDefaultWithOneLineNamingKeyAndValue) {
    const BadValue bad = GetParam();
    LogCapture log;
    const Settings settings = readText(std::string(bad.key) + " = " + bad.value + "\n");
    expectSame(settings, Settings());
    const auto lines = messagesWith(log.text(), "settings.ini: ");
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_NE(lines[0].find(bad.key), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(std::string(bad.value).substr(0, 20)), std::string::npos) << lines[0];
}

// Covers out-of-range numbers (volume 11 or -1, match wins 10, walls 20 or 601, port 0 or 65536)
// and numbers of the wrong form (3.5, loud, an overflowing one, empty). It also covers words of
// the wrong case or not known (AUTO, vulkan, fr, yes please), key names the bindings refuse, and
// server addresses with no host or a port outside 1 to 65535.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsBadValue,
    ::testing::Values(BadValue{"fullscreen", "yes please"}, BadValue{"fullscreen", "2"},
                      BadValue{"renderer", "vulkan"}, BadValue{"renderer", "AUTO"},
                      BadValue{"music_volume", "11"}, BadValue{"music_volume", "-1"},
                      BadValue{"music_volume", "3.5"}, BadValue{"music_volume", "loud"},
                      BadValue{"effects_volume", "99999999999999999999"},
                      BadValue{"effects_volume", ""}, BadValue{"language", "fr"},
                      BadValue{"record_games", "on"}, BadValue{"renderer_found", "gpu"},
                      BadValue{"keys_left_up", "Escape"}, BadValue{"keys_left_up", "R"},
                      BadValue{"keys_right_bomb", "Return"}, BadValue{"keys_right_left", "Nope"},
                      BadValue{"recent_server_1", "bad host!"},
                      BadValue{"recent_server_2", "host:0"},
                      BadValue{"recent_server_3", "host:70000"},
                      BadValue{"recent_server_4", ":7000"}, BadValue{"slot_1", "joystick"},
                      BadValue{"match_wins", "10"}, BadValue{"walls_s", "601"},
                      BadValue{"walls_s", "20"}, BadValue{"host_port", "0"},
                      BadValue{"host_port", "65536"}, BadValue{"host_computers", "maybe"}));

// A computer's script is a file name the menu looks for among its own, never
// a path; a bad script or level leaves the slot a computer.
TEST(SettingsText, ASlotsScriptIsAFileNameAndItsLevelAWord) {
    LogCapture log;
    // slot_1 stays a computer, but the path-like script falls back to empty and the unknown level
    // to Normal. slot_2 becomes a pad, and a script given for it is not checked here. slot_3 is
    // never named and stays empty. Two log lines are written in all.
    const Settings settings = readText(
        "slot_1 = computer\nslot_1_script = ../../etc/evil.lua\nslot_1_level = brutal\n"
        "slot_2 = pad\nslot_2_script = ignored.lua\n");
    ASSERT_TRUE(settings.slots[0].has_value());
    EXPECT_EQ(settings.slots[0]->control, SlotControl::kComputer);
    EXPECT_EQ(settings.slots[0]->script, "");
    EXPECT_EQ(settings.slots[0]->level, AiLevel::Normal);
    ASSERT_TRUE(settings.slots[1].has_value());
    EXPECT_EQ(settings.slots[1]->control, SlotControl::kPad);
    EXPECT_FALSE(settings.slots[2].has_value());
    EXPECT_EQ(messagesWith(log.text(), "settings.ini: ").size(), 2u) << log.text();
}

// A file of an older version, without the play and host choices, loads as
// it is and leaves them as the menu always started them.
TEST(SettingsText, AFileOfAnOlderVersionKeepsItsValuesAndDefaultsTheRest) {
    LogCapture log;
    // expected leaves the renderer untouched, so "auto" has to read as the default. No line
    // mentioning settings.ini may be logged for this file.
    const Settings settings = readText(
        "# zindrel: settings of the menu. Comments and unknown keys are kept.\n"
        "fullscreen = true\nrenderer = auto\nmusic_volume = 4\nlanguage = en\n"
        "keys_left_bomb = Left Shift\nrecent_server_1 = box:7000\n");
    Settings expected;
    expected.fullscreen = true;
    expected.musicVolume = 4;
    expected.language = Language::kEnglish;
    expected.keys.left[static_cast<int>(KeyAction::kBomb)] = keys::kLeftShift;
    expected.recentServers = {"box:7000"};
    expectSame(settings, expected);
    EXPECT_TRUE(messagesWith(log.text(), "settings.ini").empty()) << log.text();
}

TEST(SettingsText, KeysBoundTwiceGiveTheDefaultKeys) {
    LogCapture log;
    // The test name and the log line show these two lines leave a key bound twice. All bindings
    // then fall back to the defaults, and one "keys bound twice" line is logged.
    const Settings settings = readText("keys_left_up = Up\nkeys_left_bomb = Q\n");
    EXPECT_TRUE(settings.keys == KeyBindings::defaults());
    EXPECT_EQ(messagesWith(log.text(), "settings.ini: keys bound twice").size(), 1u);
}

TEST(SettingsText, RecentServersAreNewestFirstWithoutCopiesAndAtMostFive) {
    Settings settings;
    // Trace: a, b, c gives c b a. The second a moves to the front, a c b. Then d, e and f each go
    // in front, and when f arrives the sixth entry, b, falls off, leaving f e d a c. Writing and
    // reading back keeps this order.
    for (const char* address : {"a", "b", "c", "a", "d", "e", "f"}) {
        settings.rememberServer(address);
    }
    EXPECT_EQ(settings.recentServers, (std::vector<std::string>{"f", "e", "d", "a", "c"}));
    IniText ini;
    writeSettings(settings, ini);
    EXPECT_EQ(readSettings(ini).recentServers, settings.recentServers);
}

TEST(ServerAddress, HostAndOptionalPort) {
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        std::uint16_t port;
    };
    // port is preset to 6779 before each call, and a host without a port leaves it there. A port
    // must be digits only, from 1 to 65535. An empty host or empty port, a space or a second colon
    // fails, and a failed call leaves host as it was.
    const Case cases[] = {
        {"example.org", true, "example.org", 6779},
        {"10.0.0.7:7000", true, "10.0.0.7", 7000},
        {"my_box-2:65535", true, "my_box-2", 65535},
        {"host:1", true, "host", 1},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:12a", false, "", 0},
        {":7000", false, "", 0},
        {"", false, "", 0},
        {"two words", false, "", 0},
        {"a:1:2", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host = "before";
        std::uint16_t port = 6779;
        EXPECT_EQ(parseServerAddress(c.text, host, port), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_EQ(host, "before") << c.text;
        }
    }
}

std::string readFile(const std::string& path) {
    // Reads the whole file as raw bytes. A file that can't be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DesktopLanguage, FirstSetVariableDecidesAsGettextReadsThem) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    const Language de = Language::kGerman;
    const Language en = Language::kEnglish;
    // Order of the variables: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG, with an empty value
    // skipped like an unset one. A set LC_ALL wins over LANG even when it is C. LANGUAGE is a
    // colon list whose first English or German entry decides, even over LC_ALL: fr:en:de gives
    // English, and fr:it falls back to German. A C or POSIX locale, any other language, or nothing
    // set gives German. The tag must end at _, @ or the end, so "ende" is not English.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, de},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", en},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", de},
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", de},
        {nullptr, nullptr, nullptr, "C", de},
        {nullptr, nullptr, nullptr, "POSIX", de},
        {nullptr, nullptr, nullptr, "C.UTF-8", de},
        {nullptr, nullptr, nullptr, "en", en},
        {nullptr, nullptr, nullptr, "en@quot", en},
        {nullptr, nullptr, nullptr, "ende", de},  // not a language tag
        {nullptr, nullptr, "en_GB.UTF-8", "de_DE.UTF-8", en},
        {nullptr, "de_AT.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", de},
        {nullptr, "C", nullptr, "en_US.UTF-8", de},
        {nullptr, "", "", "en_US.UTF-8", en},  // empty counts as unset
        {"en_GB:en", "de_DE.UTF-8", nullptr, "de_DE.UTF-8", en},
        {"de", nullptr, nullptr, "en_US.UTF-8", de},
        {"fr:en:de", nullptr, nullptr, "de_DE.UTF-8", en},  // the first one spoken
        {"fr:it", nullptr, nullptr, "en_US.UTF-8", de},
        {"", nullptr, nullptr, "en_US.UTF-8", en},
        {":en", nullptr, nullptr, nullptr, en},
    };
    for (const Case& c : cases) {
        // Stands in for the environment: the named variable's value from the case, or nullptr for
        // unset.
        const auto lookup = [&c](const char* name) -> const char* {
            const std::string n = name;
            return n == "LANGUAGE"      ? c.language
                   : n == "LC_ALL"      ? c.lcAll
                   : n == "LC_MESSAGES" ? c.lcMessages
                   : n == "LANG"        ? c.lang
                                        : nullptr;
        };
        EXPECT_EQ(languageFromEnvironment(lookup), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

// Each test gets its own temp folder. The settings path lies two folders down that do not exist
// yet, so save has to create them, and writeRaw creates them to plant a file first.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mTemp.ok()); }

    void writeRaw(const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(mPath).parent_path());
        std::ofstream(mPath, std::ios::binary) << bytes;
    }

    TempDir mTemp{"zindrel_settings"};
    std::string mPath = mTemp.file("config/zindrel/settings.ini");
};

TEST_F(SettingsFileTest, MissingFileGivesDefaultsSilentlyAndSaveCreatesItsDirectory) {
    LogCapture log;
    // A missing file gives defaults, found() false and no log line. save then creates the folders,
    // and a fresh SettingsFile loads what was saved.
    SettingsFile file(mPath);
    expectSame(file.load(), Settings());
    EXPECT_FALSE(file.found());
    EXPECT_TRUE(messagesWith(log.text(), "settings.ini").empty());

    ASSERT_TRUE(file.save(changedSettings()));
    SettingsFile again(mPath);
    expectSame(again.load(), changedSettings());
}

TEST_F(SettingsFileTest, FilesThatAreNotSettingsGiveDefaultsWithOneLine) {
    // Each case starts with a valid volume line, yet the whole file is rejected. The cases are a
    // NUL followed by control bytes (the length 20 keeps the bytes after the NUL in the string),
    // bytes that are not UTF-8, and a file longer than kMaxBytes. Defaults come back, found()
    // stays true, and one line is logged.
    const std::string cases[] = {
        std::string("music_volume = 3\n\0\x01\x02", 20),
        "music_volume = 3\n\xff\xfe not UTF-8\n",
        "music_volume = 3\n" + std::string(IniText::kMaxBytes, '#'),
    };
    for (const std::string& bytes : cases) {
        writeRaw(bytes);
        LogCapture log;
        SettingsFile file(mPath);
        expectSame(file.load(), Settings());
        EXPECT_TRUE(file.found());  // a file, if unreadable, speaks for the player
        EXPECT_EQ(messagesWith(log.text(), "settings.ini: ").size(), 1u);
    }
}

// A file the game can't read is the player's, not rubbish: it stays byte for
// byte until the player changes a setting, and then survives as .bak.
TEST_F(SettingsFileTest, AnUnreadableFileStaysUntilASettingChangesAndIsThenKeptAsBak) {
    const std::string valid = "language = en\nmusic_volume = 3\n";
    struct Case {
        std::string bytes;
        const char* reason;
    };
    // 100 KiB is past the 64 KiB limit. The escape byte is valid UTF-8, yet it is refused under
    // the same "not UTF-8 text" reason as the stray bytes.
    const Case cases[] = {
        {valid + std::string(1, '\0'), "NUL byte"},
        {valid + std::string(100 * 1024, '#'), "larger than 64 KiB"},
        {valid + "\xff\xfe\n", "not UTF-8 text"},
        {valid + "\x1b[0m\n", "not UTF-8 text"},
    };
    for (const Case& c : cases) {
        // Removing .bak first lets each case start without one.
        std::filesystem::remove(mPath + ".bak");
        writeRaw(c.bytes);
        LogCapture log;
        SettingsFile file(mPath);
        Settings settings = file.load();
        expectSame(settings, Settings());
        const auto lines = messagesWith(log.text(), "settings.ini: ");
        ASSERT_EQ(lines.size(), 1u) << c.reason;
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];

        // What the game found out at start is not the player's change.
        settings.rendererFound = RendererSetting::kSoftware;
        // With only rendererFound differing, save succeeds but leaves the file's exact bytes in
        // place and makes no .bak.
        EXPECT_TRUE(file.save(settings));
        EXPECT_EQ(readFile(mPath), c.bytes) << c.reason;
        EXPECT_FALSE(std::filesystem::exists(mPath + ".bak"));

        // A change by the player moves the original bytes to .bak and writes the new settings,
        // which load back with volume 7.
        settings.musicVolume = 7;
        ASSERT_TRUE(file.save(settings));
        EXPECT_EQ(readFile(mPath + ".bak"), c.bytes) << c.reason;
        SettingsFile again(mPath);
        EXPECT_EQ(again.load().musicVolume, 7);
        // The .bak is taken once: a later save must not overwrite it with ours.
        settings.musicVolume = 8;
        ASSERT_TRUE(file.save(settings));
        EXPECT_EQ(readFile(mPath + ".bak"), c.bytes) << c.reason;
    }
}

TEST_F(SettingsFileTest, ADirectoryInPlaceOfTheFileOrNoPathIsNotFatal) {
    // A directory at the settings path and an empty path both load defaults and make save return
    // false. Each logs something about settings.ini.
    std::filesystem::create_directories(mPath);
    for (const std::string& path : {mPath, std::string()}) {
        LogCapture log;
        SettingsFile file(path);
        expectSame(file.load(), Settings());
        EXPECT_FALSE(file.save(changedSettings()));
        EXPECT_FALSE(messagesWith(log.text(), "settings.ini").empty()) << path;
    }
}

TEST_F(SettingsFileTest, SaveKeepsThePlayersComments) {
    // An unknown dotted key and the comment are kept in place. Only the volume's value is
    // rewritten.
    writeRaw("# keep me\nmusic_volume = 9\nplugin.colour = teal\n");
    SettingsFile file(mPath);
    Settings settings = file.load();
    EXPECT_EQ(settings.musicVolume, 9);
    settings.musicVolume = 2;
    ASSERT_TRUE(file.save(settings));
    std::ifstream in(mPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("# keep me\nmusic_volume = 2\nplugin.colour = teal\n", 0), 0u) << text;
}

}  // namespace
