#pragma once
// Finding the game's window and acting on it as a user or a window manager
// would; for the tests that run under an X server.

#include <sys/types.h>

// The game's window by its process id, waiting until it is mapped; 0 when it
// does not appear in time. Other tests may have windows of the same title.
unsigned long findWindow(pid_t pid);
// Key presses sent to the window by xdotool, e.g. "Escape".
bool sendKey(unsigned long window, const char* keys);
// What a window manager sends when the user clicks the close button.
bool sendDeleteRequest(unsigned long window);
