/*
 * Drives the game's window from tests in two ways: xdotool runs through the shell to find the
 * window, send keys and clicks, while Xlib talks to the X server directly for the close request
 * and the capture. Each Xlib call opens its own display connection and installs rememberXError,
 * which only sets sXError. A vanished window then makes the call return false rather than ending
 * the process. The flag is reset before each request, and the previous handler is restored before
 * the display closes.
 */
#include "XWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The pid and the anchored title narrow the search. --sync waits for a match, and timeout stops
// that wait after 20 s with nothing printed, so fscanf fails and 0 is returned. Only the first id
// printed is read.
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

bool clickAt(unsigned long window, int x, int y) {
    const std::string w = std::to_string(window);
    const std::string command = "xdotool mousemove --window " + w + " " + std::to_string(x) + " " +
                                std::to_string(y) + " click --window " + w + " 1 >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

bool holdKey(unsigned long window, const char* key, int ms) {
    const std::string w = std::to_string(window);
    // ms becomes seconds for xdotool's sleep, e.g. 500 gives "0.500000".
    const std::string command = "xdotool keydown --window " + w + " " + key + " sleep " +
                                std::to_string(ms / 1000.0) + " keyup --window " + w + " " + key +
                                " >/dev/null 2>&1";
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
    // l[0] names the protocol being invoked, and l[1] carries its timestamp.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    sXError = false;
    XErrorHandler previous = XSetErrorHandler(rememberXError);
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // XSync forces the server to handle the request and report any error while rememberXError is
    // still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return sent != 0 && !sXError;
}

bool captureWindow(unsigned long window, std::vector<unsigned long>& pixels, int& width,
                   int& height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    sXError = false;
    XErrorHandler previous = XSetErrorHandler(rememberXError);
    XRaiseWindow(display, window);
    XSync(display, False);
    XWindowAttributes attributes{};
    XImage* image = nullptr;
    // A zero result means the window could not be queried, so no image is taken and ok ends up
    // false.
    if (XGetWindowAttributes(display, window, &attributes) != 0) {
        // Give the game a few frames to draw the part it had hidden.
        usleep(300000);
        image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes,
                          ZPixmap);
    }
    XSync(display, False);
    const bool ok = image != nullptr && !sXError;
    if (ok) {
        width = attributes.width;
        height = attributes.height;
        // The product is taken in size_t so that two int sizes cannot overflow int.
        pixels.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The mask keeps the low 24 bits, e.g. 0xFF336699 becomes 0x336699.
                pixels[static_cast<std::size_t>(y) * width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
            }
        }
    }
    if (image != nullptr) {
        XDestroyImage(image);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return ok;
}
