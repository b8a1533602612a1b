// Start-up behaviour that ends before any window opens: usage text, refused
// speed factor, log file. Run without DISPLAY to prove no window is needed.
// Last, a recording refused once the handshake has shown the server's kind.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "NetTestSupport.h"
#include "TempDir.h"

namespace {

using Args = std::vector<std::string>;
// Each child started by run() gets this long to finish.
constexpr std::chrono::seconds kDeadline(30);

// The exact standard output expected for --help and for each refused call, compared byte for byte,
// so a change to the program's usage text must be copied here; UsageText also requires every
// option named here to appear in the man page and the README.
const char kUsage[] =
    "Usage: zindrel.bin [--server [port] [--ai]] [--connect host[:port]] [--no-ai] [--log "
    "logfile]\n"
    "                   [--testmode [--demo-speed factor]]\n"
    "  --ai     Unbesetzte Server-Slots werden von einer einfachen KI gehalten,\n"
    "           bis sich dort ein echter Spieler verbindet (nur mit --server).\n"
    "  --no-ai  Ohne --server/--connect (reines Lokalspiel) sind die drei\n"
    "           anderen Slots per Default mit KI belegt, da dort ohnehin nie\n"
    "           ein zweiter Mensch mitspielen kann - --no-ai schaltet das ab.\n"
    "  --testmode  vier KIs spielen 60 s Spielzeit auf festen Feldern, dann Ende:\n"
    "              0 = bestanden, 1 = nicht bestanden, 2 = ungueltiger Aufruf.\n"
    "              --demo-speed N rechnet N Spielschritte je Frame (schneller).\n"
    "  --match [N]  Match bis N Rundensiege (1-9, ohne N: 3); Lokalspiel und --server.\n"
    "  --sudden-death S  ab S s Rundenzeit schliesst sich das Feld (mit --match 90, 0 = "
    "aus).\n"
    "  --headless  Server ohne Fenster, Grafik und Ton (nur mit --server), Ende mit "
    "SIGINT/SIGTERM.\n"
    "  --fullscreen  startet im Vollbild; F11 schaltet um.\n"
    "  --renderer auto|software|opengl  waehlt den Renderer (Standard: auto).\n"
    "  --record DATEI  zeichnet das Spiel als Replay auf (Lokalspiel, --server, Match).\n"
    "  --ai-level easy|normal|hard  Spielstaerke der KI (Standard: normal); Lokalspiel und "
    "--server.\n"
    "  --menu  startet im Startmenue; Einstellungen bleiben in settings.ini.\n"
    "  --replay DATEI  spielt ein Replay ab (Leertaste, Pfeiltasten, Punkt, Pos1, Esc).\n"
    "  --export-frames DIR  schreibt das Replay ohne Fenster als PNG-Bilder nach DIR.\n"
    "  --fps N  Bilder je Sekunde fuer --export-frames (1-60, Standard: 30).\n"
    "  --cut VON BIS  mit --replay und --out: die Sekunden VON bis BIS als eigenes Replay.\n"
    "  --out DATEI  wohin --cut das neue Replay schreibt.\n"
    "  --watch  mit --connect: nur zuschauen, ohne Platz im Spiel und ohne Eingabe.\n"
    "  --find-games  listet die Spiele im lokalen Netz (1 s), Ende 0 = gefunden, 1 = keins.\n";

// Matched as a substring of standard error, or as the last line of the log file.
const char kSpeedRefused[] = "--demo-speed braucht einen positiven Faktor";

// Each test gets a fresh temporary directory as its children's working directory, so relative
// names such as help.log or run.log land there and nothing leaks between tests.
class Startup : public ::testing::Test {
protected:
    // The ASSERT stops the test before run() could start a child with an empty mDir.
    void SetUp() override {
        ASSERT_TRUE(mTemp.ok());
        mDir = mTemp.path();
    }

    struct Result {
        int exitCode;
        std::string out;
        std::string err;
    };
    // Starts the game in mDir without a window, waits up to kDeadline, then collects both streams
    // once waitForExit has returned.
    Result run(const Args& args) {
        ChildProcess child(args, ChildOptions{mDir, false, {}});
        const int code = child.waitForExit(kDeadline);
        return {code, child.standardOutput(), child.standardError()};
    }

