/*
 * Checks two log formatters: the debug print behind mxLog and _mxDebug, and formatStderrLogLine.
 * The DebugCapture fixture points morvax_debug_out at a temporary file and saves the filter, so
 * each test reads back exactly what it printed through written(). StderrLogLine pins TZ to UTC so
 * that one fixed timeval formats the same on every machine. The tests cover the line's shape,
 * filtering by level, the level words and the millisecond time stamp.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "StderrLog.h"
#include "morvax/mxDebug.h"

namespace {

// Sends the debug print into a temporary file for the length of a test.
class DebugCapture : public ::testing::Test {
protected:
    void SetUp() override {
        mFile = tmpfile();
        ASSERT_NE(mFile, nullptr);
        // Both globals are saved here and put back in TearDown, so a test that changes the filter
        // does not leak it into later tests.
        mSavedOut = morvax_debug_out;
        mSavedFilter = morvax_debug_filter;
        morvax_debug_out = mFile;
    }
    void TearDown() override {
        morvax_debug_out = mSavedOut;
        morvax_debug_filter = mSavedFilter;
        fclose(mFile);
    }
    // Reads the whole file from its start. It flushes first so that buffered output is included.
    std::string written() {
        fflush(mFile);
        rewind(mFile);
        std::string text;
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, mFile)) > 0) {
            text.append(buffer, n);
        }
        // Rewinding after the read leaves the file position at 0. This lets LevelWords truncate
        // the file and write the next case from the start.
        rewind(mFile);
        return text;
    }

    FILE* mFile = nullptr;
    FILE* mSavedOut = nullptr;
    int mSavedFilter = 0;
};

// A named function, so the test can check that the log site's function name ("reportLogfile")
// appears in the line.
void reportLogfile(const char* path) {
    mxLog(MX_LOG_INFO, "Using logfile %s", path);
}

TEST_F(DebugCapture, LogSiteWritesOneLineOfFixedShape) {
    reportLogfile("run.log");
    const std::string line = written();
    // Expected line: date with dots, time with milliseconds, this source file and a line number,
    // the function name, the level word, then the message and a newline.
    const std::regex shape(
        R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3} tests/app/test_log_format\.cpp:\d+: )"
        R"(reportLogfile info: Using logfile run\.log\n)");
    EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

TEST_F(DebugCapture, FilterWithoutTheLevelWritesNothing) {
    morvax_debug_filter = MX_LOG_NONE;
    reportLogfile("run.log");
    // The filter is a bit mask: every level except info is still on, yet the info call must print
    // nothing.
    morvax_debug_filter = MX_LOG_ALL & ~MX_LOG_INFO;
    reportLogfile("run.log");
    EXPECT_EQ(written(), "");
}

TEST_F(DebugCapture, LevelWords) {
    const std::pair<int, const char*> cases[] = {
        {MX_LOG_ERROR, "error: "},
        {MX_LOG_WARNING, "warn: "},
        {MX_LOG_INFO, "info: "},
        {MX_LOG_FUNC, ""},
        {MX_LOG_DEBUG, ""},
        {MX_LOG_ALL, ""},
        {-1, ""},
        {MX_LOG_NONE, ""},
        {3, ""},
    };
    for (const auto& c : cases) {
        // _mxDebug writes only the level word and the message, with no stamp or site, so the
        // output can be compared exactly. Only error, warning and info get a word; other levels
        // and values outside the named ones get none.
        _mxDebug(c.first, "%s|", "text");
        EXPECT_EQ(written(), std::string(c.second) + "text|") << c.first;
        // Empties the file between cases. written() already rewound it, so the next write starts
        // at 0.
        ASSERT_EQ(ftruncate(fileno(mFile), 0), 0);
    }
}

TEST_F(DebugCapture, TimeStampIsLocalDateWithMilliseconds) {
    const time_t before = time(nullptr);
    _mxDebugTS();
    const std::string stamp = written();
    ASSERT_TRUE(
        std::regex_match(stamp, std::regex(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3})")))
        << stamp;
    struct tm local {};
    localtime_r(&before, &local);
    char year[16];
    snprintf(year, sizeof year, "%d.", local.tm_year + 1900);
    // rfind with position 0 tests a prefix: the stamp must begin with the local year followed by a
    // dot.
    EXPECT_EQ(stamp.rfind(year, 0), 0u) << stamp;
}

class StderrLogLine : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        mHadTz = tz != nullptr;
        if (mHadTz) {
            mSavedTz = tz;
        }
        // With TZ set to UTC, local time equals the timegm result below, so the expected text does
        // not depend on the machine's zone. TearDown restores or removes the old value and calls
        // tzset again.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (mHadTz) {
            setenv("TZ", mSavedTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // 2027-03-03 09:05:07.045 UTC
    static struct timeval moment() {
        struct tm t {};
        t.tm_year = 2027 - 1900;
        t.tm_mon = 2;
        t.tm_mday = 3;
        t.tm_hour = 9;
        t.tm_min = 5;
        t.tm_sec = 7;
        struct timeval tv {};
        tv.tv_sec = timegm(&t);
        // 45999 µs must print as ".045": milliseconds are cut off, not rounded to 046.
        tv.tv_usec = 45999;
        return tv;
    }

    bool mHadTz = false;
    std::string mSavedTz;
};

TEST_F(StderrLogLine, DateTimeMillisLevelAndMessage) {
    EXPECT_EQ(formatStderrLogLine(moment(), 3, "Testmodus: bestanden"),
              "2027-03-03 09:05:07.045 INFO: Testmodus: bestanden\n");
}

// Priorities 1 to 6 have names. 0, 7 and -1 give an empty name, but the ": " separator is still
// written.
TEST_F(StderrLogLine, LevelNamesByPriority) {
    const std::pair<int, const char*> cases[] = {
        {0, ""},      {1, "VERBOSE"},  {2, "DEBUG"}, {3, "INFO"}, {4, "WARN"},
        {5, "ERROR"}, {6, "CRITICAL"}, {7, ""},      {-1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatStderrLogLine(moment(), c.first, "m"),
                  std::string("2027-03-03 09:05:07.045 ") + c.second + ": m\n")
            << c.first;
    }
}

}  // namespace
