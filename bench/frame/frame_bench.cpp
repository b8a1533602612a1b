// CPU cost of one frame of local play with three computer players: one 16 ms
// simulation step plus drawing and presenting the scene, head-up line
// included. Process CPU time, so the renderer's own threads count too.
// Prints the median and mean per frame and the head-up line's share.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <SDL.h>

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

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    if (chdir(ZINDREL_BUILD_DIR) != 0) {
        std::perror(ZINDREL_BUILD_DIR);
        return 1;
    }
    ZindrelEngine engine;
    engine.mAiFillEmptySlots = true;
    engine.init(960, 736, nullptr);
    if (GlobalGameRenderer == nullptr || engine.mAssetErrors != 0) {
        std::fprintf(stderr, "no renderer or missing assets\n");
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(GlobalGameRenderer, &info);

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
        engine.drawHud();
        hud.push_back(cpuMs() - h0);
        if (engine.countAlive() <= 1) {
            engine.resetGame(static_cast<std::uint32_t>(1000 + i));
        }
    }
    std::printf("renderer %s, %d frames\n", info.name, frames);
    std::printf("frame (step + render): median %.3f ms, mean %.3f ms\n", median(frame),
                mean(frame));
    std::printf("simulation step:       median %.3f ms\n", median(step));
    std::printf("head-up line:          median %.3f ms (%.0f%% of the frame median)\n", median(hud),
                100.0 * median(hud) / median(frame));
    engine.close();
    return 0;
}
