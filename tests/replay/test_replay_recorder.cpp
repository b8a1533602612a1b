/*
 * Drives a Simulation through a ReplayRecorder and checks the replay files that come out, using
 * verifyReplayFile, ReplayPlayer and readWholeFile. A recording runs in a fixed order: start, then
 * writer()->startRound with the round's seed and world view, then one writer()->stepped plus
 * poll() per simulated step, then stop with the final view. The tests cover a single file that
 * verifies and a recording split into parts that each verify. They also cover a file larger than
 * the general file-size limit, a disk that fills up, and a path that cannot be created. The last
 * test checks file naming by time and pruning down to the newest replays.
 */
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
#include "TempDir.h"
#include "WholeFile.h"

namespace {

namespace fs = std::filesystem;

// Lets tests pass a whole Simulation where a world view is needed, by forwarding to the World
// overload on its mWorld.
ReplayWorldView viewOf(const Simulation& sim) {
    return viewOf(sim.mWorld);
}

// Plays steps of the simulator into the recorder, polling it once a step as
// the frame does; stops early when the recording has stopped.
void playInto(ReplayRecorder& recorder, Simulation& sim, int steps) {
    // recording() is checked before every step, so once a poll has ended the recording, no further
    // step is handed to the writer; the full-disk test relies on this.
    for (int i = 0; i < steps && recorder.recording(); ++i) {
        // Each step advances 16 ms, and the writer gets the result of play together with the AI
        // state and the post-step world view.
        recorder.writer()->stepped(16, sim.play(16), sim.mAi, viewOf(sim));
        recorder.poll();
    }
}

TEST(ReplayRecorder, WritesAFileThatVerifies) {
    TempDir dir;
    ReplayRecorder recorder;
    // start must succeed before writer() is used below.
    ASSERT_TRUE(recorder.start(dir.file("game.zreplay"), ReplayHeader()));
    Simulation sim;
    sim.startRound(31);
    // The round start carries seed 31, the same seed the simulation was started with, so a player
    // re-running the seed rebuilds this world.
    recorder.writer()->startRound(RoundStart::kSeed, 31, std::string(), viewOf(sim));
    playInto(recorder, sim, 3000);
    recorder.stop(viewOf(sim));
    EXPECT_FALSE(recorder.recording());
    const ReplayVerdict verdict = verifyReplayFile(dir.file("game.zreplay"));
    // 3000 steps were handed over in one round, and the verdict reports both counts.
    EXPECT_EQ(verdict.message, "replay ok: 3000 steps, 1 rounds");
}

// A file that reaches its size goes on in the next part; each part is a
// replay that verifies on its own, the later ones from a keyframe.
TEST(ReplayRecorder, ALongRecordingGoesOnInPartsThatEachVerify) {
    TempDir dir;
    ReplayRecorder recorder;
    // With parts rolled at about 4 KiB, 6000 steps must spread over several files; the loop below
    // checks that each stays under 8 KiB.
    recorder.setRollBytes(4 * 1024);
    ASSERT_TRUE(recorder.start(dir.file("long.zreplay"), ReplayHeader()));
    Simulation sim;
    sim.startRound(32);
    recorder.writer()->startRound(RoundStart::kSeed, 32, std::string(), viewOf(sim));
    playInto(recorder, sim, 6000);
    recorder.stop(viewOf(sim));
    // Taken after stop, this is the state the last part must reproduce when played to its end.
    const uint64_t finalHash = worldHash(viewOf(sim));
    uint64_t steps = 0;
    int part = 1;
    // Parts are probed from number 1 upward, and the loop ends at the first part path with no
    // file.
    for (; fs::exists(recorder.partPath(part)); ++part) {
        SCOPED_TRACE(recorder.partPath(part));
        std::string bytes;
        ASSERT_TRUE(readReplayFile(recorder.partPath(part), bytes));
        EXPECT_LT(bytes.size(), 8u * 1024u);
        ReplayPlayer player;
        ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk) << player.refusal();
        // steps still holds the previous part's total here, 0 for the first part, so the step
        // counts are shown to run on across parts rather than restart.
        EXPECT_EQ(player.firstStep(), steps) << "each part begins where the last one ended";
        steps = player.totalSteps();
        EXPECT_EQ(verifyReplay(bytes).exitCode, 0) << verifyReplay(bytes).message;
        // Only the final part, the one with no successor, is played to its end and compared with
        // the live world's hash.
        if (!fs::exists(recorder.partPath(part + 1))) {
            player.seekToStep(steps);
            EXPECT_EQ(worldHash(viewOf(player.world())), finalHash);
        }
    }
    EXPECT_GE(part, 4);
    // The last part's totalSteps equals every step recorded, so totals count from the start of the
    // whole recording.
    EXPECT_EQ(steps, 6000u);
    EXPECT_EQ(recorder.partPath(2), dir.file("long.part2.zreplay"));
}