    TempDir mTemp{"zindrel-proc"};
    std::string mDir;
};

// --help is put first, last, between invalid words and after a refused speed factor; in every
// position it must win, with code 0 and usage alone.
TEST_F(Startup, HelpAnywherePrintsUsageAndNothingElse) {
    const std::vector<Args> cases = {
        {"--help"},
        {"--demo-speed", "0", "--help"},
        {"--help", "--log", "help.log"},
        {"word", "-x", "--server", "abc", "--help", "--connect"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result result = run(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, kUsage);
        EXPECT_EQ(result.err, "");  // no version line either
    }
    // --log given together with --help must not create the file.
    EXPECT_FALSE(std::ifstream(mDir + "/help.log").good()) << "no log file with --help";
}

// Whether text has word where no longer name goes on ("--ai" isn't "--ai-level").
bool namesWhole(const std::string& text, const std::string& word) {
    // Every occurrence is tried, not just the first, because the first hit of a short name can sit
    // inside a longer one.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        // A hit counts when the text ends there, or when the next character is neither a lowercase
        // letter nor a backslash, the two ways roff continues a longer name. Example: after
        // "\-\-ai", the text "\-\-ai\-level" has '\' next and is skipped, while "\-\-ai " has a
        // space next and counts.
        if (end == text.size() ||
            !(std::islower(static_cast<unsigned char>(text[end])) || text[end] == '\\')) {
            return true;
        }
    }
    return false;
}

// The man page and README's command-line table name every option the usage
// text names (the test above holds the usage text to the program's).
TEST(UsageText, EveryOptionIsInTheManPageAndTheReadme) {
    // ZINDREL_SOURCE_DIR is a macro defined at build time; the test reads the man page and the
    // README from that tree.
    const std::string source = ZINDREL_SOURCE_DIR;
    std::ifstream manFile(source + "/packaging/zindrel.6");
    std::ifstream readmeFile(source + "/README.md");
    const std::string man((std::istreambuf_iterator<char>(manFile)),
                          std::istreambuf_iterator<char>());
    const std::string readme((std::istreambuf_iterator<char>(readmeFile)),
                             std::istreambuf_iterator<char>());
    // An empty string means the file did not open or has no text; stopping here avoids one failure
    // per option.
    ASSERT_FALSE(man.empty());
    ASSERT_FALSE(readme.empty());
    const std::string usage = kUsage;
    // Captures the name without its dashes: in "--server/--connect" the two matches are "server"
    // and "connect", and "--sudden-death S" gives "sudden-death".
    const std::regex option("--([a-z][a-z-]*)");
    int options = 0;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
         it != std::sregex_iterator(); ++it, ++options) {
        const std::string name = (*it)[1];
        // Example: "sudden-death" becomes "\-\-sudden\-death".
        std::string roff = "\\-\\-";  // roff writes each dash as \-
        for (const char c : name) {
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        EXPECT_TRUE(namesWhole(man, roff)) << "--" << name << " in the man page";
        // The README needs a table cell that opens with the option in backticks, for --fps that is
        // "| `--fps".
        EXPECT_NE(readme.find("| `--" + name), std::string::npos) << "--" << name << " in README";
    }
    // Counts matches with repeats, since --server alone appears many times, so this only checks
    // that the regex found options at all, not how many distinct ones there are.
    EXPECT_GT(options, 20);
}

// Followed by a value, --help no longer prints usage: the call is judged like any other, and the
// speed factor 0 refuses it with code 2 and an empty standard output.
TEST_F(Startup, HelpWithAValueIsAnOptionNotTheUsage) {
    const Result result = run({"--help", "now", "--demo-speed", "0"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(kSpeedRefused), std::string::npos) << result.err;
}

// Zero, negative and non-numeric factors are each refused with code 2, also together with
// --testmode or --server, and the version line comes before the refusal on standard error.
TEST_F(Startup, NonPositiveSpeedFactorEndsWithCodeTwo) {
    const std::vector<Args> cases = {
        {"--demo-speed", "0"},
        {"--demo-speed", "-1"},
        {"--demo-speed", "fast"},
        {"--testmode", "--demo-speed", "0"},
        {"--demo-speed", "-0.5", "--server"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result result = run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("INFO: ZINDREL "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(kSpeedRefused), std::string::npos) << result.err;
    }
}

// Out-of-range values, missing values, wrong case and combinations the usage text forbids each
// print usage and exit 2. Examples: --match 10 exceeds 1-9, --fps 61 exceeds 1-60, --cut 9 5 runs
// backwards, and --cut without --out has nowhere to write.
TEST_F(Startup,
       BadMatchSuddenDeathHeadlessRendererLevelReplayOrWatchPrintsUsageAndEndsWithCodeTwo) {
    const std::vector<Args> cases = {
        {"--match", "0"},
        {"--match", "10"},
        {"--match", "x"},
        {"--sudden-death", "-1"},
        {"--match", "--connect", "localhost"},
        {"--match", "2", "--testmode"},
        {"--headless"},
        {"--connect", "somehost", "--headless"},
        {"--server", "--headless", "7000"},
        {"--testmode", "--server", "--headless"},
        {"--renderer", "vulkan"},
        {"--renderer", "OpenGL"},
        {"--renderer"},
        {"--renderer", "--testmode"},
        {"--ai-level", "expert"},
        {"--ai-level"},
        {"--server", "--ai", "--ai-level", "EASY"},
        {"--menu", "now"},
        {"--replay"},
        {"--export-frames", "out"},
        {"--replay", "a.zreplay", "--export-frames", "out", "--fps", "0"},
        {"--replay", "a.zreplay", "--export-frames", "out", "--fps", "61"},
        {"--replay", "a.zreplay", "--fps", "30"},
        {"--replay", "a.zreplay", "--connect", "somehost"},
        {"--replay", "a.zreplay", "--cut", "9", "5", "--out", "b.zreplay"},
        {"--replay", "a.zreplay", "--cut", "5", "--out", "b.zreplay"},
        {"--replay", "a.zreplay", "--cut", "5", "9"},
        {"--replay", "a.zreplay", "--cut", "x", "9", "--out", "b.zreplay"},
        {"--watch"},
        {"--server", "--watch"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result result = run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, kUsage);
    }
}

TEST_F(Startup, LogFileIsEmptiedAndGetsBothLineFormats) {
    // Old content that must be gone afterwards, which shows the file is emptied on opening.
    writeFile(mDir + "/run.log", "old content of an earlier run\n");
    const Result result = run({"--log", "run.log", "--demo-speed", "0"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // With a usable log, nothing reaches either stream; the log file receives it all.
    EXPECT_EQ(result.err, "");

    const std::string log = readFile(mDir + "/run.log");
    // The log's first line uses dots in the date, the lines after it dashes; the regex holds both
    // formats.
    const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";
    const std::regex expected(
        R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3} src/app/main\.cpp:\d+: main info: Using logfile run\.log\n)" +
        stamp +
        R"( INFO: ZINDREL \d+\.\d+\.\d+-\d+-g(unknown|[0-9a-f]{4,}) \[[A-Z]+\], Build \d{14}\n)" +
        stamp + " INFO: " + kSpeedRefused + "\n");
    // regex_match covers the whole text, so the log must hold exactly three lines: the logfile
    // notice, the version line and the refusal.
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST_F(Startup, UnopenableLogFileLeavesOutputWhereItWas) {
    // The parent directory does not exist, so the log cannot be opened.
    const Result result = run({"--log", mDir + "/missing/dir/run.log", "--demo-speed", "0"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // SDL's own line format on stderr: no time stamp, no "Using logfile".
    EXPECT_EQ(result.err.rfind("INFO: ZINDREL ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(kSpeedRefused), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Using logfile"), std::string::npos) << result.err;
}

TEST_F(Startup, LogWithoutValueIsAFlag) {
    // "--demo-speed" is not taken as the log's name: --log stands alone, the factor 0 is still
    // refused, and standard error still opens with the version line.
    const Result result = run({"--log", "--demo-speed", "0"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err.rfind("INFO: ZINDREL ", 0), 0u) << result.err;
}

}  // namespace

namespace {

// A joined player records only what the second protocol sends; a server of
// the first protocol alone shows itself in the handshake, and the call is
// refused then as a bad one.
TEST_F(Startup, RecordingTheGameOfAFirstProtocolServerPrintsUsageAndEndsWithCodeTwo) {
    // A bare listener on a loopback port answers the client's handshake from its own thread.
    nettest::RawListener listener;
    std::thread server([&] {
        {
            // The first connection is read and then closed without a reply when its scope ends.
            nettest::RawPeer offer = listener.accept(std::chrono::seconds(20));
            NetHelloMsg hello;
            offer.read(&hello, sizeof hello);
        }  // closed unanswered: the client greets again in the first protocol
        // The second greeting gets a positive answer for slot 1, after which the client knows the
        // server speaks only the first protocol and must refuse --record.
        nettest::RawPeer again = listener.accept(std::chrono::seconds(5));
        NetHelloMsg hello;
        NetHelloAck ack;
        ack.ok = 1;
        ack.slot = 1;
        if (again.read(&hello, sizeof hello)) {
            again.sendMsg(ack);
            // Reads one byte only to block until the client disconnects or 20 s pass, keeping the
            // socket open while the client decides.
            again.read(&hello, 1, std::chrono::seconds(20));  // until the client goes
        }
    });
    const Result result =
        run({"--connect", "127.0.0.1:" + std::to_string(listener.port()), "--record", "j.zreplay"});
    // The thread must finish before the listener and its peers go out of scope.
    server.join();
    EXPECT_EQ(result.exitCode, 2);
    // The game's log lines of the handshake come first, the usage text last.
    const std::string usage = kUsage;
    // Without this check, the size subtraction below would wrap around and substr would throw.
    ASSERT_GE(result.out.size(), usage.size());
    EXPECT_EQ(result.out.substr(result.out.size() - usage.size()), usage) << result.out;
    // The English note on standard output and the German one on standard error must both appear.
    EXPECT_NE(result.out.find("speaks only the first protocol"), std::string::npos);
    EXPECT_NE(result.err.find("zweiten Protokoll"), std::string::npos) << result.err;
}

}  // namespace
