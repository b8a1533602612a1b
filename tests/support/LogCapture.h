#pragma once
// Sends the debug print into a temporary file while the object lives, with
// every level switched on.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "morvax/mxDebug.h"

// Every level is on while it lives. The lines go to a file of their own and
// are read back through a second handle, since other threads (a server's)
// may be writing at the time.
class LogCapture {
public:
    LogCapture()
        : mSavedOut(morvax_debug_out != nullptr ? morvax_debug_out : stdout),
          mSavedFilter(morvax_debug_filter) {
        char path[] = "/tmp/zindrel_log_XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            ::close(fd);
            mPath = path;
            mFile = std::fopen(path, "a");
        }
        morvax_debug_out = mFile != nullptr ? mFile : mSavedOut;
        morvax_debug_filter = MX_LOG_ALL;
    }
    ~LogCapture() {
        morvax_debug_out = mSavedOut;
        morvax_debug_filter = mSavedFilter;
        if (mFile != nullptr) {
            std::fclose(mFile);
            std::remove(mPath.c_str());
        }
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written since the start or the last clear.
    std::string text() const {
        if (mFile == nullptr) {
            return std::string();
        }
        std::fflush(mFile);
        std::ifstream in(mPath);
        std::ostringstream all;
        all << in.rdbuf();
        const std::string whole = all.str();
        return whole.size() > mSkip ? whole.substr(mSkip) : std::string();
    }
    bool has(const std::string& line) const { return text().find(line) != std::string::npos; }
    // For lines that other threads write: waits up to 20 s for it.
    bool shows(const std::string& line) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!has(line)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Drops what was written so far.
    void clear() {
        if (mFile != nullptr) {
            std::fflush(mFile);
            std::ifstream in(mPath, std::ios::binary | std::ios::ate);
            mSkip = static_cast<std::size_t>(in.tellg());
        }
    }

private:
    std::string mPath;
    std::FILE* mFile = nullptr;
    std::FILE* mSavedOut;
    int mSavedFilter;
    std::size_t mSkip = 0;
};

// Message texts of the log lines whose message starts with prefix, i.e. what
// follows the level word, e.g. lines("[lua] ") for the script prints.
inline std::vector<std::string> messagesWith(const std::string& log, const std::string& prefix) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) {
            end = log.size();
        }
        const std::string line = log.substr(start, end - start);
        const size_t at = line.find(prefix);
        if (at != std::string::npos) {
            found.push_back(line.substr(at));
        }
        start = end + 1;
    }
    return found;
}
