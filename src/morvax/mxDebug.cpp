/*
 * Writes the parts of each mxLog line to one stream: a local time stamp with milliseconds, then a
 * level word and the printf-formatted text. The stream defaults to stdout on first use unless
 * morvax_debug_out was set before.
 */
#include "morvax/mxDebug.h"

#include <sys/time.h>

#include <cstdarg>
#include <ctime>

int morvax_debug_filter = MX_LOG_ALL;
FILE* morvax_debug_out = nullptr;

namespace {

// Binds the stream once, thread-safely, so that network threads logging
// their first line at the same time as the main thread do not race.
FILE* debugOut() {
    // The static local's initialiser runs exactly once, even when threads enter together.
    static const bool bound = [] {
        if (morvax_debug_out == nullptr) {
            morvax_debug_out = stdout;
        }
        return true;
    }();
    (void)bound;
    return morvax_debug_out;
}

const char* levelWord(int level) {
    switch (level) {
        case MX_LOG_ERROR:
            return "error: ";
        case MX_LOG_WARNING:
            return "warn: ";
        case MX_LOG_INFO:
            return "info: ";
        default:
            return "";
    }
}

}  // namespace

int _mxDebugTS() {
    FILE* out = debugOut();
    const time_t now = time(nullptr);
    struct tm local {};
    // If the local time cannot be worked out, no stamp is written.
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    fprintf(out, "%d.%02d.%02d %02d:%02d:%02d.", local.tm_year + 1900, local.tm_mon + 1,
            local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    // Microseconds divided by 1000 give the milliseconds after the seconds' dot.
    fprintf(out, "%03ld", static_cast<long>(tv.tv_usec) / 1000);
    return 0;
}

int _mxDebug(int level, const char* format, ...) {
    FILE* out = debugOut();
    fputs(levelWord(level), out);
    va_list args;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
    // Each part is flushed at once, so lines reach the stream before a crash.
    fflush(out);
    return 0;
}