// The reader takes files far beyond the 16 MiB any other file of the game
// may have: a long held game whose inputs change every step, kept cheap.
TEST(ReplayFiles, AReplayLargerThanSixteenMebibytesIsReadBack) {
    TempDir dir;
    // The writer is used on its own, without recorder or file, and its output is gathered in
    // memory.
    ReplayWriter writer{ReplayHeader()};
    World world;
    world.startRound(5);
    writer.startRound(RoundStart::kSeed, 5, std::string(), viewOf(world));
    std::string bytes;
    uint64_t steps = 0;
    // The size is checked only after each batch of 1000 steps, so the loop ends a little past 17
    // MiB; pending bytes count because they have not yet been moved into bytes.
    while (bytes.size() + writer.pendingBytes().size() <= 17u * 1024u * 1024u) {
        for (int i = 0; i < 1000; ++i, ++steps) {
            AppliedInputs applied;
            for (int slot = 0; slot < kPlayerSlots; ++slot) {
                applied.applied[slot] = true;
                // steps & 1 alternates 0 and 1, so every slot's input differs from the step
                // before.
                applied.input[slot].up = static_cast<uint8_t>(steps & 1);
            }
            writer.step(100, applied, true, viewOf(world));
        }
        // Moves the writer's pending output onto the end of bytes, which is why bytes.size() grows
        // across batches.
        writer.takeBytes(bytes);
    }
    writer.finish(viewOf(world));
    writer.takeBytes(bytes);
    std::ofstream(dir.file("big.zreplay"), std::ios::binary) << bytes;
    std::string read;
    // The general reader refuses this file, while verifyReplayFile below still reads and verifies
    // it.
    EXPECT_FALSE(readWholeFile(dir.file("big.zreplay"), read)) << "saves keep their limit";
    const ReplayVerdict verdict = verifyReplayFile(dir.file("big.zreplay"));
    EXPECT_EQ(verdict.message, "replay ok: " + std::to_string(steps) + " steps, 1 rounds");
}

TEST(ReplayRecorder, AFullDiskStopsTheRecordingAndTheGameGoesOn) {
    TempDir dir;
    ReplayRecorder recorder;
    // The disk takes 20 kB, then reports it is full.
    size_t room = 20000;
    // Writes at most the bytes still left in room. Once room is spent every write stores 0 bytes,
    // and a short write sets errno to ENOSPC.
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
    // The deadline bounds the loop in case recording never stops on its own.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (recorder.recording() && std::chrono::steady_clock::now() < until) {
        playInto(recorder, sim, 500);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The recording must have ended because of the failed write, before stop is ever called.
    ASSERT_FALSE(recorder.recording());
    // stop is still called after the failure, and the simulation steps afterwards as usual.
    recorder.stop(viewOf(sim));
    sim.step(16);

    std::string bytes;
    ASSERT_TRUE(readWholeFile(dir.file("full.zreplay"), bytes));
    // Exactly the 20000 bytes the disk accepted are on disk.
    EXPECT_EQ(bytes.size(), 20000u);
    ReplayPlayer player;
    ASSERT_EQ(player.open(bytes), ReplayPlayer::Open::kOk);
    // The cut-off file still opens, and its ending is reported as truncated.
    EXPECT_EQ(player.ending(), ReplayReader::Status::kTruncated);
}

TEST(ReplayRecorder, AFileThatCannotBeCreatedRecordsNothing) {
    ReplayRecorder recorder;
    // The parent directory does not exist, so start fails and leaves no writer behind.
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
    // Asking again for the same time while the first name exists gives a "-2" suffix; the
    // substring drops the 8 characters of ".zreplay".
    const std::string second = replayFileName(dir.path(), 1765680000);
    EXPECT_EQ(second, name.substr(0, name.size() - 8) + "-2.zreplay");

    for (const char* old : {"2025-01-01_10-00-00.zreplay", "2025-01-02_10-00-00.zreplay",
                            "2025-01-03_10-00-00.zreplay", "notes.txt"}) {
        std::ofstream(dir.file(old)).put('x');
    }
    // Of the five replay files, the two with the latest timestamps in their names stay, and the
    // non-replay file is left alone.
    keepNewestReplays(dir.path(), 2);
    EXPECT_FALSE(fs::exists(dir.file("2025-01-01_10-00-00.zreplay")));
    EXPECT_FALSE(fs::exists(dir.file("2025-01-02_10-00-00.zreplay")));
    EXPECT_TRUE(fs::exists(dir.file("2025-01-03_10-00-00.zreplay")));
    EXPECT_TRUE(fs::exists(name));
    EXPECT_TRUE(fs::exists(dir.file("notes.txt")));
}

}  // namespace
