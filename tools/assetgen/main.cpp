// Writes the game's data files (sprite sheets, sounds, music) into the
// directory given as the first argument, or with --icons the desktop icons
// icon_<size>.png. Everything is drawn and synthesised here from fixed seeds,
// so every build produces the same files.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Audio.h"
#include "Sheets.h"

namespace {

using assetgen::Image;
using assetgen::Sound;

// Holds a file name relative to the output directory and the function that builds the asset and
// writes it to a full path.
struct Output {
    std::string name;
    std::function<bool(const std::string&)> write;
};

std::function<bool(const std::string&)> png(Image (*make)()) {
    // Capturing the maker function means each asset is built only when its writer is called, right
    // before it is saved.
    return [make](const std::string& path) { return make().savePng(path); };
}

std::function<bool(const std::string&)> wav(Sound (*make)()) {
    return [make](const std::string& path) { return assetgen::writeWav(path, make()); };
}

std::function<bool(const std::string&)> ogg(Sound (*make)()) {
    return [make](const std::string& path) { return assetgen::writeOgg(path, make(), 0.35f); };
}

std::function<bool(const std::string&)> icon(int size) {
    return [size](const std::string& path) { return assetgen::makeIcon(size).savePng(path); };
}

// Files are written in this order, and one failure does not stop the others.
std::vector<Output> dataFiles() {
    return {
        {"tiles.png", png(assetgen::makeTilesSheet)},
        {"explosion_32x32_tiled.png", png(assetgen::makeFlameSheet)},
        {"acid_32x32_tiles.png", png(assetgen::makeBombSheet)},
        {"ant_32x32_tiled.png", png(assetgen::makeAntSheet)},
        {"icon.png", icon(assetgen::kFrame)},
        {"explosion.wav", wav(assetgen::makeExplosionSound)},
        {"powerup.wav", wav(assetgen::makePowerupSound)},
        {"bomb_tick.wav", wav(assetgen::makeTickSound)},
        {"ant_main.ogg", ogg(assetgen::makeMainTheme)},
        {"ant_loop.ogg", ogg(assetgen::makeLoopTheme)},
    };
}

// The sizes of the desktop's hicolor icon theme that the package fills.
std::vector<Output> iconFiles() {
    std::vector<Output> outputs;
    // Produces names such as icon_48.png, one file per size.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        outputs.push_back({"icon_" + std::to_string(size) + ".png", icon(size)});
    }
    return outputs;
}

// Returns how many outputs failed; it keeps going after a failure so that every problem is
// reported.
int writeAll(const std::vector<Output>& outputs, const std::string& dir) {
    int failures = 0;
    for (const Output& out : outputs) {
        if (!out.write(dir + "/" + out.name)) {
            std::fprintf(stderr, "assetgen: failed to write %s\n", out.name.c_str());
            ++failures;
        }
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    // "--icons" counts only when it comes with exactly one directory; with a single argument, that
    // argument is taken as the data directory.
    const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: %s <data directory> | --icons <icon directory>\n", argv[0]);
        return 2;
    }
    // Passing 0 initialises no SDL subsystems.
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "assetgen: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    const int failures = icons ? writeAll(iconFiles(), argv[2]) : writeAll(dataFiles(), argv[1]);
    IMG_Quit();
    SDL_Quit();
    // The exit code is 2 for a usage error, 1 when SDL fails to start or any file fails, and 0
    // when everything is written.
    return failures == 0 ? 0 : 1;
}
