/*
 * Finds, through Xlib, the on-screen top-level windows that belong to a given process, and sends a
 * window the close request a window manager sends. Each public call opens its own display
 * connection, held by a unique_ptr whose deleter closes it, so no connection outlives a call.
 * VisibleWindowsOf walks the root window's direct children, keeps those that are viewable and
 * whose _NET_WM_PID property matches, and reads each one's title and transient-for hint.
 * RequestClose posts a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
 */
#include "shell/process/XWindows.h"

#include <memory>
// Xlib comes last: its macros (None, Bool, Status) clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

long PidOf(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Stays -1 unless the property holds exactly one CARDINAL item of format 32.
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = *reinterpret_cast<long*>(data);
    // Freed whenever Xlib allocated it, also when the checks above rejected the value.
    if (data)
        XFree(data);
    return pid;
}

QString TitleOf(Display* display, Window window)
{
    XTextProperty text{};
    if (!XGetWMName(display, window, &text) || !text.value)
        return {};
    // The title is decoded as UTF-8 over nitems bytes.
    const QString title = QString::fromUtf8(reinterpret_cast<const char*>(text.value), int(text.nitems));
    XFree(text.value);
    return title;
}

}  // namespace

QList<TXWindow> VisibleWindowsOf(qint64 pid)
{
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return {};
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    QList<TXWindow> found;
    if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display.get(), children[i], &attributes) || attributes.map_state != IsViewable ||
            PidOf(display.get(), children[i]) != pid)
            continue;
        Window owner = 0;
        // Transient only when the hint exists and names a real owner window.
        const bool transient = XGetTransientForHint(display.get(), children[i], &owner) && owner != 0;
        found.push_back({children[i], TitleOf(display.get(), children[i]), transient});
    }
    if (children)
        XFree(children);
    return found;
}

void RequestClose(unsigned long window)
{
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.get(), window, False, NoEventMask, &event);
    // Flushed before the connection closes on return, so the event leaves the client.
    XFlush(display.get());
}
