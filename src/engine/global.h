#pragma once
// Process-wide globals shared by the engine, the drawing primitives and main.

struct SDL_Window;
struct SDL_Renderer;
class ZindrelEngine;

extern int GlobalScreenWidth;
extern int GlobalScreenHeight;
extern SDL_Window* GlobalGameWindow;
extern SDL_Renderer* GlobalGameRenderer;
extern ZindrelEngine* GlobalEngine;
