/*
 * Gives window tests a display of their own by starting Xvfb as a child process and then bringing
 * up wx on it. The server reports its display number through a pipe, the number goes into DISPLAY,
 * and only then is wx started, since the toolkit reads the environment as it starts. The server is
 * stopped when the process exits.
 */
#include "qvxcwin/controls/tests/wx_app.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

namespace {

pid_t g_server = -1;

// waitpid reaps the server after the signal, so that no zombie is left; the reset makes a second
// call harmless.
void StopServer() {
    if (g_server <= 0) return;
    kill(g_server, SIGTERM);
    waitpid(g_server, nullptr, 0);
    g_server = -1;
}

// Xvfb picks a free display and writes its number when it is ready.
bool StartServer() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
               static_cast<char*>(nullptr));
        // Reached only if Xvfb could not be run. _exit skips the exit handlers copied from the
        // parent.
        _exit(127);
    }
    // The parent must close its write end, or read would not report end of file when the server
    // dies early.
    close(fds[1]);
    g_server = pid;
    atexit(StopServer);
    std::string display;
    pollfd p{fds[0], POLLIN, 0};
    // The number may come in pieces, so reading goes on to the newline; each wait is limited to 20
    // seconds.
    while (display.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        display.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    while (!display.empty() && (display.back() == '\n' || display.back() == '\r')) display.pop_back();
    if (display.empty()) return false;
    setenv("DISPLAY", (":" + display).c_str(), 1);
    return true;
}

}  // namespace

bool EnsureWxApp() {
    // A static local runs the start-up once and keeps the outcome, a failure included.
    static const bool ok = [] {
        if (!StartServer()) return false;
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GTK_THEME", "Adwaita", 1);
        // Static because wx keeps referring to argc and argv after the start.
        static int argc = 1;
        static char name[] = "controls_tests";
        static char* argv[] = {name, nullptr};
        // A failed check is a failed test, never a dialog that waits.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
        });
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv)) return false;
        return wxTheApp->CallOnInit();
    }();
    return ok;
}

void PumpEvents() {
    // Handling events can queue new ones, hence several rounds; the idle step also deletes windows
    // that Destroy has scheduled.
    for (int i = 0; i < 5; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
    }
}
