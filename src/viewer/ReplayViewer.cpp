/*
 * Watches a replay with a frame loop of its own. runReplayViewer opens a window of its own through
 * OwnWindow, while playReplayInWindow reuses a window and presentation that are already open. Both
 * hand them to ReplayViewer. Each frame, its run loop turns events into ReplayControl commands,
 * advances the control by the frame's time, lets the ReplayView follow the time played, and draws
 * the scene, the note and the timeline. It then sleeps out the rest of a 16 ms frame. A mismatch
 * and an unusual end of file are each logged once.
 */
#include "ReplayViewer.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Presentation.h"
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
// A long frame, say 400 ms, advances the replay by only 100 ms.
constexpr int kMaxFrameMs = 100;

class ReplayViewer {
public:
    // The window is open or holds no renderer.
    ReplayViewer(ReplayPlayer& player, GameWindow& window, Presentation& presentation,
                 Language language)
        : mPlayer(player),
          mWindow(window),
          mPresentation(presentation),
          mLanguage(language),
          mControl(player) {}
    // The pads close before SDL stops; in runReplayViewer the viewer is declared after OwnWindow,
    // so it is destroyed first.
    ~ReplayViewer() { mInput.close(); }
    ReplayViewer(const ReplayViewer&) = delete;
    ReplayViewer& operator=(const ReplayViewer&) = delete;

    // Until Escape or the window closes; true for the window closing.
    bool run();

private:
    void handle(const SDL_Event& event);
    void act(const ReplayInput::Action& action);
    // After the player moved: the view follows, warnings are logged once.
    void follow(uint64_t timeBefore);
    void draw();
    void drawTimeline();
    std::string note() const;

    ReplayPlayer& mPlayer;
    GameWindow& mWindow;
    Presentation& mPresentation;
    Language mLanguage;
    ReplayControl mControl;
    ReplayInput mInput;
    // Built in run after the first step, since before that the replay has no board.
    std::unique_ptr<ReplayView> mView;
    bool mQuit = false;
    bool mWindowClosed = false;
    bool mMismatchLogged = false;
    // Keep the mismatch and end messages to one log line each per run.
    bool mEndLogged = false;
};

// A window of the viewer's own, for --replay: SDL, the scene and the sound.
class OwnWindow {
public:
    explicit OwnWindow(const Storage& storage) : mStorage(storage) {}
    ~OwnWindow();
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    // False without a window to show the replay in.
    bool open(const GameWindow::Options& options);

    GameWindow window;
    std::unique_ptr<Presentation> presentation = screenPresentation();

private:
    const Storage& mStorage;
};

OwnWindow::~OwnWindow() {
    // The presentation, attached to the window's renderer, is released first, then the window
    // closes, and SDL stops last.
    presentation.reset();
    window.close();
    stopSdl();
}

bool OwnWindow::open(const GameWindow::Options& options) {
    window.configure(options);
    window.chooseRenderer();
    // Pads are extra: without them the keys and the mouse steer alone.
    startSdl(SDL_INIT_VIDEO | SDL_INIT_AUDIO, kSdlPads | kSdlImagesAndFonts);
    presentation->openAudio();
    window.open("zindrel", Scene::kWidth, Scene::kHeight);
    Text::useFontFile(mStorage.dataFile("zindrel.ttf"));
    presentation->attach(window.renderer());
    presentation->loadAssets(mStorage, kPlayerSlots);
    // Only a missing renderer refuses; the earlier steps are not checked here.
    return window.renderer() != nullptr;
}

bool ReplayViewer::run() {
    // Before its first step a replay has no board yet; the viewer starts on it.
    mPlayer.step();
    // The view is built after that step, so its constructor's round reset sees a board.
    mView = std::make_unique<ReplayView>(mPlayer, mPresentation, mLanguage);
    Uint32 last = SDL_GetTicks();
    while (!mQuit) {
        const Uint32 now = SDL_GetTicks();
        // Unsigned subtraction stays right when the tick counter wraps.
        const int frameMs = std::min(static_cast<int>(now - last), kMaxFrameMs);
        last = now;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            handle(event);
        }
        // Taken before advancing, so follow learns how much replay time the frame played.
        const uint64_t before = mPlayer.timeMs();
        mControl.advance(frameMs);
        follow(before);
        draw();
        const Uint32 used = SDL_GetTicks() - now;
        // E.g. 5 ms used sleeps 11; a frame of 16 ms or more goes on at once.
        if (used < kFrameBudgetMs) {
            SDL_Delay(kFrameBudgetMs - used);
        }
    }
    return mWindowClosed;
}

