// Where data and player files are, for each way the game can be laid out:
// real directories in a temporary tree, the environment from a table.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "Storage.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary tree holding every layout at once, so the executable directory
// alone picks which layout Storage finds.
class StorageLayouts : public ::testing::Test {
protected:
    // If the temporary directory could not be made, the assertion stops SetUp, and googletest then
    // skips the test body.
    void SetUp() override {
        ASSERT_TRUE(mTemp.ok());
        mRoot = mTemp.path();
        // A copy with data/ beside the program, an install under /usr-like
        // and /opt-like prefixes, and a program alone.
        for (const char* dir : {"portable/data", "usr/games", "usr/share/games/zindrel",
                                "opt/z/games", "opt/z/share/games/zindrel", "lone/bin", "mine"}) {
            // create_directories also makes the parent directories. From usr/games and
            // opt/z/games, "../share/games/zindrel" exists, while lone/bin has none, so it falls
            // through to the compiled-in path. "mine" is the target of the relative
            // ZINDREL_DATA_DIR case.
            fs::create_directories(mRoot / dir);
        }
    }

    // Builds StorageFacts from a map of variables instead of the process environment, with mRoot
    // as the start directory. An empty exeDir leaves executableDir empty, which stands for an
    // unknown program path.
    Storage resolve(const std::string& exeDir, const std::map<std::string, std::string>& env) {
        // The getenv lambda returns pointers into mEnv, so the map is kept in the fixture. Each
        // call replaces it, which ends the previous call's pointers.
        mEnv = env;
        StorageFacts facts;
        // Like std::getenv, this returns nullptr for a name that is not set.
        facts.getenv = [this](const char* name) -> const char* {
            const auto it = mEnv.find(name);
            return it == mEnv.end() ? nullptr : it->second.c_str();
        };
        // Uses the real filesystem, so the directories made in SetUp decide what counts as
        // present.
        facts.isDirectory = [](const fs::path& dir) { return fs::is_directory(dir); };
        facts.executableDir = exeDir.empty() ? fs::path() : mRoot / exeDir;
        facts.startDir = mRoot;
        // The tests do not create this absolute path. The "program alone" case still expects it as
        // the data directory.
        facts.installDataDir = "/usr/share/games/zindrel";
        facts.dataDirFromExecutable = "../share/games/zindrel";
        return Storage::resolve(facts);
    }

    TempDir mTemp{"zindrel-storage"};
    fs::path mRoot;
    std::map<std::string, std::string> mEnv;
};

using Source = Storage::DataSource;

// One row of expectations for the table test.
struct LayoutCase {
    const char* what;
    const char* exeDir;  // under the root; empty: unknown
    std::map<std::string, std::string> env;
    Source source;
    const char* dataDir;    // "@" stands for the root
    const char* playerDir;  // "-": none; "" beside the program
};

// rfind('@', 0) can only match at position 0, so this tests whether the text starts with '@'. With
// a root of "/tmp/r", "@/mine" becomes "/tmp/r/mine", while "data" and "/srv/zd" come back
// unchanged.
std::string underRoot(const fs::path& root, const std::string& text) {
    return text.rfind('@', 0) == 0 ? root.string() + text.substr(1) : text;
}

