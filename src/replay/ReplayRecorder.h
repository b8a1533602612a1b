#pragma once
// Records a game into a replay file without ever making a frame wait for
// the disk: the writer fills memory, and a thread of the recorder's own
// writes it out. A failed write (a full disk) or a disk that falls too far
// behind stops the recording with one log line; the game goes on.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ReplayWriter.h"
#include "WholeFile.h"

class ReplayRecorder {
public:
    ReplayRecorder() = default;
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Starts recording into path, replacing any file there; false (with a
    // log line) when the file cannot be created. write: a seam for tests,
    // fwrite when empty.
    bool start(const std::string& path, const ReplayHeader& header,
               WriteBytesFn write = WriteBytesFn());
    // Finishes the file (end mark) and waits for the disk; nothing when not
    // recording.
    void stop(const ReplayWorldView& world);

    // The writer to tell of the game's steps, rounds and slots; none while
    // not recording, also after a failed write.
    ReplayWriter* writer();
    bool recording() const { return mWriter != nullptr; }
    const std::string& path() const { return mPath; }

    // Once a frame: hands what was written to the disk thread now and then.
    void poll();

    // A file that reaches this size is finished, and the game goes on in
    // NAME.part2.zreplay, NAME.part3.zreplay, ... beside it, each one a
    // replay of its own. Tests set a small size before start.
    void setRollBytes(size_t rollBytes) { mRollBytes = rollBytes; }
    // The file of the given part: 1 is the path itself.
    std::string partPath(int part) const;

    // Most bytes waiting for the disk before the recording gives up.
    static constexpr size_t kMaxQueuedBytes = 8u * 1024u * 1024u;
    // The writer's bytes go to the disk thread in pieces of about this size.
    static constexpr size_t kChunkBytes = 16u * 1024u;

private:
    struct Chunk {
        std::string bytes;
        bool endsFile = false;  // the next chunk goes into the next part
    };

    void hand(bool force);
    bool queue(Chunk chunk);
    bool write(const Chunk& chunk);
    void diskLoop();
    void stopThread();
    void giveUp(const char* why);
    void abandon();

    std::unique_ptr<ReplayWriter> mWriter;
    std::string mPath;
    std::FILE* mFile = nullptr;
    WriteBytesFn mWrite;
    std::chrono::steady_clock::time_point mLastHand;

    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mWake;
    size_t mRollBytes = kReplayFileRollBytes;
    int mPart = 1;             // of the file being written; the disk thread's
    std::deque<Chunk> mQueue;  // guarded by mMutex
    size_t mQueuedBytes = 0;   // guarded by mMutex
    bool mClosing = false;     // guarded by mMutex
    bool mFailed = false;      // guarded by mMutex
    int mError = 0;            // guarded by mMutex
};

// Names of the replays the game keeps in a directory: the date and time of
// the start, so that names sort as the games were played.
std::string replayFileName(const std::string& dir, std::time_t startTime);
// Removes the oldest replays (by name) beyond the newest `keep` in dir;
// other files are left alone.
void keepNewestReplays(const std::string& dir, size_t keep);
