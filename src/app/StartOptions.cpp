/*
 * Turns the parsed command line into start choices for network mode, match, recording, AI level
 * and replay. Each result carries a valid flag or is a bool that the caller refuses on. Several
 * checks call chooseNetMode again, so they see the same server-over-client-over-local order. An
 * invalid match, recording or replay comes back with no wins, path or cut set.
 */
#include "StartOptions.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

std::uint16_t readPort(const std::string& text) {
    // strtol saturates far outside the range; the wrap keeps the low 16 bits
    // of whatever it read, like a plain conversion to an unsigned short.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Example: "70000" wraps to 4464, and "-1" becomes 65535.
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
    // The bare flag leaves the value empty and so takes kDefaultNetPort; "--server PORT" reads its
    // port.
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
        // Without a colon the port keeps its default; "host:" gives readPort an empty text, which
        // reads as 0.
        if (colon == std::string::npos) {
            choice.host = value;
        } else {
            choice.host = value.substr(0, colon);
            choice.port = readPort(value.substr(colon + 1));
        }
        choice.watch = commandLine.hasFlag("watch");
    } else {
        // In local play "--no-ai" is the only switch for filling slots; server mode reads "--ai"
        // instead.
        choice.aiFillEmptySlots = !commandLine.hasFlag("no-ai");
    }
    return choice;
}

namespace {

// Whole decimal number without sign, or -1.
long readWholeNumber(const std::string& text, long max) {
    // Nine digits at most keep value * 10 within a 32-bit long before the max test.
    if (text.empty() || text.size() > 9) {
        return -1;
    }
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value <= max ? value : -1;
}

// Seconds, whole or with up to three decimals ("12", "7.25"), as ms; -1
// for anything else.
long long readSecondsAsMs(const std::string& text) {
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // A trailing point ("7.") and more than three decimals are refused.
    if (point != std::string::npos && (fraction.empty() || fraction.size() > 3)) {
        return -1;
    }
    const long seconds = readWholeNumber(whole, 10000000);
    // Padding to three digits makes "7.25" read 7 s and 250 ms, 7250 in all; an empty whole part
    // (".5") already gave -1.
    fraction.resize(3, '0');
    const long ms = readWholeNumber(fraction, 999);
    return seconds < 0 || ms < 0 ? -1 : seconds * 1000LL + ms;
}

}  // namespace

MatchChoice chooseMatch(const CommandLine& commandLine) {
    MatchChoice choice;
    if (commandLine.hasOption("match")) {
        // Non-digits, 0 or anything above 9 make it invalid; the -1 stored in winsToTake is zeroed
        // at the end.
        const long wins = readWholeNumber(commandLine.getOption("match", ""), 9);
        choice.valid = wins >= 1;
        choice.winsToTake = static_cast<int>(wins);
    } else if (commandLine.hasFlag("match")) {
        choice.winsToTake = kDefaultMatchWins;
    }
    const bool match = choice.winsToTake > 0;
    if (match && (commandLine.hasOption("connect") || commandLine.hasFlag("testmode"))) {
        choice.valid = false;
    }

    if (commandLine.hasOption("sudden-death")) {
        // Too many seconds or non-digits give -1 and an invalid choice; "0" stays valid, with the
        // closing board off.
        const long seconds =
            readWholeNumber(commandLine.getOption("sudden-death", ""), kMaxSuddenDeathS);
        choice.valid = choice.valid && seconds >= 0;
        choice.suddenDeathMs = seconds > 0 ? static_cast<int>(seconds) * 1000 : 0;
    } else if (commandLine.hasFlag("sudden-death")) {
        choice.valid = false;  // the seconds are missing
    } else if (match) {
        choice.suddenDeathMs = kMatchSuddenDeathS * 1000;
    }
    // Zeroing here means an invalid choice never carries a match or a closing board.
    if (!choice.valid) {
        choice.winsToTake = 0;
        choice.suddenDeathMs = 0;
    }
    return choice;
}

bool watchRefused(const CommandLine& commandLine) {
    const bool asked = commandLine.hasFlag("watch") || commandLine.hasOption("watch");
    // "--watch x" is no flag, and "--server" forces watch false, so either is refused.
    return asked && !chooseNetMode(commandLine).watch;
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

RecordChoice chooseRecord(const CommandLine& commandLine) {
    RecordChoice choice;
    if (commandLine.hasFlag("record")) {
        choice.valid = false;  // the file is missing
        return choice;
    }
    choice.path = commandLine.getOption("record", "");
    if (!choice.path.empty() && commandLine.hasFlag("testmode")) {
        choice.valid = false;
        choice.path.clear();
    }
    return choice;
}

bool chooseAiLevel(const CommandLine& commandLine, AiLevel& level) {
    level = AiLevel::Normal;
    // The bare flag is refused; without the option the level stays Normal and the call succeeds.
    if (commandLine.hasFlag("ai-level")) {
        return false;
    }
    return !commandLine.hasOption("ai-level") ||
           parseAiLevel(commandLine.getOption("ai-level", ""), level);
}

namespace {

bool replayOptionsMisused(const CommandLine& commandLine) {
    for (const char* name : {"replay", "export-frames", "fps", "cut", "out"}) {
        if (commandLine.hasFlag(name)) {
            return true;  // the value is missing
        }
    }
    const bool replay = commandLine.hasOption("replay");
    const bool cut = commandLine.hasOption("cut");
    // Without "--replay", any of its companion options on its own is a misuse.
    if (!replay) {
        return commandLine.hasOption("export-frames") || commandLine.hasOption("fps") || cut ||
               commandLine.hasOption("out");
    }
    // With a replay, fps needs export-frames and cut needs out. A cut can't be exported as frames,
    // and network play, test mode or recording can't be mixed in.
    return (commandLine.hasOption("fps") && !commandLine.hasOption("export-frames")) ||
           cut != commandLine.hasOption("out") || (cut && commandLine.hasOption("export-frames")) ||
           chooseNetMode(commandLine).mode != NET_MODE_LOCAL || commandLine.hasFlag("testmode") ||
           commandLine.hasOption("record");
}

}  // namespace

ReplayChoice chooseReplay(const CommandLine& commandLine) {
    ReplayChoice choice;
    if (replayOptionsMisused(commandLine)) {
        choice.valid = false;
        return choice;
    }
    if (commandLine.hasOption("fps")) {
        const long fps = readWholeNumber(commandLine.getOption("fps", ""), 60);
        choice.valid = fps >= 1;
        choice.fps = static_cast<int>(fps);
    }
    if (commandLine.hasOption("cut")) {
        const std::vector<std::string> words = commandLine.getOptionWords("cut");
        // Exactly two words are needed, so "--cut 5" or "--cut 1 2 3" gives -1 and an invalid
        // choice.
        const long long from = words.size() == 2 ? readSecondsAsMs(words[0]) : -1;
        const long long to = words.size() == 2 ? readSecondsAsMs(words[1]) : -1;
        choice.valid = choice.valid && from >= 0 && to > from;
        choice.cutFromMs = static_cast<uint64_t>(std::max(from, 0LL));
        choice.cutToMs = static_cast<uint64_t>(std::max(to, 0LL));
        choice.cutOut = commandLine.getOption("out", "");
    }
    if (choice.valid) {
        choice.path = commandLine.getOption("replay", "");
        choice.exportDir = commandLine.getOption("export-frames", "");
    } else {
        // The path was never set, and cutOut is cleared, so an invalid choice plays, exports and
        // cuts nothing.
        choice.cutOut.clear();
    }
    return choice;
}
