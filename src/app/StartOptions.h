#pragma once
// What the entry point reads from the command line besides the log file:
// the test-mode speed factor and the network mode with host and port.

#include <cstdint>
#include <string>

#include "CommandLine.h"

constexpr std::uint16_t kDefaultNetPort = 6779;

// Leading decimal digits (after optional blanks and a sign) taken modulo
// 65536; text without digits gives 0.
std::uint16_t readPort(const std::string& text);

// "demo-speed" as a decimal factor, longest numeric prefix, 0 when there is
// none; 1.0 when the option is absent. Callers refuse values <= 0.
double readSpeedFactor(const CommandLine& commandLine);

struct NetChoice {
    // Same values as the engine's NET_MODE_* constants.
    enum Mode { kLocal = 0, kServer = 1, kClient = 2 };
    int mode = kLocal;
    std::string host;
    std::uint16_t port = kDefaultNetPort;
    bool aiFillEmptySlots = false;
};

// Server wins over client, client over local play.
NetChoice chooseNetMode(const CommandLine& commandLine);
