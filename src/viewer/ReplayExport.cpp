#include "ReplayExport.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "ReplayPlayer.h"
#include "ReplayView.h"
#include "Scene.h"
#include "Storage.h"
#include "Text.h"

namespace {

// SDL's parts for drawing without a display, and the surface drawn on.
class Canvas {
public:
    Canvas() {
        SDL_Init(0);
        IMG_Init(IMG_INIT_PNG);
        TTF_Init();
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, Scene::kWidth, Scene::kHeight, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        mRenderer = mSurface != nullptr ? SDL_CreateSoftwareRenderer(mSurface) : nullptr;
    }
    ~Canvas() {
        if (mRenderer != nullptr) {
            SDL_DestroyRenderer(mRenderer);
        }
        SDL_FreeSurface(mSurface);
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SDL_Renderer* renderer() const { return mRenderer; }
    bool save(const std::string& path) {
        SDL_RenderFlush(mRenderer);
        return IMG_SavePNG(mSurface, path.c_str()) == 0;
    }

private:
    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
};

std::string framePath(const std::string& dir, unsigned long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "%06lu.png", frame);
    return (std::filesystem::path(dir) / name).string();
}

// Opens the replay; the exit code when it cannot be played, else -1.
// Plays on to the frame's time; false when nothing was left to play.
bool playTo(uint64_t timeMs, ReplayPlayer& player, ReplayView& view) {
    bool moved = false;
    while (player.timeMs() < timeMs) {
        const uint64_t before = player.timeMs();
        if (player.step() != ReplayPlayer::Step::kStepped) {
            break;
        }
        view.follow(static_cast<int>(player.timeMs() - before), false);
        moved = true;
    }
    return moved;
}

void reportMismatch(const ReplayPlayer& player, bool& reported) {
    if (player.mismatched() && !reported) {
        reported = true;
        SDL_Log("Replay weicht ab: Schritt %llu (zuletzt gleich nach Schritt %llu)",
                static_cast<unsigned long long>(player.mismatchStep()),
                static_cast<unsigned long long>(player.lastMatchedStep()));
    }
}

// One picture per frame until the replay is played out; the exit code.
int writeFrames(const ReplayExportJob& job, ReplayPlayer& player, Scene& scene, Canvas& canvas) {
    ReplayView view(player, &scene);
    bool mismatchReported = false;
    unsigned long frame = 0;
    while (playTo((frame + 1) * 1000ull / static_cast<unsigned>(job.fps), player, view)) {
        ++frame;
        reportMismatch(player, mismatchReported);
        view.draw();
        const std::string path = framePath(job.dir, frame);
        if (!canvas.save(path)) {
            SDL_Log("Bild %s nicht geschrieben: %s", path.c_str(), SDL_GetError());
            return 1;
        }
    }
    SDL_Log("Replay: %lu Bilder (%d je s) in %s", frame, job.fps, job.dir.c_str());
    if (player.ending() != ReplayReader::Status::kEnd) {
        SDL_Log("Replay %s: %s", job.replayPath.c_str(), player.endMessage().c_str());
    }
    return 0;
}

}  // namespace

int exportReplayFrames(const ReplayExportJob& job, const Storage& storage) {
    ReplayPlayer player;
    const int refused = openReplayFile(job.replayPath, player);
    if (refused >= 0) {
        return refused;
    }
    std::error_code error;
    std::filesystem::create_directories(job.dir, error);
    if (error) {
        SDL_Log("Verzeichnis %s: %s", job.dir.c_str(), error.message().c_str());
        return 1;
    }
    Canvas canvas;
    if (canvas.renderer() == nullptr) {
        SDL_Log("Kein Software-Renderer: %s", SDL_GetError());
        return 1;
    }
    Text::useFontFile(storage.dataFile("zindrel.ttf"));
    Scene scene(canvas.renderer());
    if (!scene.load(storage)) {
        SDL_Log("Grafiken fehlen; keine Bilder geschrieben");
        return 1;
    }
    return writeFrames(job, player, scene, canvas);
}
