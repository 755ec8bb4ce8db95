// Closes the main window of a running program the way a window manager
// does, with a WM_DELETE_WINDOW message, so that the program goes through
// its normal close path.
//
//   close_window PID [TIMEOUT_SECONDS]
//
// Waits until a viewable top-level window of process PID exists, lets it
// settle for a second, sends the message and exits 0; exits 1 when no such
// window appears within the time-out and 2 when there is no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// The process id stored in the window's _NET_WM_PID property, or 0.
unsigned long windowPid(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && count == 1 && format == 32)
        pid = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return pid;
}

// The largest viewable child of the root window that belongs to `pid` (the
// main window, not a helper window the toolkit keeps), or None.
Window findWindow(Display* display, unsigned long pid, Atom pidAtom)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    long foundArea = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable
            || windowPid(display, children[i], pidAtom) != pid)
            continue;
        const long area = long(attributes.width) * attributes.height;
        if (area > foundArea) {
            found = children[i];
            foundArea = area;
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Windows come and go while the program starts (a query may name one that
// is already gone): such request errors are ignored instead of ending this
// program.
int ignoreRequestError(Display*, XErrorEvent*) { return 0; }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const unsigned long pid = std::strtoul(argv[1], nullptr, 10);
    const int timeoutSeconds = argc > 2 ? std::atoi(argv[2]) : 30;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XSetErrorHandler(&ignoreRequestError);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window window = None;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (window == None && std::chrono::steady_clock::now() < deadline) {
        window = findWindow(display, pid, pidAtom);
        if (window == None)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (window == None) {
        XCloseDisplay(display);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
