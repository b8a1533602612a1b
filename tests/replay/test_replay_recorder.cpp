#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "ReplayPlayer.h"
#include "ReplayRecorder.h"
#include "Simulation.h"
#include "WholeFile.h"

namespace {

namespace fs = std::filesystem;

ReplayWorldView viewOf(const Simulation& sim) {
    return viewOf(sim.mWorld);
}

class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/zindrel_replay_XXXXXX";
        mPath = ::mkdtemp(name);
    }
    ~TempDir() {
        std::error_code error;
        fs::remove_all(mPath, error);
    }
    std::string file(const std::string& name) const { return mPath + "/" + name; }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// Plays steps of the simulator into the recorder, polling it once a step as
// the frame does; stops early when the recording has stopped.
void playInto(ReplayRecorder& recorder, Simulation& sim, int steps) {
    for (int i = 0; i < steps && recorder.recording(); ++i) {
        AppliedInputs applied;
        StepSources sources;
        sources.applied = &applied;
        sources.onTakeOver = [&](int slot) {
            recorder.writer()->slotChanged(slot, SlotAction::kSpawn, SlotController::kComputer);
        };
        sim.step(16, sources);
        recorder.writer()->step(16, applied, false, viewOf(sim));
        recorder.poll();
    }
}

TEST(ReplayRecorder, WritesAFileThatVerifies) {
    TempDir dir;
    ReplayRecorder recorder;
    ASSERT_TRUE(recorder.start(dir.file("game.zreplay"), ReplayHeader()));
    Simulation sim;
    sim.startRound(31);
    recorder.writer()->startRound(RoundStart::kSeed, 31, std::string(), viewOf(sim));
    playInto(recorder, sim, 3000);
    recorder.stop(viewOf(sim));
    EXPECT_FALSE(recorder.recording());
    const ReplayVerdict verdict = verifyReplayFile(dir.file("game.zreplay"));
    EXPECT_EQ(verdict.message, "replay ok: 3000 steps, 1 rounds");
}

TEST(ReplayRecorder, AFullDiskStopsTheRecordingAndTheGameGoesOn) {
    TempDir dir;
    ReplayRecorder recorder;
    // The disk takes 20 kB, then reports it is full.
    size_t room = 20000;
    const WriteBytesFn fullDisk = [&room](std::FILE* file, const char* data, size_t size) {
        const size_t n = std::min(size, room);
        room -= n;
        errno = n < size ? ENOSPC : 0;
        return std::fwrite(data, 1, n, file);
    };
    ASSERT_TRUE(recorder.start(dir.file("full.zreplay"), ReplayHeader(), fullDisk));
    Simulation sim;
    sim.startRound(32);
    recorder.writer()->startRound(RoundStart::kSeed, 32, std::string(), viewOf(sim));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (recorder.recording() && std::chrono::steady_clock::now() < until) {
        playInto(recorder, sim, 500);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(recorder.recording());
    recorder.stop(viewOf(sim));
    sim.step(16);

    std::string bytes;
    ASSERT_TRUE(readWholeFile(dir.file("full.zreplay"), bytes));
    EXPECT_EQ(bytes.size(), 20000u);
    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk);
    EXPECT_EQ(player.ending(), ReplayReader::Status::kTruncated);
}

TEST(ReplayRecorder, AFileThatCannotBeCreatedRecordsNothing) {
    ReplayRecorder recorder;
    EXPECT_FALSE(recorder.start("/nonexistent-dir/x.zreplay", ReplayHeader()));
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(recorder.writer(), nullptr);
}

TEST(ReplayFiles, NamedByDateAndTimeAndOnlyTheNewestKept) {
    TempDir dir;
    const std::string name = replayFileName(dir.path(), 1765680000);
    EXPECT_TRUE(std::regex_match(
        name, std::regex(dir.path() + "/\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.zreplay")))
        << name;
    std::ofstream(name).put('x');
    const std::string second = replayFileName(dir.path(), 1765680000);
    EXPECT_EQ(second, name.substr(0, name.size() - 8) + "-2.zreplay");

    for (const char* old : {"2025-01-01_10-00-00.zreplay", "2025-01-02_10-00-00.zreplay",
                            "2025-01-03_10-00-00.zreplay", "notes.txt"}) {
        std::ofstream(dir.file(old)).put('x');
    }
    keepNewestReplays(dir.path(), 2);
    EXPECT_FALSE(fs::exists(dir.file("2025-01-01_10-00-00.zreplay")));
    EXPECT_FALSE(fs::exists(dir.file("2025-01-02_10-00-00.zreplay")));
    EXPECT_TRUE(fs::exists(dir.file("2025-01-03_10-00-00.zreplay")));
    EXPECT_TRUE(fs::exists(name));
    EXPECT_TRUE(fs::exists(dir.file("notes.txt")));
}

}  // namespace
