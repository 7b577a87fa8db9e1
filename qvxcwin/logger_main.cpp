// The desktop program logger.
#include "qvxcwin/app/CApp.h"

wxIMPLEMENT_APP_NO_MAIN(CApp);

int main(int argc, char **argv) {
    int rc = wxEntry(argc, argv);
    // Start-up that ends the program on purpose (a hand-over) is a success.
    return rc == -1 ? CApp::StartupExitStatus() : rc;
}
