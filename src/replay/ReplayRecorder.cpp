/*
 * Records a replay without making the game wait for the disk. The game thread's ReplayWriter fills
 * memory, and hand() cuts its pending bytes into chunks when enough has built up or enough time
 * has passed. The recorder's own disk thread writes those chunks from a byte-limited queue,
 * opening the next part file when a chunk ends one. The queue, its byte count and the failure
 * state are shared under mMutex, while the open file and part number belong to the disk thread as
 * it runs. start() comes first; stop() seals the file with an end mark and abandon() without one,
 * and a failed write or full queue ends in giveUp().
 */
#include "ReplayRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "morvax/mxDebug.h"

namespace {

const char* const kReplayExtension = ".zreplay";

std::size_t standardWrite(std::FILE* file, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, file);
}

}  // namespace

ReplayRecorder::~ReplayRecorder() {
    abandon();
}

void ReplayRecorder::abandon() {
    // Without an end mark the file keeps what was written and plays up to
    // its cut.
    if (mWriter) {
        mWriter->seal();
        // Forced, so the last bytes reach the disk even below a chunk's size and within a second
        // of the last hand.
        hand(true);
    }
    stopThread();
    mWriter.reset();
}

bool ReplayRecorder::start(const std::string& path, const ReplayHeader& header,
                           WriteBytesFn write) {
    abandon();
    // Cleared so a failed fopen is logged with its own reason, or EIO when it set none.
    errno = 0;
    mFile = std::fopen(path.c_str(), "wb");
    if (mFile == nullptr) {
        mxLog(MX_LOG_ERROR, "Can't record a replay to %s: %s", path.c_str(),
              std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    mPath = path;
    mWrite = write ? std::move(write) : WriteBytesFn(standardWrite);
    mWriter = std::make_unique<ReplayWriter>(header);
    mWriter->setRollBytes(mRollBytes);
    mPart = 1;
    mQueue.clear();
    mQueuedBytes = 0;
    mClosing = false;
    mFailed = false;
    mLastHand = std::chrono::steady_clock::now();
    mThread = std::thread(&ReplayRecorder::diskLoop, this);
    mxLog(MX_LOG_INFO, "Recording a replay to %s", path.c_str());
    return true;
}

ReplayWriter* ReplayRecorder::writer() {
    return mWriter.get();
}

void ReplayRecorder::poll() {
    if (!mWriter) {
        return;
    }
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        error = mFailed ? mError : 0;
    }
    if (error != 0) {
        giveUp(std::strerror(error));
        return;
    }
    hand(false);
}

void ReplayRecorder::hand(bool force) {
    const auto now = std::chrono::steady_clock::now();
    // Due at 16 KiB pending or a second after the last hand: 3 KiB after 1.2 s is queued, 3 KiB
    // after 0.5 s waits.
    const bool due =
        mWriter->pendingBytes().size() >= kChunkBytes || now - mLastHand >= std::chrono::seconds(1);
    if ((!force && !due) || mWriter->pendingBytes().empty()) {
        return;
    }
    mLastHand = now;
    // takeBytes returns true when its bytes end a file, so the loop goes on to queue what belongs
    // to the next part; the chunk marked endsFile makes the disk thread switch files right after
    // it.
    bool nextFile = true;
    while (nextFile) {
        Chunk chunk;
        nextFile = mWriter->takeBytes(chunk.bytes);
        chunk.endsFile = nextFile;
        if (!queue(std::move(chunk))) {
            giveUp("the disk does not keep up");
            return;
        }
    }
    mWake.notify_one();
}

bool ReplayRecorder::queue(Chunk chunk) {
    std::lock_guard<std::mutex> lock(mMutex);
    // The count includes the chunk being written, which diskLoop subtracts only afterwards; with 8
    // MiB less 10 KiB waiting, a 16 KiB chunk is refused.
    if (mQueuedBytes + chunk.bytes.size() > kMaxQueuedBytes) {
        return false;
    }
    mQueuedBytes += chunk.bytes.size();
    mQueue.push_back(std::move(chunk));
    return true;
}

std::string ReplayRecorder::partPath(int part) const {
    if (part <= 1) {
        return mPath;
    }
    // For games/a.zreplay and part 3 this gives games/a.part3.zreplay.
    const std::filesystem::path path(mPath);
    const std::string name =
        path.stem().string() + ".part" + std::to_string(part) + path.extension().string();
    return (path.parent_path() / name).string();
}

bool ReplayRecorder::write(const Chunk& chunk) {
    errno = 0;
    bool written = mWrite(mFile, chunk.bytes.data(), chunk.bytes.size()) == chunk.bytes.size() &&
                   std::fflush(mFile) == 0;
    if (written && chunk.endsFile) {
        // The file reached its size: the game goes on in the next part.
        written = std::fclose(mFile) == 0;
        // mPart changes here, on the disk thread; a failed close still opens the next part but
        // reports the chunk as not written.
        mFile = std::fopen(partPath(++mPart).c_str(), "wb");
        written = written && mFile != nullptr;
    }
    return written;
}

void ReplayRecorder::diskLoop() {
    while (true) {
        Chunk chunk;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // Returns only once closing is set and the queue is empty, so every chunk queued
            // before stopThread is written before the file closes.
            mWake.wait(lock, [this] { return !mQueue.empty() || mClosing; });
            if (mQueue.empty()) {
                return;
            }
            chunk = std::move(mQueue.front());
            mQueue.pop_front();
        }
        const bool written = write(chunk);
        std::lock_guard<std::mutex> lock(mMutex);
        mQueuedBytes -= chunk.bytes.size();
        if (!written) {
            mFailed = true;
            mError = errno != 0 ? errno : EIO;
            // Later chunks are dropped; poll() sees mFailed on the next frame and gives up.
            mQueue.clear();
            mQueuedBytes = 0;
            return;
        }
    }
}

