// CPU cost of a frame of local play with three computer players.
//
// Back to back (default): one 16 ms simulation step plus drawing and
// presenting the scene, head-up line included, frame after frame. Process CPU
// time, so the renderer's own threads count too. Prints the median and mean
// per frame and the head-up line's share.
//
// Paced (--paced): the game's own frame loop (events, step, drawing, 16 ms
// pacing) with real local play, beside a yardstick window that draws 660
// blended 32 x 32 sprites through SDL's OpenGL renderer at the same pace.
// Each run is a child process of its own, so neither sees the other's
// driver, threads or memory. Prints CPU per frame split into the main thread
// and the rest (/proc/self/task/*/stat), peak resident memory, and the
// medians over all rounds with the game's share of the yardstick.
//
// Menu (--menu, back to back or paced): the start menu's frames beside the
// game's, each measured the same way; paced, each in a child of its own.
//
// On a surface (--surface): the scene alone, drawn by SDL's software
// renderer into a surface without any window, as an export of recorded games
// would draw it; four computer players step the world. Prints the median
// CPU time of a step and of drawing a frame.
//
//   xvfb-run -a bench/frame/zindrel_frame_bench [--paced [--rounds N]] [--menu] [frames]
//       [--renderer auto|software|opengl]
//   bench/frame/zindrel_frame_bench --surface [frames]

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <dirent.h>

#include "BoardWatch.h"
#include "GameWindow.h"
#include "Scene.h"
#include "Simulation.h"
#include "StartMenu.h"
#include "Storage.h"
#include "ZindrelEngine.h"

namespace {

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) {
        sum += x;
    }
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

bool enterBuildDir() {
    if (chdir(ZINDREL_BUILD_DIR) != 0) {
        std::perror(ZINDREL_BUILD_DIR);
        return false;
    }
    return true;
}

// Local play with three computer players in a window on the renderer.
void startLocalPlay(ZindrelEngine& engine, RendererChoice renderer) {
    engine.session().setAiFillEmptySlots(true);
    GameWindow::Options options;
    options.renderer = renderer;
    engine.window().configure(options);
    engine.init(960, 736, nullptr);
}

// The start menu on its title screen, as --menu opens it; settings.ini is
// neither read nor written.
void startMenu(ZindrelEngine& engine, RendererChoice renderer) {
    engine.useStartMenu(std::string());
    GameWindow::Options options;
    options.renderer = renderer;
    engine.window().configure(options);
    engine.init(960, 736, nullptr);
}

int backToBack(int frames, RendererChoice renderer) {
    ZindrelEngine engine;
    startLocalPlay(engine, renderer);
    if (GlobalGameRenderer == nullptr || engine.presentation().assetErrors() != 0) {
        std::fprintf(stderr, "no renderer or missing assets\n");
        return 1;
    }
    std::vector<double> frame, step, hud;
    for (int i = 0; i < frames; ++i) {
        SDL_PumpEvents();
        const double t0 = cpuMs();
        engine.simulateStep(16);
        const double t1 = cpuMs();
        engine.render();
        const double t2 = cpuMs();
        frame.push_back(t2 - t0);
        step.push_back(t1 - t0);
        // The head-up line once more on its own, drawn into the next frame's
        // back buffer (cleared by that frame): its share of the frame.
        const double h0 = cpuMs();
        engine.presentation().scene()->drawHud(engine.hudView().line);
        hud.push_back(cpuMs() - h0);
        if (engine.world().countPlaying() <= 1) {
            engine.resetGame(static_cast<std::uint32_t>(1000 + i));
        }
    }
    std::printf("renderer %s, %d frames\n", engine.window().rendererName().c_str(), frames);
    std::printf("frame (step + render): median %.3f ms, mean %.3f ms\n", median(frame),
                mean(frame));
    std::printf("simulation step:       median %.3f ms\n", median(step));
    std::printf("head-up line:          median %.3f ms (%.0f%% of the frame median)\n", median(hud),
                100.0 * median(hud) / median(frame));
    engine.close();
    return 0;
}