void ReplayViewer::handle(const SDL_Event& event) {
    // Closing the window sets both flags; Escape arrives as kQuit and sets only mQuit, so run
    // returns false.
    if (event.type == SDL_QUIT) {
        mQuit = true;
        mWindowClosed = true;
    } else if (event.type == SDL_RENDER_TARGETS_RESET) {
        mPresentation.forgetBoardLayer();
    } else if (event.type == SDL_WINDOWEVENT) {
        // Any window event may change the output size, so the presentation drops what it knows of
        // it.
        mPresentation.forgetOutput();
    } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11) {
        mWindow.toggleFullscreen();
        mPresentation.forgetOutput();
    } else {
        act(mInput.handle(event));
    }
}

void ReplayViewer::act(const ReplayInput::Action& action) {
    const uint64_t before = mPlayer.timeMs();
    // A timeline click wins over any command; it uses Scene::kWidth as the timeline's width, as
    // drawTimeline does.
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
    mPresentation.setPaused(mControl.paused());
    // Following at once shows a step or seek in this frame rather than the next.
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
        // A seek backwards makes playedMs negative, which is why a jump passes 0 instead.
        mView->follow(jumped ? 0 : playedMs, jumped);
    }
    if (mPlayer.mismatched() && !mMismatchLogged) {
        mMismatchLogged = true;
        SDL_Log("Replay weicht ab: Schritt %llu (zuletzt gleich nach Schritt %llu)",
                static_cast<unsigned long long>(mPlayer.mismatchStep()),
                static_cast<unsigned long long>(mPlayer.lastMatchedStep()));
    }
    // Any ending other than kEnd gets its message logged once.
    if (mPlayer.finished() && mPlayer.ending() != ReplayReader::Status::kEnd && !mEndLogged) {
        mEndLogged = true;
        SDL_Log("%s", mPlayer.endMessage().c_str());
    }
}

std::string ReplayViewer::note() const {
    std::string words;
    if (mControl.speed() != 1.0) {
        char speed[16];
        // %g keeps the speed short, e.g. "2x " or "0.5x ".
        SDL_snprintf(speed, sizeof speed, "%gx ", mControl.speed());
        words += speed;
    }
    if (mPlayer.mismatched()) {
        words += screenText(ScreenText::kDiffersFrom, mLanguage,
                            std::to_string(mPlayer.mismatchStep())) +
                 " ";
    }
    if (mPlayer.finished()) {
        words +=
            screenText(mPlayer.ending() == ReplayReader::Status::kEnd ? ScreenText::kEnd
                                                                      : ScreenText::kFileEndsHere,
                       mLanguage);
    }
    // Each part ends in a space, so the last one is trimmed, e.g. "2x " alone becomes "2x".
    while (!words.empty() && words.back() == ' ') {
        words.pop_back();
    }
    return words;
}

void ReplayViewer::draw() {
    SDL_Renderer* renderer = mWindow.renderer();
    // Without a renderer the loop still runs and takes input; it only skips drawing.
    if (renderer == nullptr) {
        return;
    }
    mView->draw(note(), mControl.paused());
    // The timeline goes over the drawn view, before the frame is presented.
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
        // Keyframe marks are 1 px wide and rise 2 px above the track. With y 29 and height 3 the
        // track covers rows 29..31 and a mark covers 27..31.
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
    // -1 goes on to play; any other value is already the exit code.
    if (refused >= 0) {
        return refused;
    }
    SDL_Log("Replay %s: %s, %llu Schritte", path.c_str(), replayClock(player.totalMs()).c_str(),
            static_cast<unsigned long long>(player.totalSteps()));
    OwnWindow own(storage);
    if (!own.open(options)) {
        SDL_Log("Kein Fenster fuer das Replay: %s", SDL_GetError());
        return 1;
    }
    ReplayViewer viewer(player, own.window, *own.presentation, Language::kGerman);
    // Escape and closing the window both end with 0.
    viewer.run();
    return 0;
}

ReplayInWindow playReplayInWindow(const std::string& path, GameWindow& window,
                                  Presentation& presentation, Language language) {
    ReplayPlayer player;
    // Every refusal is kRefused here; the exit code is not passed on.
    if (openReplayFile(path, player) >= 0) {
        return ReplayInWindow::kRefused;
    }
    SDL_Log("Replay %s: %s, %llu Schritte", path.c_str(), replayClock(player.totalMs()).c_str(),
            static_cast<unsigned long long>(player.totalSteps()));
    ReplayViewer viewer(player, window, presentation, language);
    const bool closed = viewer.run();
    // The menu's presentation is used again after this, so it is left unpaused.
    presentation.setPaused(false);
    return closed ? ReplayInWindow::kWindowClosed : ReplayInWindow::kWatched;
}
