// The desktop program logger.
#include <fontconfig/fontconfig.h>

#include <thread>

#include "qvxcwin/app/CApp.h"
#include "qvxcwin/logview/LogDataWindows.h"

namespace {

// The application with the parts that build on its shell.
class CLoggerApp : public CApp {
public:
    CLoggerApp() {
        InstallLogDataWindows();
        SetLogDataOpener(std::make_unique<CLogDataOpener>());
    }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(CLoggerApp);

int main(int argc, char **argv) {
    // The font configuration and caches, which the first text measured
    // would wait for, are read while the toolkit starts.
    std::thread fonts([] { FcInit(); });
    int rc = wxEntry(argc, argv);
    fonts.join();
    // Start-up that ends the program on purpose (a hand-over) is a success.
    return rc == -1 ? CApp::StartupExitStatus() : rc;
}
