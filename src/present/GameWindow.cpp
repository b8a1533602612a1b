// The window, its renderer and how the scene is fitted into it.

#include "GameWindow.h"

#include <SDL.h>
#include <SDL_image.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "SdlLibraries.h"
#include "morvax/mxDebug.h"

namespace {

constexpr int kGlRendererEnum = 0x1F01;  // GL_RENDERER
constexpr int kProbeTimeoutMs = 5000;

// Runs in the probe's child process: a hidden OpenGL window just long enough
// to ask the driver for its name.
std::string readGlRendererHere() {
    if (!startSdl(SDL_INIT_VIDEO, kSdlNoExtras)) {
        return {};
    }
    std::string name;
    SDL_Window* window =
        SDL_CreateWindow("probe", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context != nullptr) {
        using GetString = const unsigned char* (*)(unsigned int);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* text = getString != nullptr ? getString(kGlRendererEnum) : nullptr;
        if (text != nullptr) {
            name = reinterpret_cast<const char*>(text);
        }
    }
    return name;
}

std::string readFromChild(int fd, pid_t child) {
    std::string text;
    char buffer[256];
    pollfd pfd{fd, POLLIN, 0};
    while (poll(&pfd, 1, kProbeTimeoutMs) > 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    kill(child, SIGKILL);  // a probe stuck in the driver must not outlive the answer
    waitpid(child, nullptr, 0);
    return text;
}

int renderDriverIndex(const char* name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, name) == 0) {
            return i;
        }
    }
    return -1;
}

const char* choiceName(RendererChoice choice) {
    return choice == RendererChoice::kSoftware ? "software" : "opengl";
}

}  // namespace

bool parseRendererChoice(const std::string& text, RendererChoice& choice) {
    if (text == "auto") {
        choice = RendererChoice::kAuto;
    } else if (text == "software") {
        choice = RendererChoice::kSoftware;
    } else if (text == "opengl") {
        choice = RendererChoice::kOpenGl;
    } else {
        return false;
    }
    return true;
}

bool isSoftwareRasteriser(const std::string& glRenderer) {
    std::string lower = glRenderer;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (lower.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Loading an OpenGL driver costs tens of MiB that stay mapped after its last
// context is gone, so the question is asked in a short-lived child process.
// It must run before SDL starts in this process: the child may not share
// SDL's display connection or threads.
std::string GameWindow::probeOpenGlRenderer() {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        const std::string name = readGlRendererHere();
        if (!name.empty() && write(fds[1], name.data(), name.size()) < 0) {
            _exit(1);
        }
        _exit(0);  // no exit handlers: they belong to the parent
    }
    ::close(fds[1]);
    std::string name = child > 0 ? readFromChild(fds[0], child) : std::string();
    ::close(fds[0]);
    return name;
}

GameWindow::~GameWindow() {
    close();
}

void GameWindow::configure(const Options& options) {
    mOptions = options;
}

void GameWindow::chooseRenderer() {
    std::string why;
    mChoice = resolve(mOptions.renderer, why);
    mxLog(MX_LOG_INFO, "Renderer: %s (%s)", choiceName(mChoice), why.c_str());
}

RendererChoice GameWindow::resolve(RendererChoice requested, std::string& why) const {
    if (requested != RendererChoice::kAuto) {
        why = mOptions.chosenBy;
        return requested;
    }
    // The machine does not change while the game runs: probe once.
    static const std::string sGlRenderer = probeOpenGlRenderer();
    if (sGlRenderer.empty()) {
        why = "kein OpenGL";
        return RendererChoice::kSoftware;
    }
    why = "OpenGL: " + sGlRenderer;
    return isSoftwareRasteriser(sGlRenderer) ? RendererChoice::kSoftware : RendererChoice::kOpenGl;
}

void GameWindow::open(const char* title, int width, int height) {
    const bool software = mChoice == RendererChoice::kSoftware;
    // Without this, SDL presents a software-drawn window through OpenGL,
    // which on a software rasteriser costs more than the drawing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, software ? "0" : "1");
    // Whole-number scales stay crisp: every scene pixel becomes a block.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!software) {
        flags |= SDL_WINDOW_OPENGL;  // else SDL makes the window anew for the renderer
    }
    if (mOptions.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    mWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               flags);
    if (mWindow == nullptr) {
        return;
    }
    setIcon();
    createRenderer(mChoice);
    if (mRenderer != nullptr) {
        SDL_RenderSetLogicalSize(mRenderer, width, height);
    }
}

void GameWindow::createRenderer(RendererChoice choice) {
    if (choice == RendererChoice::kSoftware) {
        mRenderer =
            SDL_CreateRenderer(mWindow, renderDriverIndex("software"), SDL_RENDERER_SOFTWARE);
        return;
    }
    mRenderer = SDL_CreateRenderer(mWindow, renderDriverIndex("opengl"), SDL_RENDERER_ACCELERATED);
    if (mRenderer == nullptr) {
        // No desktop OpenGL: whatever SDL has.
        mRenderer = SDL_CreateRenderer(mWindow, -1, 0);
    }
}

void GameWindow::setIcon() {
    // Only a nicety: without the file the window has the system's icon.
    const char* const path = mOptions.iconFile.c_str();
    SDL_Surface* icon = IMG_Load(path);
    if (icon == nullptr) {
        SDL_Log("Kann %s nicht laden: %s", path, IMG_GetError());
        return;
    }
    SDL_SetWindowIcon(mWindow, icon);
    SDL_FreeSurface(icon);
}

void GameWindow::close() {
    if (mRenderer != nullptr) {
        SDL_DestroyRenderer(mRenderer);
        mRenderer = nullptr;
    }
    if (mWindow != nullptr) {
        SDL_DestroyWindow(mWindow);
        mWindow = nullptr;
    }
}

std::string GameWindow::rendererName() const {
    SDL_RendererInfo info{};
    if (mRenderer == nullptr || SDL_GetRendererInfo(mRenderer, &info) != 0) {
        return {};
    }
    return info.name;
}

bool GameWindow::isFullscreen() const {
    return mWindow != nullptr && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void GameWindow::toggleFullscreen() {
    if (mWindow == nullptr) {
        return;
    }
    if (!isFullscreen()) {
        SDL_GetWindowSize(mWindow, &mWindowedSize.w, &mWindowedSize.h);
        SDL_GetWindowPosition(mWindow, &mWindowedSize.x, &mWindowedSize.y);
        SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(mWindow, 0);
    // Without a window manager nobody gives the window its old size back.
    if (mWindowedSize.w > 0) {
        SDL_SetWindowSize(mWindow, mWindowedSize.w, mWindowedSize.h);
        SDL_SetWindowPosition(mWindow, mWindowedSize.x, mWindowedSize.y);
    }
}
