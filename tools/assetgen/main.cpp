// Writes the game's data files (sprite sheets, sounds, music) into the
// directory given as the first argument. Everything is drawn and synthesised
// here from fixed seeds, so every build produces the same files.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Audio.h"
#include "Sheets.h"

namespace {

using assetgen::Image;
using assetgen::Sound;

struct Output {
    const char* name;
    std::function<bool(const std::string&)> write;
};

std::function<bool(const std::string&)> png(Image (*make)()) {
    return [make](const std::string& path) { return make().savePng(path); };
}

std::function<bool(const std::string&)> wav(Sound (*make)()) {
    return [make](const std::string& path) { return assetgen::writeWav(path, make()); };
}

std::function<bool(const std::string&)> ogg(Sound (*make)()) {
    return [make](const std::string& path) { return assetgen::writeOgg(path, make(), 0.35f); };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "assetgen: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);

    const Output outputs[] = {
        {"tiles.png", png(assetgen::makeTilesSheet)},
        {"explosion_32x32_tiled.png", png(assetgen::makeFlameSheet)},
        {"acid_32x32_tiles.png", png(assetgen::makeBombSheet)},
        {"ant_32x32_tiled.png", png(assetgen::makeAntSheet)},
        {"icon.png", png(assetgen::makeIcon)},
        {"explosion.wav", wav(assetgen::makeExplosionSound)},
        {"powerup.wav", wav(assetgen::makePowerupSound)},
        {"bomb_tick.wav", wav(assetgen::makeTickSound)},
        {"ant_main.ogg", ogg(assetgen::makeMainTheme)},
        {"ant_loop.ogg", ogg(assetgen::makeLoopTheme)},
    };
    int failures = 0;
    for (const Output& out : outputs) {
        if (!out.write(dir + "/" + out.name)) {
            std::fprintf(stderr, "assetgen: failed to write %s\n", out.name);
            ++failures;
        }
    }
    IMG_Quit();
    SDL_Quit();
    return failures == 0 ? 0 : 1;
}
