/*
 * Looks at another process's windows over an X connection of its own. The public methods go
 * through each_window, which picks the root's viewable children by process id, and then compare
 * titles from title_of. Close sends a message to the window, while PressKey fakes real key input
 * through the XTest extension. Without a display they find nothing and return empty, false or 0.
 */
#include "qvxcwin/testing/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace {

std::string title_of(Display *d, Window w) {
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::string title;
    // The length is counted in units of four bytes, so up to 4096 bytes of the title are read.
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
        return title;
    }
    // Windows without the UTF-8 title may still have the older WM_NAME.
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

long pid_of(Display *d, Window w) {
    Atom net_pid = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, net_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        // Xlib hands out 32-bit properties as an array of long, even where long has 64 bits. A
        // window without the property keeps -1 and so matches no real process.
        if (count == 1) pid = *reinterpret_cast<long *>(data);
        XFree(data);
    }
    return pid;
}

// Calls f for the direct children of the root only, from the bottom of the stack to the top. It
// cannot be stopped early, so f itself has to ignore windows it no longer wants.
template <typename F>
void each_window(Display *d, long pid, F f) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && pid_of(d, children[i]) == pid)
            f(children[i]);
    }
    if (children != nullptr) XFree(children);
}

}  // namespace

X11Windows::X11Windows() : m_display(XOpenDisplay(nullptr)) {}

X11Windows::~X11Windows() {
    if (m_display != nullptr) XCloseDisplay(m_display);
}

std::vector<std::string> X11Windows::Titles(long pid) {
    std::vector<std::string> titles;
    if (m_display == nullptr) return titles;
    XSync(m_display, False);
    each_window(m_display, pid, [&](Window w) { titles.push_back(title_of(m_display, w)); });
    return titles;
}

bool X11Windows::WaitForTitle(const std::string &title, long pid, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // Looks at least once, even with a timeout of 0.
    do {
        for (const std::string &t : Titles(pid))
            if (t == title) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

int X11Windows::Close(const std::string &title, long pid) {
    if (m_display == nullptr) return 0;
    Atom protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    int n = 0;
    each_window(m_display, pid, [&](Window w) {
        if (title_of(m_display, w) != title) return;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(delete_window);
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server sends the event to the client that created the
        // window.
        XSendEvent(m_display, w, False, NoEventMask, &e);
        n++;
    });
    // Requests wait in a buffer until flushed. The result counts the windows asked, which may
    // still be open.
    XFlush(m_display);
    return n;
}

int X11Windows::PressKey(const std::string &title, long pid, unsigned long keysym) {
    if (m_display == nullptr) return 0;
    XSync(m_display, False);
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    int n = 0;
    each_window(m_display, pid, [&](Window w) {
        // The check of n limits the key to the first match. The window is viewable here, as
        // each_window promises, and X requires that of a window given the focus.
        if (title_of(m_display, w) != title || n > 0) return;
        // The key goes where the focus is: given to this window first, not
        // left to whatever lies under the pointer. The server is held while
        // it happens so that another client's window mapped meanwhile (on a
        // shared display) cannot take the focus between the two.
        XGrabServer(m_display);
        XRaiseWindow(m_display, w);
        XSetInputFocus(m_display, w, RevertToParent, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        // Waits until the server has handled the focus and both key events before others are let
        // in again.
        XSync(m_display, False);
        XUngrabServer(m_display);
        n++;
    });
    XFlush(m_display);
    return n;
}
