/*
 * Tests check how CommandLine splits argv into flags, options and plain arguments, and how the
 * start-option readers turn it into network, headless, watch, record, replay, match and AI-level
 * choices. Each test builds argv through parse, which puts a program path in front as main
 * receives it, then compares the resulting choice fields. A "--name" followed by a word not
 * starting with "--" becomes an option, otherwise a flag. Many cases therefore turn on a value
 * being swallowed, for example "--ai myname" making ai an option rather than a flag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "StartOptions.h"

namespace {

using Strings = std::vector<std::string>;

// Builds argv with a program path in front, as the system hands it to main.
CommandLine parse(const Strings& args) {
    // The program path occupies argv[0], as the system supplies it to main.
    std::vector<const char*> argv{"/opt/zindrel/zindrel.bin"};
    for (const std::string& arg : args) {
        // The pointers point into args, which stays alive in the caller while the CommandLine is
        // built.
        argv.push_back(arg.c_str());
    }
    // A trailing null matches argv[argc]; argc leaves it out, hence size - 1.
    argv.push_back(nullptr);
    return CommandLine(static_cast<int>(argv.size()) - 1, argv.data());
}

// One row: the input words, the names that must be flags, the option name and value pairs, the
// plain arguments, and the names that must not be flags.
struct ParseCase {
    Strings args;
    Strings flags;
    std::vector<std::pair<std::string, std::string>> options;
    Strings arguments;
    Strings notFlags;  // names that must not read as flags
};

TEST(CommandLine, SplitsFlagsOptionsAndArguments) {
    // Rules from the cases: "-1" is a value, since only "--" starts a name, while single-dash
    // words before any name are plain arguments. A lone "--" is a flag with the empty name, a
    // repeated option keeps its last value, and names are case sensitive. Values pass through byte
    // for byte, including non-ASCII text.
    const std::vector<ParseCase> cases = {
        {{}, {}, {}, {}, {"help"}},
        {{"--help"}, {"help"}, {}, {}, {}},
        {{"--help", "now"}, {}, {{"help", "now"}}, {}, {"help"}},
        {{"--server", "--ai"}, {"server", "ai"}, {}, {}, {}},
        {{"--server", "7000", "--ai"}, {"ai"}, {{"server", "7000"}}, {}, {"server"}},
        {{"--server", "--ai", "myname"}, {"server"}, {{"ai", "myname"}}, {}, {"ai"}},
        {{"--demo-speed", "-1"}, {}, {{"demo-speed", "-1"}}, {}, {}},
        {{"-x", "word", "--log"}, {"log"}, {}, {"-x", "word"}, {}},
        {{"--connect"}, {"connect"}, {}, {}, {}},
        {{"--", "--x"}, {"", "x"}, {}, {}, {}},
        {{"--log", "a.log", "--log", "b.log"}, {}, {{"log", "b.log"}}, {}, {"log"}},
        {{"--Help"}, {"Help"}, {}, {}, {"help"}},
        {{"--log", "Übung ä.log"}, {}, {{"log", "Übung ä.log"}}, {}, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandLine cl = parse(c.args);
        for (const std::string& flag : c.flags) {
            EXPECT_TRUE(cl.hasFlag(flag)) << flag;
            // A name reads as either a flag or an option, never both.
            EXPECT_FALSE(cl.hasOption(flag)) << flag;
        }
        for (const auto& option : c.options) {
            EXPECT_TRUE(cl.hasOption(option.first)) << option.first;
            EXPECT_EQ(cl.getOption(option.first, "default"), option.second);
        }
        for (const std::string& name : c.notFlags) {
            EXPECT_FALSE(cl.hasFlag(name)) << name;
        }
        EXPECT_EQ(cl.getArguments(), c.arguments);
    }
}

TEST(CommandLine, MissingOptionGivesDefault) {
    // "--log" without a value is a flag, so getOption falls back to the default given to it.
    const CommandLine cl = parse({"--log"});
    EXPECT_FALSE(cl.hasOption("log"));
    EXPECT_EQ(cl.getOption("log", ""), "");
    EXPECT_EQ(cl.getOption("connect", "fallback"), "fallback");
}

TEST(StartOptions, ReadPortWrapsAndDefaultsToZero) {
    // A leading integer is read and wrapped modulo 65536: 70000 - 65536 = 4464, 65536 gives 0 and
    // -1 gives 65535. A leading space and '+' are accepted, trailing text is ignored, and no
    // digits gives 0.
    const std::vector<std::pair<std::string, int>> cases = {
        {"7000", 7000}, {"70000", 4464}, {"65536", 0},  {"abc", 0},     {"", 0},
        {" 12x", 12},   {"+5", 5},       {"-1", 65535}, {"6779", 6779},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readPort(c.first), c.second) << '"' << c.first << '"';
    }
}

TEST(StartOptions, SpeedFactorIsLongestNumericPrefix) {
    // The longest numeric prefix wins: "2.5x" gives 2.5, a word without a number or an empty value
    // gives 0, and negatives are kept. A missing option, or one given as a flag, gives 1.0.
    const std::vector<std::pair<Strings, double>> cases = {
        {{}, 1.0},
        {{"--demo-speed"}, 1.0},  // flag form: option absent
        {{"--demo-speed", "0.3"}, 0.3},
        {{"--demo-speed", "2.5x"}, 2.5},
        {{"--demo-speed", "fast"}, 0.0},
        {{"--demo-speed", "-1"}, -1.0},
        {{"--demo-speed", ""}, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(readSpeedFactor(parse(c.first)), c.second)
            << ::testing::PrintToString(c.first);
    }
}

struct NetCase {
    Strings args;
    int mode;
    std::string host;
    int port;
    bool ai;
};

TEST(StartOptions, ChoosesNetworkModeHostPortAndAi) {
    // By default play is local on port 6779 with AI filling empty slots, and --no-ai only switches
    // that off as a flag. --server wins over --connect, and server AI comes only from --ai as a
    // flag. An empty server value keeps 6779, yet "somehost:" gives port 0. The host:port text
    // splits at its first colon, so "h:1:2" gives host h and port 1, and --connect without a host
    // stays local.
    const std::vector<NetCase> cases = {
        {{}, NET_MODE_LOCAL, "", 6779, true},
        {{"--no-ai"}, NET_MODE_LOCAL, "", 6779, false},
        {{"--no-ai", "x"}, NET_MODE_LOCAL, "", 6779, true},  // no-ai as option
        {{"--server"}, NET_MODE_SERVER, "", 6779, false},
        {{"--server", "7000", "--ai"}, NET_MODE_SERVER, "", 7000, true},
        {{"--server", "abc"}, NET_MODE_SERVER, "", 0, false},
        {{"--server", "70000"}, NET_MODE_SERVER, "", 4464, false},
        {{"--server", ""}, NET_MODE_SERVER, "", 6779, false},
        {{"--server", "--ai", "myname"}, NET_MODE_SERVER, "", 6779, false},
        {{"--server", "7000", "--connect", "somehost:1"}, NET_MODE_SERVER, "", 7000, false},
        {{"--connect", "somehost"}, NET_MODE_CLIENT, "somehost", 6779, false},
        {{"--connect", "somehost:"}, NET_MODE_CLIENT, "somehost", 0, false},
        {{"--connect", ":7000"}, NET_MODE_CLIENT, "", 7000, false},
        {{"--connect", "h:1:2"}, NET_MODE_CLIENT, "h", 1, false},
        {{"--connect", "h", "--ai"}, NET_MODE_CLIENT, "h", 6779, false},
        {{"--connect"}, NET_MODE_LOCAL, "", 6779, true},
    };
    for (const NetCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const NetChoice choice = chooseNetMode(parse(c.args));
        EXPECT_EQ(choice.mode, c.mode);
        EXPECT_EQ(choice.host, c.host);
        EXPECT_EQ(choice.port, c.port);
        EXPECT_EQ(choice.aiFillEmptySlots, c.ai);
    }
}

// Headless needs --headless as a flag in server mode. "--server --headless 7000" makes 7000 its
// value, so it is neither headless nor allowed. The last row is headless yet still refused because
// of --testmode.
TEST(StartOptions, HeadlessOnlyAsAFlagBesideTheServer) {
    struct Case {
        Strings args;
        bool headless;
        bool refused;
    };
    const std::vector<Case> cases = {
        {{"--server"}, false, false},
        {{"--server", "--headless"}, true, false},
        {{"--headless", "--server", "7000", "--ai"}, true, false},
        {{"--server", "7000", "--connect", "h", "--headless"}, true, false},
        {{"--headless"}, false, true},
        {{"--connect", "h", "--headless"}, false, true},
        {{"--no-ai", "--headless"}, false, true},
        {{"--server", "--headless", "7000"}, false, true},  // a value is no flag
        {{"--server", "--headless", "--testmode"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandLine commandLine = parse(c.args);
        EXPECT_EQ(chooseNetMode(commandLine).headless, c.headless);
        EXPECT_EQ(headlessRefused(commandLine), c.refused);
    }
}

// Watch needs --watch as a flag in client mode. With --server also given, server mode wins, so
// watch is refused.
TEST(StartOptions, WatchOnlyAsAFlagBesideConnect) {
    struct Case {
        Strings args;
        bool watch;
        bool refused;
    };
    const std::vector<Case> cases = {
        {{"--connect", "h"}, false, false},
        {{"--connect", "h:7000", "--watch"}, true, false},
        {{"--watch", "--connect", "h"}, true, false},
        {{"--watch"}, false, true},
        {{"--server", "--connect", "h", "--watch"}, false, true},
        {{"--connect", "h", "--watch", "x"}, false, true},  // a value is no flag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandLine commandLine = parse(c.args);
        EXPECT_EQ(chooseNetMode(commandLine).watch, c.watch);
        EXPECT_EQ(watchRefused(commandLine), c.refused);
    }
}

TEST(StartOptions, RecordNeedsAFileAndAGameOfItsOwn) {
    struct Case {
        Strings args;
        bool valid;
        std::string path;
    };
    // --record needs a value of its own: "--record --match" reads as a flag and is refused.
    // Recording is allowed in local, server, match and client play, but not with --testmode.
    const std::vector<Case> cases = {
        {{}, true, ""},
        {{"--record", "a.zreplay"}, true, "a.zreplay"},
        {{"--server", "--headless", "--record", "s.zreplay"}, true, "s.zreplay"},
        {{"--match", "--record", "m.zreplay"}, true, "m.zreplay"},
        {{"--server", "--connect", "h", "--record", "s.zreplay"}, true, "s.zreplay"},
        {{"--record"}, false, ""},
        {{"--record", "--match"}, false, ""},
        {{"--connect", "h", "--record", "c.zreplay"}, true, "c.zreplay"},
        {{"--testmode", "--record", "t.zreplay"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RecordChoice choice = chooseRecord(parse(c.args));
        EXPECT_EQ(choice.valid, c.valid);
        EXPECT_EQ(choice.path, c.path);
    }
}

// --cut FROM TO --out NEW: seconds, whole or to the millisecond, FROM < TO.
TEST(StartOptions, ASliceNeedsTwoTimesInOrderAndAFile) {
    struct Case {
        Strings args;
        bool valid;
        uint64_t fromMs, toMs;
    };
    // Times take up to three decimals, so "61.5" gives 61500 and "3600.125" gives 3600125 ms. More
    // decimals, a bare trailing dot, a negative, equal or reversed times, one or three times, a
    // missing --replay or --out, or --export-frames alongside are all refused.
    const std::vector<Case> cases = {
        {{"--replay", "a", "--cut", "5", "9", "--out", "b"}, true, 5000, 9000},
        {{"--replay", "a", "--out", "b", "--cut", "0", "0.25"}, true, 0, 250},
        {{"--replay", "a", "--cut", "61.5", "3600.125", "--out", "b"}, true, 61500, 3600125},
        {{"--replay", "a", "--cut", "9", "5", "--out", "b"}, false, 0, 0},
        {{"--replay", "a", "--cut", "5", "5", "--out", "b"}, false, 0, 0},
        {{"--replay", "a", "--cut", "5", "--out", "b"}, false, 0, 0},
        {{"--replay", "a", "--cut", "5", "9", "12", "--out", "b"}, false, 0, 0},
        {{"--replay", "a", "--cut", "-5", "9", "--out", "b"}, false, 0, 0},
        {{"--replay", "a", "--cut", "1.2345", "9", "--out", "b"}, false, 0, 0},
        {{"--replay", "a", "--cut", "5.", "9", "--out", "b"}, false, 0, 0},
        {{"--replay", "a", "--cut", "5", "9"}, false, 0, 0},
        {{"--replay", "a", "--out", "b"}, false, 0, 0},
        {{"--cut", "5", "9", "--out", "b"}, false, 0, 0},
        {{"--replay", "a", "--cut", "5", "9", "--out"}, false, 0, 0},
        {{"--replay", "a", "--cut", "5", "9", "--out", "b", "--export-frames", "d"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ReplayChoice choice = chooseReplay(parse(c.args));
        EXPECT_EQ(choice.valid, c.valid);
        // cutOut is "b" only in valid rows; a refused choice leaves it empty.
        EXPECT_EQ(choice.cutOut, c.valid ? "b" : "");
        if (c.valid) {
            EXPECT_EQ(choice.path, "a");
            EXPECT_EQ(choice.cutFromMs, c.fromMs);
            EXPECT_EQ(choice.cutToMs, c.toMs);
        }
    }
}

TEST(StartOptions, ReplayPlaysAloneAndExportsAtOneToSixtyPicturesASecond) {
    struct Case {
        Strings args;
        bool valid;
        std::string path;
        std::string dir;
        int fps;
    };
    // fps defaults to 30 and must be a whole number from 1 to 60. --export-frames needs --replay
    // and a directory, and --fps needs --export-frames. Replay refuses --server, --connect,
    // --testmode and --record, but display options such as --fullscreen are allowed. fps is
    // compared only in valid rows.
    const std::vector<Case> cases = {
        {{}, true, "", "", 30},
        {{"--replay", "a.zreplay"}, true, "a.zreplay", "", 30},
        {{"--replay", "a.zreplay", "--export-frames", "out"}, true, "a.zreplay", "out", 30},
        {{"--replay", "a", "--export-frames", "out", "--fps", "1"}, true, "a", "out", 1},
        {{"--replay", "a", "--export-frames", "out", "--fps", "60"}, true, "a", "out", 60},
        {{"--replay", "a", "--fullscreen", "--renderer", "software"}, true, "a", "", 30},
        {{"--replay"}, false, "", "", 30},
        {{"--replay", "a", "--export-frames"}, false, "", "", 30},
        {{"--replay", "a", "--export-frames", "out", "--fps"}, false, "", "", 30},
        {{"--export-frames", "out"}, false, "", "", 30},
        {{"--fps", "30"}, false, "", "", 30},
        {{"--replay", "a", "--fps", "30"}, false, "", "", 30},
        {{"--replay", "a", "--export-frames", "o", "--fps", "0"}, false, "", "", 0},
        {{"--replay", "a", "--export-frames", "o", "--fps", "61"}, false, "", "", -1},
        {{"--replay", "a", "--export-frames", "o", "--fps", "2.5"}, false, "", "", -1},
        {{"--replay", "a", "--server"}, false, "", "", 30},
        {{"--replay", "a", "--connect", "h"}, false, "", "", 30},
        {{"--replay", "a", "--testmode"}, false, "", "", 30},
        {{"--replay", "a", "--record", "b"}, false, "", "", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ReplayChoice choice = chooseReplay(parse(c.args));
        EXPECT_EQ(choice.valid, c.valid);
        EXPECT_EQ(choice.path, c.path);
        EXPECT_EQ(choice.exportDir, c.dir);
        if (c.valid) {
            EXPECT_EQ(choice.fps, c.fps);
        }
    }
}

struct MatchCase {
    std::vector<std::string> args;
    bool valid;
    int wins;
    int suddenDeathMs;
};

TEST(StartOptions, ChoosesMatchAndSuddenDeathAndRefusesBadValues) {
    // --match as a flag means 3 wins and sudden death at 90000 ms. Wins must be a whole number
    // from 1 to 9, and sudden-death seconds are multiplied by 1000, with 0 allowed and values such
    // as 1000001 refused. Match is refused with --connect or --testmode, but --sudden-death alone
    // is allowed even for a client.
    const std::vector<MatchCase> cases = {
        {{}, true, 0, 0},
        {{"--match"}, true, 3, 90000},
        {{"--match", "1"}, true, 1, 90000},
        {{"--match", "9", "--server"}, true, 9, 90000},
        {{"--match", "--sudden-death", "20"}, true, 3, 20000},
        {{"--match", "5", "--sudden-death", "0"}, true, 5, 0},
        {{"--sudden-death", "30"}, true, 0, 30000},
        {{"--match", "0"}, false, 0, 0},
        {{"--match", "10"}, false, 0, 0},
        {{"--match", "x"}, false, 0, 0},
        {{"--match", "3x"}, false, 0, 0},
        {{"--match", "-1"}, false, 0, 0},
        {{"--sudden-death", "-1"}, false, 0, 0},
        {{"--sudden-death", "abc"}, false, 0, 0},
        {{"--sudden-death"}, false, 0, 0},
        {{"--sudden-death", "1000001"}, false, 0, 0},
        {{"--sudden-death", "99999999999"}, false, 0, 0},
        {{"--match", "--connect", "host"}, false, 0, 0},
        {{"--match", "2", "--testmode"}, false, 0, 0},
        {{"--connect", "host", "--sudden-death", "30"}, true, 0, 30000},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const MatchChoice choice = chooseMatch(parse(c.args));
        // Refused rows expect both numbers to be 0, so a failed choice carries no partial values.
        EXPECT_EQ(choice.valid, c.valid);
        EXPECT_EQ(choice.winsToTake, c.wins);
        EXPECT_EQ(choice.suddenDeathMs, c.suddenDeathMs);
    }
}

}  // namespace

TEST(StartOptions, AiLevelIsNormalUnlessNamedAndRefusesAnythingElse) {
    struct Case {
        Strings args;
        bool valid;
        AiLevel level;
    };
    // Only the lowercase names easy, normal and hard are accepted; an empty value, the flag form
    // and a following "--server" are all refused.
    const std::vector<Case> cases = {
        {{}, true, AiLevel::Normal},
        {{"--ai-level", "easy"}, true, AiLevel::Easy},
        {{"--ai-level", "normal"}, true, AiLevel::Normal},
        {{"--server", "--ai", "--ai-level", "hard"}, true, AiLevel::Hard},
        {{"--ai-level", "Hard"}, false, AiLevel::Normal},
        {{"--ai-level", ""}, false, AiLevel::Normal},
        {{"--ai-level"}, false, AiLevel::Normal},
        {{"--ai-level", "--server"}, false, AiLevel::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Starting from Hard shows that the default row really writes Normal; level is compared
        // only when the call reports success.
        AiLevel level = AiLevel::Hard;
        EXPECT_EQ(chooseAiLevel(parse(c.args), level), c.valid);
        if (c.valid) {
            EXPECT_EQ(level, c.level);
        }
    }
}
