#pragma once
// Pixel work done on the sheets while the assets load. Pure functions on
// surfaces, so they need no window.

#include <SDL.h>

// The board sheet's light card and border colours, which become floor.
bool isBorder(int r, int g, int b);
bool isCardBg(int r, int g, int b);
// Tile columns of the sheet's top row whose card colours are turned into floor.
bool recolorable(int tileColumn);

// Turns the card and border pixels of the board sheet (ABGR8888) into the
// dark floor colour: in the top 32 rows only in the recolourable columns,
// below them everywhere; pixels that are not fully opaque stay.
void recolorBoardSheet(SDL_Surface* surf);

// Rotates the hue of every pixel of a 32-bit surface by hueShiftDeg degrees,
// keeping brightness, saturation and alpha; fully transparent words stay.
void hueRotateSurface(SDL_Surface* surf, float hueShiftDeg);

// Hue rotation of each player slot's ant sheet, in degrees.
float antHueShiftDeg(int slot);

// The colour an ant sheet shows most: the mean of its fully opaque pixels,
// brightened so that its strongest channel is full. Grey for an empty sheet.
SDL_Color dominantColour(SDL_Surface* surf);
