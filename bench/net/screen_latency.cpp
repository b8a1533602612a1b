// From a key press to the own ant moving on screen, through the real game in
// real windows: a local game and a client joined to a headless server through
// a proxy that holds every byte for a chosen time each way, both open at once
// and pressed in turn. A key press goes to a window as an X event; the ant's
// row of cells is read back with XGetImage until its pixels change. Prints
// the medians for both and the frame time (the median time between two
// changes of the local ant while its key is held).
//
//   zindrel_screen_latency GAME [--presses N] [--delay MS] [--keep]
//
// GAME is zindrel.bin with its data directory beside it; each game runs from
// a copy of its own in a temporary directory. Needs an X display, e.g.
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24"
//       build/bench/net/zindrel_screen_latency build/zindrel.bin

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The board's geometry in a window: cells of 32 px below a head-up line of 32.
constexpr int kCell = 32;
// The board starts 32 px below the window's top edge; strip reads start one more cell down, at y =
// 64.
constexpr int kHud = 32;
// Used for the joined window's strip, counted from the board's right side.
constexpr int kBoardColumns = 30;

double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A true median: the middle value for an odd count, the mean of the two middle ones for an even
// count, and 0 when empty.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

// ---- Processes

struct Game {
    // -1 means no process, so stop does nothing for it.
    pid_t pid = -1;
    std::string dir;
};