// ---- On a surface

struct SurfaceRun {
    std::vector<double> step;
    std::vector<double> draw;
};

// Rounds of four computer players, each step shown by the scene.
bool playOnSurface(SDL_Renderer* renderer, int frames, SurfaceRun& run) {
    Scene scene(renderer);
    if (!scene.load(Storage()) || scene.assetErrors() != 0) {
        return false;
    }
    Simulation sim;
    BoardWatch watch;
    auto newRound = [&](std::uint32_t seed) {
        sim.startRound(seed);
        watch.reset(sim.mWorld.mMap);
        scene.onRoundReset(sim.mWorld);
    };
    newRound(7);
    HudView hud;
    hud.line = "P1 P2 P3 P4  | LOKAL";
    for (int i = 0; i < frames; ++i) {
        const double t0 = cpuMs();
        sim.step(16);
        watch.step(sim.mWorld.mMap, sim.mWorld.mPlayers, 16);
        scene.step(sim.mWorld, 16);
        const double t1 = cpuMs();
        scene.draw(sim.mWorld, watch, hud);
        SDL_RenderFlush(renderer);
        run.step.push_back(t1 - t0);
        run.draw.push_back(cpuMs() - t1);
        if (sim.countAlive() <= 1) {
            newRound(static_cast<std::uint32_t>(1000 + i));
        }
    }
    return true;
}

int onSurface(int frames) {
    SDL_Init(0);
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, Scene::kWidth, Scene::kHeight, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    SurfaceRun run;
    const bool ok = renderer != nullptr && playOnSurface(renderer, frames, run);
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
    }
    SDL_FreeSurface(surface);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    if (!ok) {
        std::fprintf(stderr, "no software renderer or missing assets\n");
        return 1;
    }
    std::printf("scene on a %dx%d surface, software renderer, %d frames\n", Scene::kWidth,
                Scene::kHeight, frames);
    std::printf("step (world, board watch, animation): median %.3f ms\n", median(run.step));
    std::printf("draw:                                  median %.3f ms, mean %.3f ms\n",
                median(run.draw), mean(run.draw));
    return 0;
}

// Frames of the menu drawn and presented back to back, beside the game's.
int menuBackToBack(int frames, RendererChoice renderer) {
    ZindrelEngine engine;
    startMenu(engine, renderer);
    if (GlobalGameRenderer == nullptr || engine.startMenu() == nullptr) {
        std::fprintf(stderr, "no renderer\n");
        return 1;
    }
    std::vector<double> frame;
    for (int i = 0; i < frames; ++i) {
        SDL_PumpEvents();
        const double t0 = cpuMs();
        engine.render();
        frame.push_back(cpuMs() - t0);
    }
    std::printf("menu frame (render):   median %.3f ms, mean %.3f ms\n", median(frame),
                mean(frame));
    engine.close();
    return backToBack(frames, renderer);
}

// ---- Paced mode

// CPU time of every thread of this process so far, in ms, by thread id.
std::map<int, double> threadCpuMs() {
    std::map<int, double> times;
    const double msPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return times;
    }
    while (dirent* entry = readdir(dir)) {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0) {
            continue;
        }
        std::ifstream in("/proc/self/task/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(in, line);
        // The name in parentheses may hold blanks; the fields follow the last ')'.
        const std::string::size_type close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        double ticks = 0.0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14 || i == 15) {  // utime, stime
                ticks += std::atof(field.c_str());
            }
        }
        times[tid] = ticks * msPerTick;
    }
    closedir(dir);
    return times;
}

long peakRssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

struct Sample {
    double mainMs = 0.0;   // per frame
    double otherMs = 0.0;  // per frame, all other threads
    long peakKb = 0;
    char renderer[32] = {};
};

