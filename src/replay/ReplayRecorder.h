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

    // Most bytes waiting for the disk before the recording gives up.
    static constexpr size_t kMaxQueuedBytes = 8u * 1024u * 1024u;
    // The writer's bytes go to the disk thread in pieces of about this size.
    static constexpr size_t kChunkBytes = 16u * 1024u;

private:
    void hand(bool force);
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
    std::deque<std::string> mQueue;  // guarded by mMutex
    size_t mQueuedBytes = 0;         // guarded by mMutex
    bool mClosing = false;           // guarded by mMutex
    bool mFailed = false;            // guarded by mMutex
    int mError = 0;                  // guarded by mMutex
};

// Names of the replays the game keeps in a directory: the date and time of
// the start, so that names sort as the games were played.
std::string replayFileName(const std::string& dir, std::time_t startTime);
// Removes the oldest replays (by name) beyond the newest `keep` in dir;
// other files are left alone.
void keepNewestReplays(const std::string& dir, size_t keep);
