// Process entry: command line, log file, version line, working directory,
// and the engine's start and end.

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "GameSearch.h"
#include "ReplayExport.h"
#include "ReplaySlice.h"
#include "ReplayViewer.h"
#include "StartMenu.h"
#include "StartOptions.h"
#include "StderrLog.h"
#include "Storage.h"
#include "ZindrelEngine.h"
#include "morvax/mxDebug.h"
#include "zindrel_version.h"

ZindrelEngine* GlobalEngine = nullptr;

namespace {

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

void writeLogLine(FILE* out, SDL_LogPriority priority, const char* message) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const std::string line = formatStderrLogLine(now, static_cast<int>(priority), message);
    fputs(line.c_str(), out);
    fflush(out);
}

void logToStderr(void* /*userdata*/, int /*category*/, SDL_LogPriority priority,
                 const char* message) {
    writeLogLine(stderr, priority, message);
}

// A server without a window keeps all its lines on standard output, where a
// service manager collects them.
void logToStdout(void* /*userdata*/, int /*category*/, SDL_LogPriority priority,
                 const char* message) {
    writeLogLine(stdout, priority, message);
}

// Sends stdout and stderr, unbuffered, into the file; a file that cannot be
// opened leaves both streams as they were, without a word. The streams are
// moved at descriptor level so that a failed step never closes one of them.
// True when both streams now go to the file.
bool redirectOutput(const std::string& path) {
    FILE* probe = fopen(path.c_str(), "w");
    if (probe == nullptr) {
        return false;
    }
    fclose(probe);
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    fflush(stdout);
    fflush(stderr);
    const bool movedOut = dup2(fd, STDOUT_FILENO) >= 0;
    const bool movedErr = movedOut && dup2(fd, STDERR_FILENO) >= 0;
    close(fd);
    if (!movedErr) {
        return false;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
    return true;
}

// Directory of the running executable, empty when it cannot be found.
std::filesystem::path executableDir() {
    std::vector<char> buffer(260);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0) {
            return {};
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::filesystem::path(std::string(buffer.begin(), buffer.end())).parent_path();
}

void enterExecutableDir(const std::filesystem::path& dir) {
    if (dir.empty()) {
        return;
    }
    if (chdir(dir.c_str()) != 0) {
        const int error = errno;
        SDL_Log("Kann nicht nach %s wechseln: %s", dir.u8string().c_str(), strerror(error));
    }
}

// An absolute path for a relative one; empty stays empty.
std::string fromStartDir(const std::string& path) {
    if (path.empty()) {
        return path;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// Full screen and renderer; false for a renderer name the game does not know.
bool readWindowOptions(const CommandLine& commandLine, GameWindow::Options& options) {
    options.fullscreen = commandLine.hasFlag("fullscreen");
    if (commandLine.hasFlag("renderer")) {
        return false;
    }
    return parseRendererChoice(commandLine.getOption("renderer", "auto"), options.renderer);
}

// The game the command line asks for.
GameSetup setupFrom(const CommandLine& commandLine, const MatchChoice& match, AiLevel aiLevel,
                    const std::string& recordPath) {
    const NetChoice choice = chooseNetMode(commandLine);
    GameSetup setup;
    setup.session.mode = choice.mode;
    setup.session.port = choice.port;
    setup.session.host = choice.host;
    setup.session.aiFillEmptySlots = choice.aiFillEmptySlots;
    setup.session.offerSecondProtocol = true;
    setup.session.watch = choice.watch;
    setup.session.hostPlays = !choice.headless;
    setup.headless = choice.headless;
    setup.levels.fill(aiLevel);
    setup.winsToTake = match.winsToTake;
    setup.suddenDeathMs = match.suddenDeathMs;
    setup.recordPath = recordPath;
    setup.gameVersion = ZINDREL_VERSION_BANNER;
    return setup;
}

// "1,2": the protocols of a listing.
std::string protocolList(std::uint8_t protocols) {
    std::string list;
    for (int protocol = 1; protocol <= 8; ++protocol) {
        if ((protocols & (1u << (protocol - 1))) != 0) {
            list += (list.empty() ? "" : ",") + std::to_string(protocol);
        }
    }
    return list;
}

// The games on the local network that answer a search within a second, one
// line each, printed once the second is over so that each shows its best
// address. Exit code 0 when there was one, 1 when none.
int findGames() {
    constexpr std::int64_t kSearchMs = 1000;
    GameSearch search;
    if (search.fd() < 0) {
        SDL_Log("Kann nicht suchen: %s", strerror(errno));
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count();
        search.poll(elapsed);
        if (elapsed >= kSearchMs) {
            break;
        }
        pollfd replies{search.fd(), POLLIN, 0};
        ::poll(&replies, 1, static_cast<int>(kSearchMs - elapsed));
    }
    for (const FoundGame& game : search.games()) {
        const GameListing& l = game.listing;
        std::printf("%s %s players=%d free=%d protocols=%s watchers=%d\n", game.address().c_str(),
                    l.name.empty() ? "-" : l.name.c_str(), l.players, l.freeSlots,
                    protocolList(l.protocols).c_str(), l.watcherRoom);
    }
    std::fflush(stdout);
    return search.games().empty() ? 1 : 0;
}

// Self-check run of four computer players; the network options are not
// consulted. Returns the exit code: 0 passed, 1 not passed.
int runTestmode(double speed) {
    SDL_Log("Testmodus: vier KIs, Geschwindigkeit %g", speed);
    GameSetup setup;
    setup.testModeSpeed = speed;
    GlobalEngine->start(setup);
    GlobalEngine->run();
    const bool passed = GlobalEngine->testmodePassed();
    delete GlobalEngine;
    GlobalEngine = nullptr;
    SDL_Log("Testmodus: %s", passed ? "bestanden" : "nicht bestanden");
    return passed ? 0 : 1;
}

// The game opens in the start menu; the menu's settings hold where the
// command line says nothing.
int runMenu(const CommandLine& commandLine, GameWindow::Options windowOptions,
            const Storage& storage) {
    GlobalEngine->useStartMenu(storage.settingsFile("settings.ini"), ZINDREL_VERSION_BANNER);
    const Settings& settings = GlobalEngine->startMenu()->settings();
    windowOptions.fullscreen = windowOptions.fullscreen || settings.fullscreen;
    if (!commandLine.hasOption("renderer")) {
        const bool found = settings.renderer == RendererSetting::kAuto &&
                           settings.rendererFound != RendererSetting::kAuto;
        parseRendererChoice(rendererName(found ? settings.rendererFound : settings.renderer),
                            windowOptions.renderer);
        windowOptions.chosenBy = found ? "auto, found at an earlier start" : "settings.ini";
    }
    GlobalEngine->window().configure(windowOptions);
    GlobalEngine->init(GlobalScreenWidth, GlobalScreenHeight, nullptr);
    GlobalEngine->run();
    delete GlobalEngine;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Linux hands the arguments over as UTF-8 already.
    const CommandLine commandLine(argc, argv);

    if (commandLine.hasFlag("help")) {
        fputs(kUsage, stdout);
        return 0;
    }
    const bool testmode = commandLine.hasFlag("testmode");

    const std::string logPath = commandLine.getOption("log", "");
    if (!logPath.empty() && redirectOutput(logPath)) {
        SDL_LogSetOutputFunction(logToStderr, nullptr);
        mxLog(MX_LOG_INFO, "Using logfile %s", logPath.c_str());
    } else if (chooseNetMode(commandLine).headless && !testmode) {
        SDL_LogSetOutputFunction(logToStdout, nullptr);
    }

    SDL_Log("%s, Build %s", ZINDREL_VERSION_BANNER, ZINDREL_BUILD_STAMP);
    if (commandLine.hasFlag("find-games")) {
        return findGames();
    }

    const double speed = readSpeedFactor(commandLine);
    if (!(speed > 0.0)) {
        SDL_Log("--demo-speed braucht einen positiven Faktor");
        return 2;
    }
    const MatchChoice match = chooseMatch(commandLine);
    AiLevel aiLevel = AiLevel::Normal;
    if (!match.valid || headlessRefused(commandLine) || !chooseAiLevel(commandLine, aiLevel) ||
        commandLine.hasOption("menu") || watchRefused(commandLine)) {
        fputs(kUsage, stdout);
        return 2;
    }
    RecordChoice record = chooseRecord(commandLine);
    if (!record.valid) {
        // Standard output carries the usage text alone.
        SDL_Log("--record braucht eine Datei und geht nicht mit --testmode");
        fputs(kUsage, stdout);
        return 2;
    }
    GameWindow::Options windowOptions;
    if (!readWindowOptions(commandLine, windowOptions)) {
        SDL_Log("--renderer kennt nur auto, software und opengl");
        fputs(kUsage, stdout);
        return 2;
    }

    ReplayChoice replay = chooseReplay(commandLine);
    if (!replay.valid) {
        SDL_Log(
            "--replay braucht eine Datei und spielt allein; --fps 1-60 nur mit --export-frames; "
            "--cut VON BIS (Sekunden, VON < BIS) nur mit --out");
        fputs(kUsage, stdout);
        return 2;
    }

    // Files are named from where the game was started, not from the game's
    // own directory.
    record.path = fromStartDir(record.path);
    replay.path = fromStartDir(replay.path);
    replay.exportDir = fromStartDir(replay.exportDir);
    if (!replay.cutOut.empty()) {
        const ReplayVerdict cut = cutReplayFile(replay.path, replay.cutFromMs, replay.cutToMs,
                                                fromStartDir(replay.cutOut));
        SDL_Log("Replay %s: %s", replay.path.c_str(), cut.message.c_str());
        return cut.exitCode;
    }
    // Found before the working directory changes: a relative ZINDREL_DATA_DIR
    // means one relative to where the game was started.
    const std::filesystem::path programDir = executableDir();
    const Storage storage = Storage::forProcess(programDir);
    mxLog(MX_LOG_INFO, "%s", storage.describe().c_str());
    windowOptions.iconFile = storage.dataFile("icon.png");
    enterExecutableDir(programDir);
    if (!replay.exportDir.empty()) {
        return exportReplayFrames(ReplayExportJob{replay.path, replay.exportDir, replay.fps},
                                  storage);
    }
    if (!replay.path.empty()) {
        return runReplayViewer(replay.path, windowOptions, storage);
    }

    GlobalEngine = new (std::nothrow) ZindrelEngine();
    if (GlobalEngine == nullptr) {
        mxLog(MX_LOG_ERROR, "Can't initialize zindrel-Engine");
        return 0;
    }

    GlobalEngine->useStorage(storage);
    if (testmode) {
        GlobalEngine->window().configure(windowOptions);
        return runTestmode(speed);
    }
    if (commandLine.hasFlag("menu") && !chooseNetMode(commandLine).headless) {
        return runMenu(commandLine, windowOptions, storage);
    }
    GlobalEngine->window().configure(windowOptions);
    GlobalEngine->start(setupFrom(commandLine, match, aiLevel, record.path));
    if (GlobalEngine->recordingRefused()) {
        // Only the handshake tells that the server can't be recorded.
        SDL_Log("--record mit --connect braucht einen Server mit dem zweiten Protokoll");
        delete GlobalEngine;
        fputs(kUsage, stdout);
        return 2;
    }
    GlobalEngine->run();
    const bool startFailed = GlobalEngine->headlessStartFailed();
    delete GlobalEngine;
    return startFailed ? 1 : 0;
}
