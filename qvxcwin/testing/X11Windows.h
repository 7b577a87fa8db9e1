// Top-level windows of the X display as another program sees them, for
// tests that run the program as a process.
#pragma once

#include <string>
#include <vector>

class X11Windows {
public:
    X11Windows();  // on $DISPLAY
    ~X11Windows();
    bool ok() const { return m_display != nullptr; }

    // Titles of the mapped top-level windows of a process (its
    // _NET_WM_PID), so that tests sharing a display do not see each other's.
    std::vector<std::string> Titles(long pid);
    // Waits (at most timeout_ms) until a mapped window of the process has
    // the title.
    bool WaitForTitle(const std::string &title, long pid, int timeout_ms);
    // Asks the process's windows of the title to close, as a window manager
    // would.
    int Close(const std::string &title, long pid);
    // A key pressed and released in the process's first window of the
    // title (keysym as X names it, e.g. XK_Return): the window takes the
    // display's focus first, so that the key never reaches another test's
    // window under the pointer. The number of windows it went to (0 or 1).
    int PressKey(const std::string &title, long pid, unsigned long keysym);

private:
    struct _XDisplay *m_display = nullptr;
};