// Measures frames calls of frame(), which paces itself.
template <typename Frame>
Sample measure(int frames, Frame frame) {
    const int mainTid = static_cast<int>(getpid());
    const std::map<int, double> before = threadCpuMs();
    for (int i = 0; i < frames; ++i) {
        frame(i);
    }
    const std::map<int, double> after = threadCpuMs();
    Sample s;
    for (const auto& entry : after) {
        const auto old = before.find(entry.first);
        const double used = entry.second - (old != before.end() ? old->second : 0.0);
        (entry.first == mainTid ? s.mainMs : s.otherMs) += used / frames;
    }
    s.peakKb = peakRssKb();
    return s;
}

constexpr int kWarmUpFrames = 60;

// Paced frames of local play, or of the start menu on its title.
Sample runEngine(int frames, RendererChoice renderer, bool menu) {
    ZindrelEngine engine;
    if (menu) {
        startMenu(engine, renderer);
    } else {
        startLocalPlay(engine, renderer);
    }
    auto frame = [&engine, menu](int i) {
        engine.runOneFrame();
        if (!menu && engine.world().countPlaying() <= 1) {
            engine.resetGame(static_cast<std::uint32_t>(1000 + i));
        }
    };
    engine.startFrameClock();
    for (int i = 0; i < kWarmUpFrames; ++i) {
        frame(i);
    }
    Sample s = measure(frames, frame);
    std::snprintf(s.renderer, sizeof s.renderer, "%s", engine.window().rendererName().c_str());
    engine.close();
    return s;
}

Sample runGame(int frames, RendererChoice renderer) {
    return runEngine(frames, renderer, false);
}

Sample runMenu(int frames, RendererChoice renderer) {
    return runEngine(frames, renderer, true);
}

// 660 blended 32 x 32 sprites (a board's worth) through SDL's OpenGL
// renderer, paced like the game.
Sample runYardstick(int frames) {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Window* window =
        SDL_CreateWindow("yardstick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 736,
                         SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
    int opengl = -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, "opengl") == 0) {
            opengl = i;
        }
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, opengl, SDL_RENDERER_ACCELERATED);
    SDL_Surface* disc = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ABGR8888);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int d2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            const Uint8 alpha = d2 < 196 ? 255 : (d2 < 256 ? 128 : 0);
            static_cast<Uint32*>(disc->pixels)[y * 32 + x] =
                SDL_MapRGBA(disc->format, 200, 120, 40, alpha);
        }
    }
    SDL_Texture* sprite = SDL_CreateTextureFromSurface(renderer, disc);
    SDL_FreeSurface(disc);
    SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
    auto frame = [renderer, sprite](int) {
        const Uint32 start = SDL_GetTicks();
        SDL_PumpEvents();
        SDL_SetRenderDrawColor(renderer, 20, 20, 24, 255);
        SDL_RenderClear(renderer);
        for (int cy = 0; cy < 22; ++cy) {
            for (int cx = 0; cx < 30; ++cx) {
                const SDL_Rect to{cx * 32, 32 + cy * 32, 32, 32};
                SDL_RenderCopy(renderer, sprite, nullptr, &to);
            }
        }
        SDL_RenderPresent(renderer);
        const Uint32 used = SDL_GetTicks() - start;
        if (used < 16) {
            SDL_Delay(16 - used);
        }
    };
    for (int i = 0; i < kWarmUpFrames; ++i) {
        frame(i);
    }
    Sample s = measure(frames, frame);
    std::snprintf(s.renderer, sizeof s.renderer, "yardstick opengl");
    SDL_DestroyTexture(sprite);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return s;
}

