#pragma once
// Levelled debug print with a time stamp. Every log site of the game goes
// through mxLog so that all lines share one shape:
//   <date time.ms> <source>:<line>: <function> <level word><message>

#include <cstdio>

enum {
    MX_LOG_NONE = 0,
    MX_LOG_ERROR = 1,
    MX_LOG_WARNING = 2,
    MX_LOG_INFO = 4,
    MX_LOG_FUNC = 8,
    MX_LOG_DEBUG = 128,
    MX_LOG_ALL = MX_LOG_ERROR | MX_LOG_WARNING | MX_LOG_INFO | MX_LOG_FUNC | MX_LOG_DEBUG,
};

// Levels that are written; a site whose level has no bit in here stays silent.
extern int morvax_debug_filter;
// Where the debug print goes; bound to stdout by the first print unless set before.
extern FILE* morvax_debug_out;

// Writes the local date and time with milliseconds, no newline.
int _mxDebugTS();
// Writes the level word (none for levels outside the table, e.g. -1), then
// the formatted text, and flushes.
int _mxDebug(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One log line at the given level: mxLog(MX_LOG_INFO, "Using logfile %s", path);
// An empty message is written as mxLog(MX_LOG_INFO, "%s", "").
#define mxLog(level, ...)                                              \
    do {                                                               \
        if (morvax_debug_filter & (level)) {                           \
            _mxDebugTS();                                              \
            _mxDebug(-1, " %s:%d: %s ", __FILE__, __LINE__, __func__); \
            _mxDebug((level), __VA_ARGS__);                            \
            _mxDebug(-1, "\n");                                        \
        }                                                              \
    } while (0)
