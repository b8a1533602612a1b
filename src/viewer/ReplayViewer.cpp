#include "ReplayViewer.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Audio.h"
#include "ReplayControl.h"
#include "ReplayInput.h"
#include "ReplayPlayer.h"
#include "ReplayView.h"
#include "Scene.h"
#include "SdlLibraries.h"
#include "Storage.h"
#include "Text.h"

namespace {

constexpr Uint32 kFrameBudgetMs = 16;
constexpr int kMaxFrameMs = 100;

class ReplayViewer {
public:
    ReplayViewer(ReplayPlayer& player, const Storage& storage)
        : mPlayer(player), mStorage(storage), mControl(player) {}
    ~ReplayViewer();
    ReplayViewer(const ReplayViewer&) = delete;
    ReplayViewer& operator=(const ReplayViewer&) = delete;

    // False without a window to show the replay in.
    bool open(const GameWindow::Options& options);
    void run();

private:
    void handle(const SDL_Event& event);
    void act(const ReplayInput::Action& action);
    // After the player moved: the view follows, warnings are logged once.
    void follow(uint64_t timeBefore);
    void draw();
    void drawTimeline();
    std::string note() const;

    ReplayPlayer& mPlayer;
    const Storage& mStorage;
    ReplayControl mControl;
    ReplayInput mInput;
    GameWindow mWindow;
    std::unique_ptr<Audio> mAudio;
    std::unique_ptr<Scene> mScene;
    std::unique_ptr<ReplayView> mView;
    bool mQuit = false;
    bool mMismatchLogged = false;
    bool mEndLogged = false;
};

ReplayViewer::~ReplayViewer() {
    mView.reset();
    mScene.reset();
    mAudio.reset();
    mInput.close();
    mWindow.close();
    stopSdl();
}

bool ReplayViewer::open(const GameWindow::Options& options) {
    mWindow.configure(options);
    mWindow.chooseRenderer();
    // Pads are extra: without them the keys and the mouse steer alone.
    startSdl(SDL_INIT_VIDEO | SDL_INIT_AUDIO, kSdlPads | kSdlImagesAndFonts);
    mAudio = Audio::open();
    mWindow.open("zindrel", Scene::kWidth, Scene::kHeight);
    Text::useFontFile(mStorage.dataFile("zindrel.ttf"));
    mScene = std::make_unique<Scene>(mWindow.renderer());
    if (mWindow.renderer() != nullptr && mScene->load(mStorage) && mAudio) {
        mAudio->loadAll(mStorage, [this](const char* path, const char* error) {
            mScene->assetError(path, error);
        });
    }
    // Before its first step a replay has no board yet; the viewer starts on it.
    mPlayer.step();
    mView = std::make_unique<ReplayView>(mPlayer, mScene.get(), mAudio ? &mAudio->cues() : nullptr);
    return mWindow.renderer() != nullptr;
}

void ReplayViewer::run() {
    Uint32 last = SDL_GetTicks();
    while (!mQuit) {
        const Uint32 now = SDL_GetTicks();
        const int frameMs = std::min(static_cast<int>(now - last), kMaxFrameMs);
        last = now;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            handle(event);
        }
        const uint64_t before = mPlayer.timeMs();
        mControl.advance(frameMs);
        follow(before);
        draw();
        const Uint32 used = SDL_GetTicks() - now;
        if (used < kFrameBudgetMs) {
            SDL_Delay(kFrameBudgetMs - used);
        }
    }
}

void ReplayViewer::handle(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        mQuit = true;
    } else if (event.type == SDL_RENDER_TARGETS_RESET) {
        mScene->forgetBoardLayer();
    } else if (event.type == SDL_WINDOWEVENT) {
        mScene->forgetOutput();
    } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11) {
        mWindow.toggleFullscreen();
        mScene->forgetOutput();
    } else {
        act(mInput.handle(event));
    }
}

