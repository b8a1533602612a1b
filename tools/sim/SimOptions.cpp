/*
 * Turns the simulator's command line into a SimOptions. parseSimArgs walks argv, and parseOption
 * handles one flag, advancing the index past its value. parseInt checks each number against a
 * range, and parseSlots reads the --script-slots list. Flags are applied in order over the
 * defaults, so a repeated flag's last value wins; the first bad flag prints the usage text and
 * ends parsing.
 */
#include "SimOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The whole text must be a decimal number within min..max: "" and "12x" fail. On failure, out is
// left untouched.
bool parseInt(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < min || v > max) {
        return false;
    }
    out = v;
    return true;
}

// "rotate", "all" or a comma-separated list of slots.
bool parseSlots(const std::string& text, SimOptions& opt) {
    // Rotation and all four slots are reset first, so an explicit list turns rotation off and
    // replaces any earlier list.
    opt.rotate = text == "rotate";
    for (bool& on : opt.scriptSlots) {
        on = text == "all";
    }
    if (opt.rotate || text == "all") {
        return true;
    }
    size_t start = 0;
    // The "<=" means a trailing empty item is parsed and rejected, so "1," and "" both fail. "0,2"
    // yields "0" then "2", and then start is 4, past the end. A repeated slot is harmless.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        long slot = 0;
        // The 0..3 range keeps the slot a valid index into scriptSlots.
        if (!parseInt(text.substr(start, comma - start).c_str(), 0, 3, slot)) {
            return false;
        }
        opt.scriptSlots[slot] = true;
        start = comma + 1;
    }
    return true;
}

void printUsage() {
    std::fprintf(stderr,
                 "usage: zindrel_sim [--rounds N] [--seed S] [--cap-s SECONDS] "
                 "[--step-ms MS] [--jobs N]\n"
                 "                   [--quiet] [--script FILE [--script-slots "
                 "rotate|all|N[,N...]]]\n"
                 "                   [--sudden-death SECONDS] [--record-dir DIR]\n"
                 "       zindrel_sim --verify-replay FILE\n"
                 "                   [--ai-level easy|normal|hard]\n"
                 "                   [--ai-level-rotating easy|normal|hard]\n");
}

// One option at argv[i], with its value if it takes one (i then moves on).
bool parseOption(int argc, char** argv, int& i, SimOptions& opt) {
    const std::string a = argv[i];
    long v = 0;
    // A flag that needs a value but comes last falls through to the final else and fails.
    const bool hasValue = i + 1 < argc;
    if (a == "--quiet") {
        opt.quiet = true;
    } else if (a == "--rounds" && hasValue && parseInt(argv[++i], 1, 10000000, v)) {
        opt.rounds = static_cast<int>(v);
    } else if (a == "--seed" && hasValue && parseInt(argv[++i], 0, 0xFFFFFFFFL, v)) {
        opt.seed = static_cast<uint32_t>(v);
    } else if (a == "--cap-s" && hasValue && parseInt(argv[++i], 1, 100000, v)) {
        // The value is given in seconds and stored in milliseconds; the upper limit of 100000 s
        // gives 100000000 ms, which fits in an int.
        opt.capMs = static_cast<int>(v) * 1000;
    } else if (a == "--step-ms" && hasValue && parseInt(argv[++i], 1, 100, v)) {
        opt.stepMs = static_cast<int>(v);
    } else if (a == "--jobs" && hasValue && parseInt(argv[++i], 1, 256, v)) {
        opt.jobs = static_cast<int>(v);
    } else if (a == "--script" && hasValue) {
        opt.script = argv[++i];
    } else if (a == "--script-slots" && hasValue) {
        return parseSlots(argv[++i], opt);
    } else if (a == "--sudden-death" && hasValue && parseInt(argv[++i], 0, 100000, v)) {
        opt.suddenDeathMs = static_cast<int>(v) * 1000;
    } else if (a == "--record-dir" && hasValue) {
        opt.recordDir = argv[++i];
    } else if (a == "--verify-replay" && hasValue) {
        opt.verifyReplay = argv[++i];
    } else if (a == "--ai-level" && hasValue) {
        return parseAiLevel(argv[++i], opt.level);
    } else if (a == "--ai-level-rotating" && hasValue) {
        opt.rotateLevel = true;
        return parseAiLevel(argv[++i], opt.rotatingLevel);
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool parseSimArgs(int argc, char** argv, SimOptions& opt) {
    // Parsing starts at 1 to skip the program name, and parseOption may move i past a flag's
    // value.
    for (int i = 1; i < argc; ++i) {
        if (!parseOption(argc, argv, i, opt)) {
            printUsage();
            return false;
        }
    }
    return true;
}
