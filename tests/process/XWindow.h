#pragma once
// Finding the game's window and acting on it as a user or a window manager
// would; for the tests that run under an X server.

#include <sys/types.h>

#include <vector>

// The game's window by its process id, waiting until it is mapped; 0 when it
// does not appear in time. Other tests may have windows of the same title.
unsigned long findWindow(pid_t pid);
// Key presses sent to the window by xdotool, e.g. "Escape".
bool sendKey(unsigned long window, const char* keys);
// A left click at x, y of the window, sent to it by xdotool.
bool clickAt(unsigned long window, int x, int y);
// Holds a key down for about ms milliseconds, so that a game reading the
// keyboard's state each frame sees it held.
bool holdKey(unsigned long window, const char* key, int ms);
// Raises the window above the others and reads its pixels (0xRRGGBB, row by
// row); false when the window cannot be read.
bool captureWindow(unsigned long window, std::vector<unsigned long>& pixels, int& width,
                   int& height);
// What a window manager sends when the user clicks the close button.
bool sendDeleteRequest(unsigned long window);