void ReplayViewer::act(const ReplayInput::Action& action) {
    const uint64_t before = mPlayer.timeMs();
    if (action.timelineX >= 0) {
        mControl.seekToTimeline(action.timelineX, Scene::kWidth);
    } else if (action.command == ReplayCommand::kQuit) {
        mQuit = true;
        return;
    } else if (action.command == ReplayCommand::kNone) {
        return;
    } else {
        mControl.apply(action.command);
    }
    if (mAudio) {
        mAudio->setPaused(mControl.paused());
    }
    follow(before);
}

void ReplayViewer::follow(uint64_t timeBefore) {
    const bool jumped = mControl.jumped();
    if (jumped && mPlayer.steps() == 0) {
        mPlayer.step();  // back at the start: show the first board, not none
    }
    const int playedMs = static_cast<int>(mPlayer.timeMs() - timeBefore);
    // Paused frames leave the flames' ages and the animation as they are.
    if (jumped || playedMs > 0) {
        mView->follow(jumped ? 0 : playedMs, jumped);
    }
    if (mPlayer.mismatched() && !mMismatchLogged) {
        mMismatchLogged = true;
        SDL_Log("Replay weicht ab: Schritt %llu (zuletzt gleich nach Schritt %llu)",
                static_cast<unsigned long long>(mPlayer.mismatchStep()),
                static_cast<unsigned long long>(mPlayer.lastMatchedStep()));
    }
    if (mPlayer.finished() && mPlayer.ending() != ReplayReader::Status::kEnd && !mEndLogged) {
        mEndLogged = true;
        SDL_Log("%s", mPlayer.endMessage().c_str());
    }
}

std::string ReplayViewer::note() const {
    std::string words;
    if (mControl.speed() != 1.0) {
        char speed[16];
        SDL_snprintf(speed, sizeof speed, "%gx ", mControl.speed());
        words += speed;
    }
    if (mPlayer.mismatched()) {
        words += "WEICHT AB ab Schritt " + std::to_string(mPlayer.mismatchStep()) + " ";
    }
    if (mPlayer.finished()) {
        words += mPlayer.ending() == ReplayReader::Status::kEnd ? "ENDE" : "DATEI ENDET HIER";
    }
    while (!words.empty() && words.back() == ' ') {
        words.pop_back();
    }
    return words;
}

void ReplayViewer::draw() {
    SDL_Renderer* renderer = mWindow.renderer();
    if (renderer == nullptr) {
        return;
    }
    mView->draw(note(), mControl.paused());
    drawTimeline();
    SDL_RenderPresent(renderer);
}

void ReplayViewer::drawTimeline() {
    SDL_Renderer* renderer = mWindow.renderer();
    const int y = ReplayInput::kTimelineY;
    const int height = ReplayInput::kTimelineHeight;
    const SDL_Rect track{0, y, Scene::kWidth, height};
    SDL_SetRenderDrawColor(renderer, 70, 70, 80, 255);
    SDL_RenderFillRect(renderer, &track);
    const SDL_Rect played{0, y, mControl.timelineX(mPlayer.steps(), Scene::kWidth), height};
    SDL_SetRenderDrawColor(renderer, 230, 200, 60, 255);
    SDL_RenderFillRect(renderer, &played);
    SDL_SetRenderDrawColor(renderer, 240, 240, 240, 255);
    for (size_t i = 0; i < mPlayer.keyframeCount(); ++i) {
        const SDL_Rect mark{mControl.timelineX(mPlayer.keyframeStep(i), Scene::kWidth), y - 2, 1,
                            height + 2};
        SDL_RenderFillRect(renderer, &mark);
    }
}

}  // namespace

int runReplayViewer(const std::string& path, const GameWindow::Options& options,
                    const Storage& storage) {
    ReplayPlayer player;
    const int refused = openReplayFile(path, player);
    if (refused >= 0) {
        return refused;
    }
    SDL_Log("Replay %s: %s, %llu Schritte", path.c_str(), replayClock(player.totalMs()).c_str(),
            static_cast<unsigned long long>(player.totalSteps()));
    ReplayViewer viewer(player, storage);
    if (!viewer.open(options)) {
        SDL_Log("Kein Fenster fuer das Replay: %s", SDL_GetError());
        return 1;
    }
    viewer.run();
    return 0;
}