// Runs one measurement in a child process and hands its sample back.
template <typename Run>
bool inChild(Run run, Sample& out) {
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const Sample s = run();
        const bool sent = write(fds[1], &s, sizeof s) == static_cast<ssize_t>(sizeof s);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    const bool ok = child > 0 && read(fds[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
    close(fds[0]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    return ok;
}

void printSample(const char* what, const Sample& s) {
    std::printf(
        "  %-22s %-18s CPU/frame %.3f ms (main %.3f, other threads %.3f), peak RSS %.1f MiB\n",
        what, s.renderer, s.mainMs + s.otherMs, s.mainMs, s.otherMs, s.peakKb / 1024.0);
}

int paced(int frames, int rounds, RendererChoice renderer) {
    std::vector<double> game, gameMain, yard, ratio, peak;
    for (int r = 0; r < rounds; ++r) {
        Sample y, g;
        if (!inChild([frames] { return runYardstick(frames); }, y) ||
            !inChild([frames, renderer] { return runGame(frames, renderer); }, g)) {
            std::fprintf(stderr, "a measuring child failed\n");
            return 1;
        }
        std::printf("round %d, %d paced frames each:\n", r + 1, frames);
        printSample("yardstick", y);
        printSample("game", g);
        const double yTotal = y.mainMs + y.otherMs;
        const double gTotal = g.mainMs + g.otherMs;
        yard.push_back(yTotal);
        game.push_back(gTotal);
        gameMain.push_back(g.mainMs);
        ratio.push_back(yTotal > 0.0 ? gTotal / yTotal : 0.0);
        peak.push_back(g.peakKb / 1024.0);
    }
    std::printf(
        "medians over %d rounds: game %.3f ms/frame (main thread %.3f), yardstick %.3f ms/frame, "
        "game/yardstick %.3f, game peak RSS %.1f MiB\n",
        rounds, median(game), median(gameMain), median(yard), median(ratio), median(peak));
    return 0;
}

// The menu's frames against the game's, paced, each run in a child.
int pacedMenu(int frames, int rounds, RendererChoice renderer) {
    std::vector<double> game, menu, ratio;
    for (int r = 0; r < rounds; ++r) {
        Sample m, g;
        if (!inChild([frames, renderer] { return runMenu(frames, renderer); }, m) ||
            !inChild([frames, renderer] { return runGame(frames, renderer); }, g)) {
            std::fprintf(stderr, "a measuring child failed\n");
            return 1;
        }
        std::printf("round %d, %d paced frames each:\n", r + 1, frames);
        printSample("menu", m);
        printSample("game", g);
        menu.push_back(m.mainMs + m.otherMs);
        game.push_back(g.mainMs + g.otherMs);
        ratio.push_back(game.back() > 0.0 ? menu.back() / game.back() : 0.0);
    }
    std::printf("medians over %d rounds: menu %.3f ms/frame, game %.3f ms/frame, menu/game %.3f\n",
                rounds, median(menu), median(game), median(ratio));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool pacedMode = false;
    bool menuMode = false;
    bool surfaceMode = false;
    int frames = 0;
    int rounds = 5;
    RendererChoice renderer = RendererChoice::kAuto;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--paced") {
            pacedMode = true;
        } else if (arg == "--menu") {
            menuMode = true;
        } else if (arg == "--surface") {
            surfaceMode = true;
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--renderer" && i + 1 < argc) {
            if (!parseRendererChoice(argv[++i], renderer)) {
                std::fprintf(stderr, "--renderer auto|software|opengl\n");
                return 2;
            }
        } else {
            frames = std::max(1, std::atoi(arg.c_str()));
        }
    }
    if (!enterBuildDir()) {
        return 1;
    }
    if (surfaceMode) {
        return onSurface(frames > 0 ? frames : 600);
    }
    if (pacedMode && menuMode) {
        return pacedMenu(frames > 0 ? frames : 600, rounds, renderer);
    }
    if (pacedMode) {
        return paced(frames > 0 ? frames : 600, rounds, renderer);
    }
    if (menuMode) {
        return menuBackToBack(frames > 0 ? frames : 600, renderer);
    }
    return backToBack(frames > 0 ? frames : 600, renderer);
}
