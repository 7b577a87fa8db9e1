// main of the window tests: wxWidgets on $DISPLAY, or on a private Xvfb
// started here when there is no display. Listing the tests (as the build
// does to register them) needs no display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <X11/Xlib.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "qvxcwin/testing/AssertFailure.h"

extern char **environ;

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Xvfb picks a free display itself (-displayfd), so parallel runs never
// race for a number.
class PrivateDisplay {
public:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::string fd = std::to_string(fds[1]);
        const char *argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                              "-nolisten", "tcp", "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            m_pid = -1;
            return false;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    ~PrivateDisplay() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status;
            waitpid(m_pid, &status, 0);
        }
    }

private:
    pid_t m_pid = -1;
};

// Whether the display takes a connection now: tells a display that is
// gone from a toolkit that failed on its own.
bool DisplayAnswers() {
    Display *x = XOpenDisplay(nullptr);
    if (x == nullptr) return false;
    XCloseDisplay(x);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    PrivateDisplay display;
    const char *current = getenv("DISPLAY");
    if ((current == nullptr || *current == '\0') && !display.Start()) {
        fprintf(stderr, "no display: set DISPLAY or install Xvfb\n");
        return 1;
    }
    wxApp::SetInstance(new TestApp);
    int wx_argc = 1;
    char *wx_argv[] = {argv[0], nullptr};
    // The toolkit's own words, should it fail to start, go to stderr at
    // once; the start deletes this target once it is up.
    wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxEntryStart(wx_argc, wx_argv)) {
        fprintf(stderr, "wxWidgets could not start on %s (the display %s a connection)\n", getenv("DISPLAY"),
                DisplayAnswers() ? "takes" : "refuses");
        return 1;
    }
    // A failed assertion fails the running test instead of waiting in a
    // dialog that nobody answers.
    FailTestsOnAsserts();
    wxTheApp->CallOnInit();
    int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
