// The desktop program logger.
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
    int rc = wxEntry(argc, argv);
    // Start-up that ends the program on purpose (a hand-over) is a success.
    return rc == -1 ? CApp::StartupExitStatus() : rc;
}
