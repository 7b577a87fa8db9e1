// The program's main window, for what needs a parent for its dialogs and
// messages but nothing else of the application.
#pragma once

class wxWindow;

// The main frame, or nullptr before it is made and in tests.
wxWindow *MainWindow();
