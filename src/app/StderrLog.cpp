/*
 * Builds one timestamped log line from a time, an SDL priority and a message.
 */
#include "StderrLog.h"

#include <cstdio>
#include <ctime>

const char* sdlPriorityName(int priority) {
    static const char* const kNames[] = {"",     "VERBOSE", "DEBUG",   "INFO",
                                         "WARN", "ERROR",   "CRITICAL"};
    // Slot 0 is unused, so the priority indexes the table directly.
    if (priority < 1 || priority > 6) {
        return "";
    }
    return kNames[priority];
}

std::string formatStderrLogLine(const struct timeval& when, int priority, const char* message) {
    char stamp[32] = {};
    const time_t seconds = when.tv_sec;
    struct tm local {};
    // When no local time is found the stamp stays empty, and the line starts with ".mmm".
    if (localtime_r(&seconds, &local) != nullptr) {
        strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    }
    const int millis = static_cast<int>(when.tv_usec / 1000);
    const char* name = sdlPriorityName(priority);
    // The first call only measures the line; the second writes into a string of that length, and
    // size() + 1 counts the terminator that std::string keeps.
    const int length =
        snprintf(nullptr, 0, "%s.%03d %s: %s\n", stamp, millis, name, message ? message : "");
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        snprintf(&line[0], line.size() + 1, "%s.%03d %s: %s\n", stamp, millis, name,
                 message ? message : "");
    }
    return line;
}
