// The start-up window: a picture with the program's version, the maker's
// name and rights notice and the maker's web address, shown for 2.5 s or
// until the first key or mouse press anywhere in the program.
#pragma once

#include <wx/bitmap.h>

class wxEvent;
class wxWindow;

// The splash as the program knows it: a process-wide switch and the one
// window shown.
class CSplashScreen {
public:
    static constexpr int k_show_ms = 2500;

    static void Enable(bool enable);
    static bool IsEnabled();
    // Shows the splash over the frame when enabled and none is shown.
    static void ShowSplash(wxWindow *parent);
    // The application passes every event here first: true when it was a
    // key or mouse press that closed the splash (the event is taken).
    static bool FilterAppMessage(const wxEvent &event);
    // The splash window shown, or nullptr.
    static wxWindow *Current();
    // Closes the window shown and updates the main window.
    static void Hide();

    // The picture with its texts, as the window shows it.
    static wxBitmap Compose();
    // The texts written on the picture.
    static wxString VersionText();
    static wxString MakerText();
    static wxString WebAddress();

    // Where the version text is centred: from this row over the full width.
    static constexpr int k_version_top = 166;
    static constexpr int k_maker_left = 15;
    static constexpr int k_maker_top = 190;
    static constexpr int k_web_top = 217;
};

// The picture under the texts (the program's own artwork, drawn in code).
wxBitmap MakeSplashPicture();