TEST_F(StorageLayouts, FindsDataAndPlayerFilesInEachLayout) {
    const std::map<std::string, std::string> home = {{"HOME", "/home/p"}};
    // The table expects this order for data: a non-empty ZINDREL_DATA_DIR first, then data/ beside
    // the program, then the install relative to the program, then the compiled-in path. For player
    // files it expects an absolute XDG_DATA_HOME plus "/zindrel", else an absolute HOME plus
    // "/.local/share/zindrel", else none. A portable copy instead expects "", meaning beside the
    // program.
    const LayoutCase cases[] = {
        {"build tree or unpacked copy", "portable", home, Source::BesideExecutable, "data", ""},
        {"installed", "usr/games", home, Source::RelativeInstall, "@/usr/share/games/zindrel",
         "/home/p/.local/share/zindrel"},
        {"moved install", "opt/z/games", home, Source::RelativeInstall,
         "@/opt/z/share/games/zindrel", "/home/p/.local/share/zindrel"},
        {"program alone", "lone/bin", home, Source::CompiledIn, "/usr/share/games/zindrel",
         "/home/p/.local/share/zindrel"},
        {"program path unknown", "", home, Source::CompiledIn, "/usr/share/games/zindrel",
         "/home/p/.local/share/zindrel"},
        {"data from the environment wins over data/ beside the program",
         "portable",
         {{"ZINDREL_DATA_DIR", "/srv/zd"}, {"HOME", "/home/p"}},
         Source::Environment,
         "/srv/zd",
         "/home/p/.local/share/zindrel"},
        {"relative data dir is taken from the start directory",
         "usr/games",
         {{"ZINDREL_DATA_DIR", "mine/../mine"}, {"HOME", "/home/p"}},
         Source::Environment,
         "@/mine",
         "/home/p/.local/share/zindrel"},
        {"empty ZINDREL_DATA_DIR counts as unset",
         "portable",
         {{"ZINDREL_DATA_DIR", ""}},
         Source::BesideExecutable,
         "data",
         ""},
        {"XDG_DATA_HOME comes before HOME",
         "usr/games",
         {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/p"}},
         Source::RelativeInstall,
         "@/usr/share/games/zindrel",
         "/x/data/zindrel"},
        {"a relative XDG_DATA_HOME is ignored",
         "usr/games",
         {{"XDG_DATA_HOME", "x/data"}, {"HOME", "/home/p"}},
         Source::RelativeInstall,
         "@/usr/share/games/zindrel",
         "/home/p/.local/share/zindrel"},
        {"no HOME and no XDG_DATA_HOME",
         "usr/games",
         {},
         Source::RelativeInstall,
         "@/usr/share/games/zindrel",
         "-"},
        {"a relative HOME counts as none",
         "usr/games",
         {{"HOME", "p"}},
         Source::RelativeInstall,
         "@/usr/share/games/zindrel",
         "-"},
        {"portable copy without HOME keeps its files beside it",
         "portable",
         {},
         Source::BesideExecutable,
         "data",
         ""},
    };
    for (const LayoutCase& c : cases) {
        // All cases run in one test, so the case name is added to every failure message.
        SCOPED_TRACE(c.what);
        const Storage storage = resolve(c.exeDir, c.env);
        EXPECT_EQ(storage.dataSource(), c.source);
        EXPECT_EQ(storage.dataDir().string(), underRoot(mRoot, c.dataDir));
        // A player directory is expected exactly when the row's playerDir is not "-".
        EXPECT_EQ(storage.hasPlayerDir(), std::string(c.playerDir) != "-");
        if (storage.hasPlayerDir()) {
            EXPECT_EQ(storage.playerDir().string(), c.playerDir);
        } else {
            // Without a player directory, both names are expected to come back empty rather than
            // as bare relative names.
            EXPECT_EQ(storage.playerFile("zindrel_map.sav"), "");
            EXPECT_EQ(storage.writablePlayerFile("zindrel_map.sav"), "");
        }
    }
}

// An absolute XDG_CONFIG_HOME gives /c/zindrel, while a relative one falls back to HOME/.config.
// With neither there is no settings directory and the file name is empty. A portable copy keeps ""
// even with XDG_CONFIG_HOME set, so the file is named relative to the working directory.
TEST_F(StorageLayouts, SettingsFollowXdgConfigHome) {
    EXPECT_EQ(resolve("usr/games", {{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}).settingsDir(),
              "/c/zindrel");
    EXPECT_EQ(resolve("usr/games", {{"XDG_CONFIG_HOME", "/c"}}).settingsFile("settings.ini"),
              "/c/zindrel/settings.ini");
    EXPECT_EQ(resolve("usr/games", {{"XDG_CONFIG_HOME", "c"}, {"HOME", "/h"}}).settingsDir(),
              "/h/.config/zindrel");
    const Storage homeless = resolve("usr/games", {});
    EXPECT_FALSE(homeless.hasSettingsDir());
    EXPECT_EQ(homeless.settingsFile("settings.ini"), "");
    const Storage portable = resolve("portable", {{"XDG_CONFIG_HOME", "/c"}});
    EXPECT_TRUE(portable.hasSettingsDir());
    EXPECT_EQ(portable.settingsDir(), "");
    EXPECT_EQ(portable.settingsFile("settings.ini"), "settings.ini");
}

// A copy with data/ beside it names every file exactly as the game always has.
TEST_F(StorageLayouts, PortableNamesAreTheGamesRelativeNames) {
    // A default-constructed Storage is expected to name files exactly as a resolved portable copy
    // does.
    for (const Storage& storage : {Storage(), resolve("portable", {{"HOME", "/h"}})}) {
        EXPECT_EQ(storage.dataFile("tiles.png"), "data/tiles.png");
        EXPECT_EQ(storage.playerFile("zindrel_map.sav"), "zindrel_map.sav");
        EXPECT_EQ(storage.writablePlayerFile("zindrel_session.token"), "zindrel_session.token");
        // For each directory the slot's own script comes before the generic ai.lua.
        EXPECT_EQ(storage.scriptCandidates(2),
                  (std::vector<std::string>{"data/ai_slot2.lua", "data/ai.lua"}));
    }
}

// With a player directory, the player's data/ scripts are expected before the shipped ones, each
// as a slot file then ai.lua. Only XDG_DATA_HOME is set here, without HOME.
TEST_F(StorageLayouts, PlayersOwnScriptsComeBeforeTheShippedOnes) {
    const Storage storage = resolve("usr/games", {{"XDG_DATA_HOME", "/x"}});
    const std::string shipped = (mRoot / "usr/share/games/zindrel").string();
    EXPECT_EQ(storage.scriptCandidates(1),
              (std::vector<std::string>{"/x/zindrel/data/ai_slot1.lua", "/x/zindrel/data/ai.lua",
                                        shipped + "/ai_slot1.lua", shipped + "/ai.lua"}));
    // Without a player directory only the shipped ones.
    EXPECT_EQ(resolve("usr/games", {}).scriptCandidates(0),
              (std::vector<std::string>{shipped + "/ai_slot0.lua", shipped + "/ai.lua"}));
}

TEST_F(StorageLayouts, PlayerDirectoryIsCreatedOnWriteForTheOwnerOnly) {
    // None of home/.local/share exists under the root, so making the player directory on write
    // must also create its parents.
    const std::string dataHome = (mRoot / "home/.local/share").string();
    const Storage storage = resolve("usr/games", {{"XDG_DATA_HOME", dataHome}});
    EXPECT_EQ(storage.playerFile("zindrel_game.sav"), dataHome + "/zindrel/zindrel_game.sav");
    // The check is on the top of dataHome, not only on zindrel, so no parent may appear on a read
    // either.
    EXPECT_FALSE(fs::exists(dataHome)) << "reading creates nothing";

    EXPECT_EQ(storage.writablePlayerFile("zindrel_game.sav"),
              dataHome + "/zindrel/zindrel_game.sav");
    struct stat st {};
    ASSERT_EQ(stat((dataHome + "/zindrel").c_str(), &st), 0);
    // The mask keeps just the permission bits, and 0700 means read, write and search for the owner
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StorageLayouts, PlayerDirectoryThatCantBeCreatedStillGivesAPathThatFailsToWrite) {
    // The temporary stream is closed at the end of this statement, so the blocker file exists
    // before resolve runs.
    std::ofstream(mRoot / "blocker") << "a file where a directory should be";
    const Storage storage = resolve("usr/games", {{"XDG_DATA_HOME", (mRoot / "blocker").string()}});
    const std::string path = storage.writablePlayerFile("zindrel_map.sav");
    // Creating blocker/zindrel cannot work because blocker is a regular file, yet the usual path
    // is still expected.
    EXPECT_EQ(path, (mRoot / "blocker/zindrel/zindrel_map.sav").string());
    // Opening the file fails because a path component is not a directory, so the caller's write
    // fails instead of landing somewhere else.
    EXPECT_FALSE(std::ofstream(path).good());
}

TEST_F(StorageLayouts, StartLineNamesDataAndPlayerFiles) {
    // The description is expected to contain the resolved data directory and the player directory.
    const std::string installed = resolve("usr/games", {{"HOME", "/h"}}).describe();
    EXPECT_NE(installed.find((mRoot / "usr/share/games/zindrel").string()), std::string::npos)
        << installed;
    EXPECT_NE(installed.find("/h/.local/share/zindrel"), std::string::npos) << installed;
    // With no HOME there is no player directory, and the description is expected to say "none".
    EXPECT_NE(resolve("usr/games", {}).describe().find("none"), std::string::npos);
    EXPECT_NE(Storage().describe().find("beside the program"), std::string::npos);
}

}  // namespace
