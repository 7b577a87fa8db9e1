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

    // Titles of the mapped top-level windows.
    std::vector<std::string> Titles();
    // Waits (at most timeout_ms) until a mapped window has the title.
    bool WaitForTitle(const std::string &title, int timeout_ms);
    // Asks every window of the title to close, as a window manager would.
    int Close(const std::string &title);

private:
    struct _XDisplay *m_display = nullptr;
};
