// Drawing of one frame. For now the window shows only the dark floor colour;
// the scene with board, ants and head-up line replaces this.

#include <SDL.h>

#include "ZindrelEngine.h"

void ZindrelEngine::render() {
    if (GlobalGameRenderer == nullptr) {
        return;
    }
    SDL_SetRenderDrawColor(GlobalGameRenderer, 32, 20, 14, 255);
    SDL_RenderClear(GlobalGameRenderer);
    SDL_RenderPresent(GlobalGameRenderer);
}
