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
#include "TempDir.h"

namespace {

using Args = std::vector<std::string>;
constexpr std::chrono::seconds kDeadline(120);

class ReplayExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mTemp.ok());
        mDir = mTemp.path();
        // One simulated round of a second: 63 steps of 16 ms, 1008 ms.
        std::filesystem::create_directory(mDir + "/sim");
        ChildProcess sim(
            {"--rounds", "1", "--seed", "1000", "--cap-s", "1", "--record-dir", "sim", "--quiet"},
            ChildOptions{mDir, false, ZINDREL_SIM});
        ASSERT_EQ(sim.waitForExit(kDeadline), 0) << sim.standardError();
        mReplay = readFile(mDir + "/sim/seed-1000.zreplay");
        ASSERT_GT(mReplay.size(), 40u);
    }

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

    TempDir mTemp{"zindrel-proc"};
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
    std::vector<std::string> names = frames("frames");
    ASSERT_EQ(names.size(), 32u) << "1008 ms at 30 pictures a second, and the sound";
    EXPECT_EQ(names.back(), "audio.wav");
    names.pop_back();
    EXPECT_EQ(names.front(), "000001.png");
    EXPECT_EQ(names.back(), "000031.png");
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
    EXPECT_EQ(frames("slow").size(), 7u) << "six pictures and the sound";
}

// The sound of the same second beside the pictures: a WAVE file of 44.1 kHz
// 16-bit stereo, as long as the pictures last.
TEST_F(ReplayExport, WritesTheSoundOfTheSameSpan) {
    const Result result = exportFile(mReplay, "sound");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string wav = readFile(mDir + "/sound/audio.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(wav.compare(8, 8, "WAVEfmt "), 0);
    const size_t audioFrames = 31 * 1000 / 30 * 44100 / 1000;
    EXPECT_EQ(wav.size(), 44u + audioFrames * 4u) << "31 pictures at 30 a second";
}

// --cut writes a slice that verifies on its own.
TEST_F(ReplayExport, ASliceVerifies) {
    writeFile(mDir + "/in.zreplay", mReplay);
    const Result cut =
        run({"--replay", "in.zreplay", "--cut", "0.2", "0.8", "--out", "part.zreplay"});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    ChildProcess verify({"--verify-replay", "part.zreplay"},
                        ChildOptions{mDir, false, ZINDREL_SIM});
    EXPECT_EQ(verify.waitForExit(kDeadline), 0);
    const Result beyond =
        run({"--replay", "in.zreplay", "--cut", "50", "60", "--out", "none.zreplay"});
    EXPECT_EQ(beyond.exitCode, 1) << beyond.err;
}

// Steps of 100 ms, as a stalling game makes them: still a picture every
// 1/30 s, three in a row of each step.
TEST_F(ReplayExport, LongStepsGiveEveryPicture) {
    ChildProcess sim({"--rounds", "1", "--seed", "1001", "--cap-s", "2", "--step-ms", "100",
                      "--record-dir", "slow", "--quiet"},
                     ChildOptions{mDir, false, ZINDREL_SIM});
    ASSERT_EQ(sim.waitForExit(kDeadline), 0) << sim.standardError();
    const Result result = exportFile(readFile(mDir + "/slow/seed-1001.zreplay"), "long");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(frames("long").size(), 61u) << "60 pictures and the sound";
    EXPECT_NE(result.err.find("Replay: 60 Bilder"), std::string::npos) << result.err;
}

TEST_F(ReplayExport, RefusesFilesItCannotPlayAndPlaysACutFileUpToItsCut) {
    // Header: magic (8), version varint, game version text, step length,
    // then the board's width.
    const size_t widthAt = 8 + 1 + 1 + static_cast<unsigned char>(mReplay[9]) + 1;
    std::string newer = mReplay;
    newer[8] = 0x7f;  // far beyond any version this game reads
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

    // The pictures up to the cut, and an exit code that says they are not all.
    const Result cut =
        exportFile(mReplay.substr(0, mReplay.size() * 2 / 3), "cut", {"--fps", "10"});
    EXPECT_EQ(cut.exitCode, 1) << cut.err;
    EXPECT_NE(cut.err.find("replay ends early: cut at byte"), std::string::npos) << cut.err;
    const size_t written = frames("cut").size();
    EXPECT_GE(written, 1u);
    EXPECT_LT(written, 10u);
}

}  // namespace
