#include "StartOptions.h"

#include <cstdlib>

std::uint16_t readPort(const std::string& text) {
    // strtol saturates far outside the range; the wrap keeps the low 16 bits
    // of whatever it read, like a plain conversion to an unsigned short.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<std::uint16_t>(static_cast<unsigned long>(value));
}

double readSpeedFactor(const CommandLine& commandLine) {
    if (!commandLine.hasOption("demo-speed")) {
        return 1.0;
    }
    const std::string value = commandLine.getOption("demo-speed", "");
    return std::strtod(value.c_str(), nullptr);
}

NetChoice chooseNetMode(const CommandLine& commandLine) {
    NetChoice choice;
    if (commandLine.hasFlag("server") || commandLine.hasOption("server")) {
        choice.mode = NET_MODE_SERVER;
        const std::string value = commandLine.getOption("server", "");
        choice.port = value.empty() ? kDefaultNetPort : readPort(value);
        choice.aiFillEmptySlots = commandLine.hasFlag("ai");
        choice.headless = commandLine.hasFlag("headless");
    } else if (commandLine.hasOption("connect")) {
        choice.mode = NET_MODE_CLIENT;
        const std::string value = commandLine.getOption("connect", "");
        const std::string::size_type colon = value.find(':');
        if (colon == std::string::npos) {
            choice.host = value;
        } else {
            choice.host = value.substr(0, colon);
            choice.port = readPort(value.substr(colon + 1));
        }
    } else {
        choice.aiFillEmptySlots = !commandLine.hasFlag("no-ai");
    }
    return choice;
}

bool headlessRefused(const CommandLine& commandLine) {
    if (commandLine.hasOption("headless")) {
        return true;
    }
    if (!commandLine.hasFlag("headless")) {
        return false;
    }
    return chooseNetMode(commandLine).mode != NET_MODE_SERVER || commandLine.hasFlag("testmode");
}