void ReplayRecorder::stopThread() {
    if (mThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mClosing = true;
        }
        mWake.notify_one();
        mThread.join();
    }
    if (mFile != nullptr) {
        const bool closed = std::fclose(mFile) == 0;
        mFile = nullptr;
        // A close error is kept only when no write failed first, so the first reason is the one
        // logged.
        if (!closed && !mFailed) {
            mFailed = true;
            mError = errno != 0 ? errno : EIO;
        }
    }
}

void ReplayRecorder::giveUp(const char* why) {
    mxLog(MX_LOG_ERROR, "Replay recording to %s stopped: %s", mPath.c_str(), why);
    mWriter.reset();
    stopThread();
}

void ReplayRecorder::stop(const ReplayWorldView& world) {
    if (!mWriter) {
        stopThread();
        return;
    }
    mWriter->finish(world);
    hand(true);
    // hand() gives up on a full queue, which has already stopped the thread and logged.
    if (!mWriter) {
        return;
    }
    stopThread();
    mWriter.reset();
    if (mFailed) {
        mxLog(MX_LOG_ERROR, "Replay recording to %s stopped: %s", mPath.c_str(),
              std::strerror(mError));
    }
}

std::string replayFileName(const std::string& dir, std::time_t startTime) {
    std::tm local{};
    localtime_r(&startTime, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    const std::string base = dir + "/" + stamp;
    std::string name = base + kReplayExtension;
    std::error_code error;
    // Two games started in one second each get a file.
    for (int n = 2; n < 100 && std::filesystem::exists(name, error); ++n) {
        // After -99, or when the existence check itself fails, the last name tried is used as is.
        name = base + "-" + std::to_string(n) + kReplayExtension;
    }
    return name;
}

void keepNewestReplays(const std::string& dir, size_t keep) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> replays;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && it->path().extension() == kReplayExtension) {
            replays.push_back(it->path());
        }
    }
    if (replays.size() <= keep) {
        return;
    }
    // Names from replayFileName begin with the start time, so path order is age order; part files
    // share the extension and are counted too.
    std::sort(replays.begin(), replays.end());
    // Removes all but the last keep: 12 replays with keep 10 lose the two oldest, and keep 0
    // removes every one.
    for (size_t i = 0; i + keep < replays.size(); ++i) {
        fs::remove(replays[i], error);
    }
}
