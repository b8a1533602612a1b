#pragma once
// Line format of SDL's log when it is sent to the log file:
//   "YYYY-MM-DD HH:MM:SS.mmm LEVEL: message\n"

#include <sys/time.h>

#include <string>

// SDL log priority 1..6 -> "VERBOSE".."CRITICAL"; anything else -> "".
const char* sdlPriorityName(int priority);

// The whole line for one message at the given moment, newline included.
std::string formatStderrLogLine(const struct timeval& when, int priority, const char* message);
