#pragma once
// What the entry point reads from the command line besides the log file:
// the test-mode speed factor and the network mode with host and port.

#include <cstdint>
#include <string>

#include "AiLevel.h"
#include "CommandLine.h"
#include "NetMode.h"

// Leading decimal digits (after optional blanks and a sign) taken modulo
// 65536; text without digits gives 0.
std::uint16_t readPort(const std::string& text);

// "demo-speed" as a decimal factor, longest numeric prefix, 0 when there is
// none; 1.0 when the option is absent. Callers refuse values <= 0.
double readSpeedFactor(const CommandLine& commandLine);

struct NetChoice {
    NetMode mode = NET_MODE_LOCAL;
    std::string host;
    std::uint16_t port = kDefaultNetPort;
    bool aiFillEmptySlots = false;
    // A server without window, sound or keyboard (the "headless" flag).
    bool headless = false;
    // A client that only watches (the "watch" flag beside "connect").
    bool watch = false;
};

// Server wins over client, client over local play.
NetChoice chooseNetMode(const CommandLine& commandLine);

// A match and the closing board, from "match" and "sudden-death".
struct MatchChoice {
    bool valid = true;
    int winsToTake = 0;     // 0: no match
    int suddenDeathMs = 0;  // 0: off
};

constexpr int kDefaultMatchWins = 3;
constexpr int kMatchSuddenDeathS = 90;
// Far beyond any round, and its milliseconds still fit an int.
constexpr int kMaxSuddenDeathS = 1000000;

// "--match" as a flag is a match to 3 wins, with a value 1 to 9 wins.
// "--sudden-death S" takes whole seconds, 0 switches it off; with a match
// and without the option it is 90 s. Anything else, and a match with
// "--connect" or "--testmode", is not valid.
MatchChoice chooseMatch(const CommandLine& commandLine);

// "headless" works only as a flag beside "server", and not in the test mode,
// which needs its window; anything else is a call to refuse.
bool headlessRefused(const CommandLine& commandLine);

// "watch" works only as a flag beside "connect" (and without "server",
// which wins over it); anything else is a call to refuse.
bool watchRefused(const CommandLine& commandLine);

// "--record FILE": record the game as a replay. It needs a file, and the
// test mode records nothing, so that call is refused. A joined player
// records what its server sends; whether the server speaks the protocol
// that allows it shows only after the handshake.
struct RecordChoice {
    bool valid = true;
    std::string path;  // empty: no recording
};
RecordChoice chooseRecord(const CommandLine& commandLine);

// "--ai-level easy|normal|hard" for every computer player; normal without the
// option. False for any other value and for the flag without one.
bool chooseAiLevel(const CommandLine& commandLine, AiLevel& level);

// "--replay FILE" plays a replay in the window; with "--export-frames DIR"
// it becomes numbered pictures instead, "--fps N" (1-60, default 30) of
// them a second of play. A replay plays alone: not with network play,
// recording or the test mode. Any other use is not valid.
// "--cut FROM TO --out NEW" (seconds, FROM < TO) writes that part of it as a
// replay of its own instead.
struct ReplayChoice {
    bool valid = true;
    std::string path;  // empty: no replay
    std::string exportDir;
    int fps = 30;
    std::string cutOut;  // empty: no slice
    uint64_t cutFromMs = 0;
    uint64_t cutToMs = 0;
};
ReplayChoice chooseReplay(const CommandLine& commandLine);