// Copies the binary and its data directory into dir, overwriting earlier copies, and returns the
// copied binary's path for execv.
std::string install(const std::string& game, const std::string& dir) {
    fs::create_directories(dir);
    const fs::path bin = fs::path(dir) / "zindrel.bin";
    fs::copy_file(game, bin, fs::copy_options::overwrite_existing);
    fs::copy(fs::path(game).parent_path() / "data", fs::path(dir) / "data",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return bin.string();
}

// The child changes into dir, sends stdout and stderr to game.log there and replaces itself with
// the copied binary; if chdir or execv fails it exits with 127. The parent returns at once with
// the child's pid.
Game start(const std::string& game, const std::string& dir, const std::vector<std::string>& args) {
    Game started;
    started.dir = dir;
    const std::string bin = install(game, dir);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        const int out = open("game.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(bin.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    started.pid = pid;
    return started;
}

// Asks with SIGTERM and checks every 100 ms for up to 5 s; a process still running then gets
// SIGKILL and a blocking wait, so none is left behind.
void stop(Game& game) {
    if (game.pid > 0) {
        kill(game.pid, SIGTERM);
        for (int i = 0; i < 50 && waitpid(game.pid, nullptr, WNOHANG) == 0; ++i) {
            usleep(100000);
        }
        if (waitpid(game.pid, nullptr, WNOHANG) == 0) {
            kill(game.pid, SIGKILL);
            waitpid(game.pid, nullptr, 0);
        }
        game.pid = -1;
    }
}

// Reads the whole game.log written by start's redirection.
std::string logOf(const Game& game) {
    std::ifstream in(game.dir + "/game.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- Sockets

int listenOn(std::uint16_t& port) {
    // Passing port 0 lets the kernel pick a free port; getsockname then writes the chosen one back
    // through port, which is how freePort and DelayProxy learn it.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// The port is closed again before it is returned, so the server started with it can bind it.
std::uint16_t freePort() {
    std::uint16_t port = 0;
    const int fd = listenOn(port);
    close(fd);
    return port;
}

// Returns -1 on failure; TCP_NODELAY sends each small write at once instead of letting Nagle's
// algorithm hold it back, which would add to the measured latency.
int connectTo(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// A TCP proxy on loopback that hands on each chunk it reads after delayMs,
// in both directions; one connection at a time, each one to the server anew.
class DelayProxy {
public:
    DelayProxy(std::uint16_t serverPort, int delayMs)
        : mServerPort(serverPort), mDelay(std::chrono::milliseconds(delayMs)) {
        // The listening socket is opened before the thread starts, so port() is valid as soon as
        // the constructor returns.
        mListen = listenOn(mPort);
        mThread = std::thread([this] { run(); });
    }
    // The run loop polls with a 100 ms timeout and relay with at most 50 ms, so both see mRunning
    // turn false soon and join does not hang.
    ~DelayProxy() {
        mRunning = false;
        mThread.join();
        close(mListen);
    }
    std::uint16_t port() const { return mPort; }

private:
    struct Held {
        Clock::time_point due;
        std::vector<char> bytes;
    };
    struct Direction {
        int from = -1;
        int to = -1;
        std::deque<Held> held;
    };

    // A connection is relayed until it ends; only then is the next one accepted, and each gets a
    // new connection to the server.
    void run() {
        while (mRunning) {
            pollfd waiting{mListen, POLLIN, 0};
            if (poll(&waiting, 1, 100) <= 0) {
                continue;
            }
            const int client = accept(mListen, nullptr, nullptr);
            const int server = connectTo(mServerPort);
            if (client < 0 || server < 0) {
                close(client);
                close(server);
                continue;
            }
            const int on = 1;
            // The accepted side needs its own TCP_NODELAY; connectTo already set it on the server
            // side.
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            relay(client, server);
            close(client);
            close(server);
        }
    }

    // Each pass first sends every chunk whose time has come, then polls both sockets until the
    // next chunk is due (at most 50 ms), then reads what arrived and queues it to go out mDelay
    // later. With a 100 ms delay, a chunk read at t = 0 is sent on the first pass at or after t =
    // 100. A failed or short send, a poll error or a closed or failing read ends the relay.
    void relay(int client, int server) {
        Direction up{client, server, {}};
        Direction down{server, client, {}};
        while (mRunning) {
            const Clock::time_point now = Clock::now();
            // Chunks leave each queue in the order they were read, so each direction's byte stream
            // stays in order.
            for (Direction* d : {&up, &down}) {
                while (!d->held.empty() && d->held.front().due <= now) {
                    const std::vector<char>& bytes = d->held.front().bytes;
                    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of
                    // a SIGPIPE that would end the program.
                    if (send(d->to, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
                        static_cast<ssize_t>(bytes.size())) {
                        return;
                    }
                    d->held.pop_front();
                }
            }
            int waitMs = 50;
            for (Direction* d : {&up, &down}) {
                if (!d->held.empty()) {
                    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                        d->held.front().due - Clock::now());
                    // The wait is rounded down to whole milliseconds and never below 0: 7.8 ms
                    // left gives 7 ms, and an early wake just leads to another pass.
                    waitMs = std::min<int>(waitMs, std::max<int>(0, left.count() / 1000));
                }
            }
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(fds, 2, waitMs) < 0) {
                return;
            }
            for (int i = 0; i < 2; ++i) {
                // Hang-up and error flags also wake poll; the recv that follows then returns 0 or
                // less and ends the relay.
                if (fds[i].revents == 0) {
                    continue;
                }
                Direction& d = i == 0 ? up : down;
                char buffer[65536];
                const ssize_t n = recv(d.from, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    return;
                }
                // The chunk's due time is counted from when it was read, not from when it was sent
                // by the peer.
                d.held.push_back({Clock::now() + mDelay, std::vector<char>(buffer, buffer + n)});
            }
        }
    }

    std::uint16_t mServerPort;
    Clock::duration mDelay;
    std::uint16_t mPort = 0;
    int mListen = -1;
    std::atomic<bool> mRunning{true};
    std::thread mThread;
};

// ---- The X side

bool sXError = false;
// Installed as the handler so an X error is only noted; Xlib's default handler would print it and
// exit the program.
int rememberXError(Display*, XErrorEvent*) {
    sXError = true;
    return 0;
}

// The mapped window named "zindrel" of the process, or 0.
Window findWindow(Display* display, Window under, pid_t pid) {
    // With only-if-exists set, the atom is None when no client has set a pid property yet, and the
    // search returns 0.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (pidAtom == None || XQueryTree(display, under, &root, &parent, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Asks for one 32-bit CARDINAL; Xlib returns 32-bit items as unsigned long on the client
        // side, which is why data is read as one.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && items == 1) {
            const unsigned long owner = *reinterpret_cast<unsigned long*>(data);
            XWindowAttributes attributes{};
            if (owner == static_cast<unsigned long>(pid) &&
                XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                // A window counts only if its pid property equals pid and it is viewable, since an
                // unmapped window's pixels cannot be read.
                found = children[i];
            }
        }
        if (data != nullptr) {
            XFree(data);
        }
        if (found == 0) {
            // Searches each child's subtree depth first when the child itself did not match; the
            // first match in tree order is returned.
            found = findWindow(display, children[i], pid);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Retries every 100 ms for up to 300 tries, about 30 s, and returns 0 if no window appears.
Window waitForWindow(Display* display, pid_t pid) {
    for (int i = 0; i < 300; ++i) {
        const Window window = findWindow(display, DefaultRootWindow(display), pid);
        if (window != 0) {
            return window;
        }
        usleep(100000);
    }
    return 0;
}

// Builds a synthetic event with the keycode that the current keymap gives the keysym; XFlush puts
// it on the wire at once, so the press time taken just before stays accurate.
void sendKey(Display* display, Window window, KeySym key, bool press) {
    XKeyEvent event{};
    event.type = press ? KeyPress : KeyRelease;
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(display, key);
    XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask,
               reinterpret_cast<XEvent*>(&event));
    XFlush(display);
}

// A strip of the window's pixels; empty when it can't be read.
std::vector<std::uint32_t> grab(Display* display, Window window, int x, int y, int w, int h) {
    // Pixels are stored row by row, w per row, so two strips compare equal only if every pixel
    // matches.
    std::vector<std::uint32_t> pixels;
    sXError = false;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return pixels;
    }
    pixels.resize(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            // Keeping only the low 24 bits drops any bits above the colour, so they cannot count
            // as a change.
            pixels[static_cast<std::size_t>(row) * w + column] =
                static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// One game's window and the row of cells its ant starts in and walks along.
struct GameView {
    const char* name = "";
    Window window = 0;
    int x = 0;  // the strip: four cells from the ant's spawn towards the board
    int firstKey = 0;
    // Milliseconds from each key press to the first change of the strip.
    std::vector<double> latencies;
    // Milliseconds between the first and second change while the key is held; misses counts
    // presses with no change within 1 s.
    std::vector<double> frames;
    int misses = 0;
};

// The strip is 4 cells by 1, 128 × 32 px.
constexpr int kStripCells = 4;
constexpr double kPollUs = 500.0;  // at least 2000 reads a second when there is time

// Reads the row one cell below the board's top, starting at the view's x.
std::vector<std::uint32_t> strip(Display* display, const GameView& screen) {
    return grab(display, screen.window, screen.x, kHud + kCell, kStripCells * kCell, kCell);
}

// Waits until the strip has not changed for quietMs; returns it.
std::vector<std::uint32_t> quiet(Display* display, const GameView& screen, int quietMs) {
    std::vector<std::uint32_t> last = strip(display, screen);
    Clock::time_point since = Clock::now();
    const Clock::time_point end = since + std::chrono::seconds(3);
    while (Clock::now() < end) {
        usleep(2000);
        std::vector<std::uint32_t> now = strip(display, screen);
        if (now != last) {
            last = std::move(now);
            since = Clock::now();
        } else if (msSince(since, Clock::now()) >= quietMs) {
            break;
        }
    }
    return last;
}

// Polls the strip until it differs from before; the time of the change, or
// false after timeoutMs. Counts the reads.
bool waitForChange(Display* display, const GameView& screen,
                   const std::vector<std::uint32_t>& before, int timeoutMs, Clock::time_point& at,
                   std::vector<std::uint32_t>& shown, long& reads) {
    // The change time is when the read that saw it began, so the read's own time counts against
    // the game rather than adding to the latency.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        const Clock::time_point readAt = Clock::now();
        shown = strip(display, screen);
        ++reads;
        // A failed read returns an empty strip and is never taken as a change.
        if (!shown.empty() && shown != before) {
            at = readAt;
            return true;
        }
        // Only the rest of the 500 µs is slept, so slow reads are not followed by a full extra
        // wait.
        const double spent = msSince(readAt, Clock::now()) * 1000.0;
        if (spent < kPollUs) {
            usleep(static_cast<useconds_t>(kPollUs - spent));
        }
    }
    return false;
}

// One press: key down, time to the first change, then (local game only worth
// it, but done for both) the time to the next change while held; key up.
void press(Display* display, GameView& screen, KeySym key, long& reads, double& pollHz) {
    // The baseline is taken once the strip has been still for 150 ms, so leftover motion is not
    // mistaken for the key's effect.
    const std::vector<std::uint32_t> before = quiet(display, screen, 150);
    const Clock::time_point down = Clock::now();
    sendKey(display, screen.window, key, true);
    Clock::time_point first;
    std::vector<std::uint32_t> shown;
    const long readsBefore = reads;
    // A miss still releases the key so the next press starts from a released key; pollHz then
    // keeps its earlier value.
    if (!waitForChange(display, screen, before, 1000, first, shown, reads)) {
        ++screen.misses;
        sendKey(display, screen.window, key, false);
        return;
    }
    // Reads per second while waiting, e.g. 200 reads over 100 ms gives 2000; the 1 ms floor avoids
    // dividing by zero when the first read already differs.
    pollHz = (reads - readsBefore) / std::max(1e-3, msSince(down, first) / 1000.0);
    screen.latencies.push_back(msSince(down, first));
    Clock::time_point second;
    std::vector<std::uint32_t> next;
    // The second change is looked for against the changed strip, for up to 200 ms, so it measures
    // one step of the held key.
    if (waitForChange(display, screen, shown, 200, second, next, reads)) {
        screen.frames.push_back(msSince(first, second));
    }
    sendKey(display, screen.window, key, false);
}

// min and max print as 0 when no press produced a change.
void report(const GameView& screen) {
    std::printf(
        "%-28s key to ant on screen: median %6.1f ms (min %.1f, max %.1f) over %zu "
        "presses, %d without a change in 1 s; between two changes while held: "
        "median %.1f ms\n",
        screen.name, median(screen.latencies),
        screen.latencies.empty()
            ? 0.0
            : *std::min_element(screen.latencies.begin(), screen.latencies.end()),
        screen.latencies.empty()
            ? 0.0
            : *std::max_element(screen.latencies.begin(), screen.latencies.end()),
        screen.latencies.size(), screen.misses, median(screen.frames));
}

int usage() {
    std::fprintf(stderr,
                 "usage: zindrel_screen_latency GAME [--presses N] [--delay MS] [--keep]\n"
                 "  GAME       zindrel.bin with its data directory beside it\n"
                 "  --presses  presses in each window (default 24)\n"
                 "  --delay    the proxy's delay each way in ms (default 100: a 200 ms round "
                 "trip)\n"
                 "  --keep     keep the games' directories (and their logs)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        return usage();
    }
    const std::string game = fs::absolute(argv[1]).string();
    int presses = 24;
    int delayMs = 100;
    bool keep = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--presses" && i + 1 < argc) {
            // A count that atoi cannot read gives 0 and so one press; the delay is likewise kept
            // at 0 or more.
            presses = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--delay" && i + 1 < argc) {
            delayMs = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--keep") {
            keep = true;
        } else {
            return usage();
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    // Set before any window is read, so errors from reading a closing window only set the flag.
    XSetErrorHandler(rememberXError);
    char pattern[] = "/tmp/zindrel-latency-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const std::string root = pattern;

    // The server is given this port on its command line; the probe loop below waits up to 10 s, in
    // 100 ms tries, until it accepts, and closes the probe connection straight away.
    const std::uint16_t serverPort = freePort();
    Game server =
        start(game, root + "/server", {"--server", std::to_string(serverPort), "--headless"});
    int probe = -1;
    for (int i = 0; i < 100 && (probe = connectTo(serverPort)) < 0; ++i) {
        usleep(100000);
    }
    close(probe);
    // The client connects to the proxy's port, so all its traffic to and from the server is held
    // delayMs each way.
    DelayProxy proxy(serverPort, delayMs);
    Game local = start(game, root + "/local", {"--no-ai"});
    Game client =
        start(game, root + "/client", {"--connect", "127.0.0.1:" + std::to_string(proxy.port())});

    GameView screens[2];
    char joinedName[96];
    // The name lives in main's frame, so the pointer kept in screens[1] stays valid until the
    // report.
    std::snprintf(joinedName, sizeof joinedName, "joined, %d ms round trip", 2 * delayMs);
    screens[0].name = "local play";
    screens[1].name = joinedName;
    screens[0].window = waitForWindow(display, local.pid);
    screens[1].window = waitForWindow(display, client.pid);
    int status = 0;
    if (screens[0].window == 0 || screens[1].window == 0) {
        std::fprintf(stderr, "a game's window did not appear\n");
        status = 1;
    } else {
        // Side by side as far as the screen allows: each ant's row stays in
        // view (a covered window's pixels can't be read).
        XMoveWindow(display, screens[0].window, 0, 0);
        // The windows overlap only in part, leaving each ant's row in view.
        XMoveWindow(display, screens[1].window, 300, 280);
        XSync(display, False);
        // Local play's ant starts top left (slot 0) and walks right; the
        // client's is slot 1, top right, and walks left.
        screens[0].x = kCell;
        screens[0].firstKey = XK_Right;
        // (30 - 1 - 4) × 32 = 800 px, so the strip covers columns 25 to 28, the four cells left of
        // the last column.
        screens[1].x = (kBoardColumns - 1 - kStripCells) * kCell;
        screens[1].firstKey = XK_Left;
        sleep(3);  // the first round's marks are gone, the client has its world
        const std::string clientLog = logOf(client);
        // The presses are skipped unless the client's log shows it joined slot 1 and does not
        // mention the first protocol, so results are only printed for a second-protocol client.
        if (clientLog.find("connected as slot 1") == std::string::npos ||
            clientLog.find("first protocol") != std::string::npos) {
            std::fprintf(stderr, "the client did not join slot 1 in the second protocol:\n%s\n",
                         clientLog.c_str());
            status = 1;
        }
        long reads = 0;
        double pollHz = 0.0;
        std::vector<double> rates;
        for (int i = 0; i < presses && status == 0; ++i) {
            // Each round presses the local window and then the joined one, so both see the same
            // conditions; every odd round uses the opposite key so the ants walk back.
            for (GameView& screen : screens) {
                const KeySym key = i % 2 == 0 ? static_cast<KeySym>(screen.firstKey)
                                              : (screen.firstKey == XK_Right ? XK_Left : XK_Right);
                press(display, screen, key, reads, pollHz);
                rates.push_back(pollHz);
            }
        }
        if (status == 0) {
            std::printf(
                "proxy delay %d ms each way (round trip %d ms), %d presses each, "
                "pixels read %.0f times a second (median while waiting)\n",
                delayMs, 2 * delayMs, presses, median(rates));
            for (const GameView& screen : screens) {
                report(screen);
            }
            const double alone = median(screens[0].latencies);
            const double frame = median(screens[0].frames);
            const double joined = median(screens[1].latencies);
            // The goal is joined latency within 1.5 times local plus one frame, e.g. 40 ms local
            // and a 16 ms frame give 76 ms.
            std::printf("goal: joined <= 1.5 x local + one frame = %.1f ms: %s (joined %.1f ms)\n",
                        1.5 * alone + frame, joined <= 1.5 * alone + frame ? "met" : "missed",
                        joined);
        }
    }
    // The games are stopped before the display is closed and, unless --keep, before their
    // directories are removed.
    stop(client);
    stop(local);
    stop(server);
    XCloseDisplay(display);
    if (keep) {
        std::printf("games' directories kept in %s\n", root.c_str());
    } else {
        fs::remove_all(root);
    }
    return status;
}
