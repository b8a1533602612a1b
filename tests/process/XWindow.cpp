#include "XWindow.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

unsigned long findWindow(pid_t pid) {
    const std::string command = "timeout 20 xdotool search --all --sync --onlyvisible --pid " +
                                std::to_string(pid) + " --name '^zindrel$' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return 0;
    }
    unsigned long window = 0;
    if (fscanf(pipe, "%lu", &window) != 1) {
        window = 0;
    }
    pclose(pipe);
    return window;
}

bool sendKey(unsigned long window, const char* key) {
    const std::string command =
        "xdotool key --window " + std::to_string(window) + " " + key + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

namespace {

bool sXError = false;

// The window may vanish between the search and the request; that is a failed
// attempt, not a reason for Xlib to end the test process.
int rememberXError(Display*, XErrorEvent*) {
    sXError = true;
    return 0;
}

}  // namespace

bool sendDeleteRequest(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    sXError = false;
    XErrorHandler previous = XSetErrorHandler(rememberXError);
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return sent != 0 && !sXError;
}
