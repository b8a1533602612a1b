#pragma once
// Sends the debug print into a temporary file while the object lives, with
// every level switched on.

#include <cstdio>
#include <string>
#include <vector>

#include "morvax/mxDebug.h"

class LogCapture {
public:
    LogCapture()
        : mFile(std::tmpfile()),
          mSavedOut(morvax_debug_out != nullptr ? morvax_debug_out : stdout),
          mSavedFilter(morvax_debug_filter) {
        morvax_debug_out = mFile;
        morvax_debug_filter = MX_LOG_ALL;
    }
    ~LogCapture() {
        morvax_debug_out = mSavedOut;
        morvax_debug_filter = mSavedFilter;
        if (mFile != nullptr) {
            std::fclose(mFile);
        }
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written so far.
    std::string text() {
        std::string out;
        if (mFile == nullptr) {
            return out;
        }
        std::fflush(mFile);
        std::rewind(mFile);
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, mFile)) > 0) {
            out.append(buffer, n);
        }
        std::fseek(mFile, 0, SEEK_END);
        return out;
    }

    // Drops what was written so far.
    void clear() {
        if (mFile != nullptr) {
            std::fclose(mFile);
        }
        mFile = std::tmpfile();
        morvax_debug_out = mFile;
    }

private:
    std::FILE* mFile;
    std::FILE* mSavedOut;
    int mSavedFilter;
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
