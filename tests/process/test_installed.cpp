// The game as installed: `cmake --install` into a temporary prefix, or the
// unpacked Debian package named by ZINDREL_INSTALLED_ROOT (tools/test.sh).
// It reads its data from the install, writes only under the player's XDG
// directories and never into the install.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "XWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kDeadline = std::chrono::seconds(240);

// Every file and link of a tree with its size and time, to see that a run
// changed nothing.
std::map<std::string, std::string> treeState(const fs::path& root) {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::error_code error;
        const auto size = entry.is_regular_file(error) ? entry.file_size(error) : 0;
        const auto time = fs::symlink_status(entry.path(), error).type() == fs::file_type::symlink
                              ? 0
                              : entry.last_write_time(error).time_since_epoch().count();
        state[entry.path().string()] = std::to_string(size) + "@" + std::to_string(time);
    }
    return state;
}

class InstalledGame : public WindowFixture<::testing::Test> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        mInstall = installTree();
        ASSERT_FALSE(mInstall.empty());
        mBin = (mInstall / "games/zindrel").string();
        ASSERT_TRUE(fs::exists(mBin)) << mBin;
        mHome = fs::path(mDir) / "home";
        mDataHome = mHome / "data";
        mBefore = treeState(mInstall);
    }

    // The prefix to run from: the unpacked package's usr/, or a fresh install.
    fs::path installTree() {
        if (const char* root = std::getenv("ZINDREL_INSTALLED_ROOT")) {
            return fs::path(root) / "usr";
        }
        const fs::path prefix = fs::path(mDir) / "prefix";
        const std::string command = std::string("cmake --install \"") + ZINDREL_BUILD_DIR +
                                    "\" --prefix \"" + prefix.string() + "\" >/dev/null";
        return std::system(command.c_str()) == 0 ? prefix : fs::path();
    }

    ChildOptions options() const { return ChildOptions{mDir, true, mBin}; }
    ChildEnv env(const std::string& dataDir = "") const {
        return {{"HOME", mHome.string()},
                {"XDG_DATA_HOME", mDataHome.string()},
                {"XDG_CONFIG_HOME", (mHome / "config").string()},
                {"ZINDREL_DATA_DIR", dataDir}};
    }

    void expectInstallUnchanged() {
        const auto after = treeState(mInstall);
        for (const auto& [path, state] : after) {
            const auto it = mBefore.find(path);
            EXPECT_TRUE(it != mBefore.end() && it->second == state) << "written: " << path;
        }
    }

    fs::path mInstall;
    std::string mBin;
    fs::path mHome;
    fs::path mDataHome;
    std::map<std::string, std::string> mBefore;
};

// The test mode passes only when every asset loaded and the scripts ran; a
// script of the player's own comes before the shipped one.
TEST_F(InstalledGame, PassesTheTestModeWithThePlayersOwnScript) {
    fs::create_directories(mDataHome / "zindrel/data");
    writeFile((mDataHome / "zindrel/data/ai_slot2.lua").string(),
              readFile((mInstall / "share/games/zindrel/ai.lua").string()));

    ChildProcess game({"--testmode", "--demo-speed", "100"}, options(), env());
    ASSERT_TRUE(game.started());
    EXPECT_EQ(game.waitForExit(kDeadline), 0) << game.standardError();
    // The script lines go to standard output, the start line to standard error.
    const std::string err = game.standardOutput() + game.standardError();
    const std::string shipped = (mInstall / "share/games/zindrel").lexically_normal().string();
    EXPECT_NE(err.find("Data: " + shipped), std::string::npos) << err;
    EXPECT_NE(err.find("AI slot 1: gesteuert per " + shipped + "/ai.lua"), std::string::npos)
        << err;
    EXPECT_NE(
        err.find("AI slot 2: gesteuert per " + (mDataHome / "zindrel/data/ai_slot2.lua").string()),
        std::string::npos)
        << err;
    expectInstallUnchanged();
}

TEST_F(InstalledGame, SavesUnderXdgDataHomeAndNeverIntoTheInstall) {
    ChildProcess game({}, options(), env());
    ASSERT_TRUE(game.started());
    ASSERT_NE(findWindow(game.pid()), 0ul) << game.standardError();
    const fs::path saves = mDataHome / "zindrel";
    for (const char* key : {"F2", "F4"}) {
        ASSERT_TRUE(sendKey(findWindow(game.pid()), key)) << key;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until &&
           !(fs::exists(saves / "zindrel_map.sav") && fs::exists(saves / "zindrel_game.sav"))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(fs::exists(saves / "zindrel_map.sav")) << game.standardError();
    EXPECT_TRUE(fs::exists(saves / "zindrel_game.sav")) << game.standardError();
    for (int attempt = 0; attempt < 5 && game.running(); ++attempt) {
        if (sendKey(findWindow(game.pid()), "Escape")) {
            game.waitForExit(std::chrono::seconds(3), false);
        }
    }
    EXPECT_EQ(game.waitForExit(std::chrono::milliseconds(0)), 0) << game.standardError();
    EXPECT_FALSE(fs::exists(fs::path(mDir) / "zindrel_map.sav"));
    expectInstallUnchanged();
}

// Data named by the environment that isn't there: the usual asset errors,
// and the test mode fails as it does without its data.
TEST_F(InstalledGame, DataDirWithoutDataGivesTheUsualAssetErrors) {
    const fs::path empty = fs::path(mDir) / "empty";
    fs::create_directories(empty);
    ChildProcess game({"--testmode", "--demo-speed", "100"}, options(), env(empty.string()));
    ASSERT_TRUE(game.started());
    EXPECT_EQ(game.waitForExit(kDeadline), 1) << game.standardError();
    EXPECT_NE(game.standardError().find((empty / "tiles.png").string()), std::string::npos)
        << game.standardError();
}

}  // namespace
