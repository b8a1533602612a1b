#pragma once
// The game's window and renderer: a resizable window that shows the fixed
// scene scaled to fit with bars at the sides (SDL's logical size), desktop
// full screen on request, the icon, and the choice of renderer.

#include <string>

struct SDL_Renderer;
struct SDL_Window;

enum class RendererChoice { kAuto, kSoftware, kOpenGl };

// "auto", "software" or "opengl"; false for anything else.
bool parseRendererChoice(const std::string& text, RendererChoice& choice);

// Whether an OpenGL renderer string names a software rasteriser.
bool isSoftwareRasteriser(const std::string& glRenderer);

class GameWindow {
public:
    struct Options {
        bool fullscreen = false;
        RendererChoice renderer = RendererChoice::kAuto;
        std::string iconFile = "data/icon.png";
        // What the log names as the reason for a renderer other than auto.
        std::string chosenBy = "--renderer";
    };

    GameWindow() = default;
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Set before the engine starts; the defaults are a window and auto.
    void configure(const Options& options);
    const Options& options() const { return mOptions; }
    // Settles the renderer and logs the choice. Runs before SDL starts,
    // since telling a software rasteriser may need a child process.
    void chooseRenderer();
    RendererChoice choice() const { return mChoice; }
    // Creates the window (title, scene size) and its renderer; either may be
    // missing afterwards, as before. Needs SDL's video part started.
    void open(const char* title, int width, int height);
    void close();

    SDL_Window* window() const { return mWindow; }
    SDL_Renderer* renderer() const { return mRenderer; }
    // Name of the renderer in use ("software", "opengl", ...), empty without one.
    std::string rendererName() const;

    // Between desktop full screen and the window it came from.
    void toggleFullscreen();
    bool isFullscreen() const;

    // The OpenGL renderer string of this machine, read in a child process so
    // that the driver never loads into the game; empty when there is no OpenGL.
    static std::string probeOpenGlRenderer();

private:
    RendererChoice resolve(RendererChoice requested, std::string& why) const;
    void createRenderer(RendererChoice choice);
    void setIcon();

    Options mOptions;
    RendererChoice mChoice = RendererChoice::kOpenGl;
    SDL_Window* mWindow = nullptr;
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } mWindowedSize;  // where the window was before going full screen
    SDL_Renderer* mRenderer = nullptr;
};
