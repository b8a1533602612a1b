/*
 * Starts SDL with the given subsystems plus optional pad, PNG and font support, and remembers the
 * extras so stopSdl can quit the image and font libraries before SDL.
 */
#include "SdlLibraries.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "morvax/mxDebug.h"

namespace {
unsigned sStartedExtras = 0;
}

bool startSdl(std::uint32_t subsystems, unsigned extras) {
    if (SDL_Init(subsystems) != 0) {
        return false;
    }
    // SDL announces every pad already plugged in as an added device.
    if ((extras & kSdlPads) != 0 && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        mxLog(MX_LOG_ERROR, "Can't start gamepad support: %s", SDL_GetError());
    }
    if ((extras & kSdlImagesAndFonts) != 0) {
        IMG_Init(IMG_INIT_PNG);
        TTF_Init();
    }
    // Recorded even when pads failed, since stopSdl checks only the image and font bit.
    sStartedExtras = extras;
    return true;
}

void stopSdl() {
    if ((sStartedExtras & kSdlImagesAndFonts) != 0) {
        TTF_Quit();
        IMG_Quit();
    }
    sStartedExtras = 0;
    SDL_Quit();
}
