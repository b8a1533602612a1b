// A replay turned into pictures as a video maker would: no display at all,
// numbered PNGs of the scene's size that change as the game goes on, and
// damaged files refused or played up to their cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace {

using Args = std::vector<std::string>;
constexpr std::chrono::seconds kDeadline(120);

class ReplayExport : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = makeTempDir();
        ASSERT_FALSE(mDir.empty());
        // One simulated round of a second: 63 steps of 16 ms.
        std::filesystem::create_directory(mDir + "/sim");
        ChildProcess sim(
            {"--rounds", "1", "--seed", "1000", "--cap-s", "1", "--record-dir", "sim", "--quiet"},
            ChildOptions{mDir, false, ZINDREL_SIM});
        ASSERT_EQ(sim.waitForExit(kDeadline), 0) << sim.standardError();
        mReplay = readFile(mDir + "/sim/seed-1000.zreplay");
        ASSERT_GT(mReplay.size(), 40u);
    }
    void TearDown() override { removeTree(mDir); }

    struct Result {
        int exitCode;
        std::string err;
    };
    Result run(const Args& args) {
        ChildProcess child(args, ChildOptions{mDir, false, {}});
        const int code = child.waitForExit(kDeadline);
        return {code, child.standardError()};
    }
    Result exportFile(const std::string& bytes, const std::string& out, const Args& extra = {}) {
        writeFile(mDir + "/in.zreplay", bytes);
        Args args = {"--replay", "in.zreplay", "--export-frames", out};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    std::vector<std::string> frames(const std::string& out) const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(mDir + "/" + out, error)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string mDir;
    std::string mReplay;
};

// Width and height from a PNG's header chunk.
std::pair<int, int> pngSize(const std::string& png) {
    auto u32 = [&png](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) {
        return {0, 0};
    }
    return {static_cast<int>(u32(16)), static_cast<int>(u32(20))};
}

TEST_F(ReplayExport, WritesNumberedPicturesOfTheSceneThatChangeWithoutADisplay) {
    const Result result = exportFile(mReplay, "frames");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> names = frames("frames");
    ASSERT_EQ(names.size(), 30u) << "a second at 30 pictures a second";
    EXPECT_EQ(names.front(), "000001.png");
    EXPECT_EQ(names.back(), "000030.png");
    std::vector<std::string> pictures;
    for (const std::string& name : names) {
        pictures.push_back(readFile(mDir + "/frames/" + name));
        EXPECT_EQ(pngSize(pictures.back()), std::make_pair(960, 736)) << name;
    }
    int changes = 0;
    for (size_t i = 1; i < pictures.size(); ++i) {
        changes += pictures[i] != pictures[i - 1] ? 1 : 0;
    }
    EXPECT_GE(changes, 20) << "ants walk and the clock runs";

    const Result slow = exportFile(mReplay, "slow", {"--fps", "5"});
    ASSERT_EQ(slow.exitCode, 0) << slow.err;
    EXPECT_EQ(frames("slow").size(), 5u);
}

TEST_F(ReplayExport, RefusesFilesItCannotPlayAndPlaysACutFileUpToItsCut) {
    // Header: magic (8), version varint, game version text, step length,
    // then the board's width.
    const size_t widthAt = 8 + 1 + 1 + static_cast<unsigned char>(mReplay[9]) + 1;
    std::string newer = mReplay;
    newer[8] = 2;
    std::string wider = mReplay;
    wider[widthAt] = 31;
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const std::vector<Case> refused = {
        {"wrong magic", "ZNDRSAVE" + mReplay.substr(8), "not a replay file"},
        {"newer version", newer, "newer than this game reads"},
        {"another board", wider, "another world"},
        {"not even a header", "", "not a replay file"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const Result result = exportFile(c.bytes, "refused");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_TRUE(frames("refused").empty());
    }

    const Result cut =
        exportFile(mReplay.substr(0, mReplay.size() * 2 / 3), "cut", {"--fps", "10"});
    EXPECT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_NE(cut.err.find("replay ends early: cut at byte"), std::string::npos) << cut.err;
    const size_t written = frames("cut").size();
    EXPECT_GE(written, 1u);
    EXPECT_LT(written, 10u);
}

}  // namespace
