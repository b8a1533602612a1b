#include "ReplayExport.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "OfflineSound.h"
#include "PngPictures.h"
#include "ReplayPictures.h"
#include "ReplayPlayer.h"
#include "ReplayView.h"
#include "Scene.h"
#include "SdlLibraries.h"
#include "Storage.h"
#include "Text.h"

namespace {

// SDL's parts for drawing without a display, and the surface drawn on.
class Canvas {
public:
    Canvas() {
        startSdl(0, kSdlImagesAndFonts);
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, Scene::kWidth, Scene::kHeight, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        mRenderer = mSurface != nullptr ? SDL_CreateSoftwareRenderer(mSurface) : nullptr;
    }
    ~Canvas() {
        if (mRenderer != nullptr) {
            SDL_DestroyRenderer(mRenderer);
        }
        SDL_FreeSurface(mSurface);
        stopSdl();
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SDL_Renderer* renderer() const { return mRenderer; }
    // Hands the picture drawn to the threads that write it.
    void save(const std::string& path) {
        SDL_RenderFlush(mRenderer);
        mFiles.write(path, static_cast<const uint32_t*>(mSurface->pixels), mSurface->w, mSurface->h,
                     mSurface->pitch / 4);
    }
    // Waits for every file; false when one could not be written.
    bool finish() {
        if (!mFiles.finish()) {
            SDL_Log("Bild %s nicht geschrieben", mFiles.failure().c_str());
            return false;
        }
        return true;
    }

private:
    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    // Drawing and compressing share the cores.
    PngPictures mFiles{2};
};

std::string framePath(const std::string& dir, uint64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(frame));
    return (std::filesystem::path(dir) / name).string();
}

void reportMismatch(const ReplayPlayer& player, bool& reported) {
    if (player.mismatched() && !reported) {
        reported = true;
        SDL_Log("Replay weicht ab: Schritt %llu (zuletzt gleich nach Schritt %llu)",
                static_cast<unsigned long long>(player.mismatchStep()),
                static_cast<unsigned long long>(player.lastMatchedStep()));
    }
}

// One picture per 1/fps s until the replay is played out, and the sound of
// the same span; the exit code.
int writeFrames(const ReplayExportJob& job, ReplayPlayer& player, Presentation& presentation,
                Canvas& canvas, OfflineSound& sound) {
    ReplayView view(player, presentation);
    ReplayPictures pictures(player, job.fps);
    bool mismatchReported = false;
    const auto onStep = [&](int dtMs, bool jumped) {
        // Sounds of the step start where it ends.
        sound.renderTo(player.timeMs() - pictures.startMs());
        view.follow(dtMs, jumped);
    };
    while (pictures.next(onStep)) {
        reportMismatch(player, mismatchReported);
        view.draw();
        canvas.save(framePath(job.dir, pictures.count()));
    }
    if (!canvas.finish()) {
        return 1;
    }
    sound.renderTo(pictures.count() * 1000u / static_cast<unsigned>(job.fps));
    const std::string wav = (std::filesystem::path(job.dir) / "audio.wav").string();
    if (!sound.writeWav(wav)) {
        SDL_Log("Ton %s nicht geschrieben", wav.c_str());
        return 1;
    }
    SDL_Log("Replay: %llu Bilder (%d je s) und audio.wav in %s",
            static_cast<unsigned long long>(pictures.count()), job.fps, job.dir.c_str());
    if (player.ending() != ReplayReader::Status::kEnd) {
        // The pictures stop where the file does: not the whole game.
        SDL_Log("Replay %s: %s", job.replayPath.c_str(), player.endMessage().c_str());
        return 1;
    }
    // Damaged stretches (logged on opening) show the world from the keyframe after them.
    return player.gapCount() > 0 ? 1 : 0;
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
    // Without an audio device: the sound goes to the offline mix.
    std::unique_ptr<Presentation> presentation = screenPresentation();
    presentation->attach(canvas.renderer());
    if (!presentation->loadAssets(storage, kPlayerSlots)) {
        SDL_Log("Grafiken fehlen; keine Bilder geschrieben");
        return 1;
    }
    OfflineSound sound;
    if (!sound.load(storage)) {
        SDL_Log("Toene fehlen; audio.wav bleibt dort still: %s", SDL_GetError());
    }
    presentation->soundInto(&sound.cues());
    const int code = writeFrames(job, player, *presentation, canvas, sound);
    presentation->attach(nullptr);  // before the canvas's renderer goes
    return code;
}
