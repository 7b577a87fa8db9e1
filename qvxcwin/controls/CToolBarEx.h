// The flat toolbar: buttons drawn flat and raised only while the mouse is
// over them, disabled buttons greyed, separators as thin lines, button
// texts in the GUI font. GTK's toolbar draws all of that itself; this
// class keeps the switch between the flat and the classic look and the
// button-text font, and repaints the buttons whose state an update
// changed.
#pragma once

#include <vector>

#include <wx/toolbar.h>

class CToolBarEx : public wxToolBar {
public:
    CToolBarEx() = default;
    CToolBarEx(wxWindow *parent, wxWindowID id, long style = wxTB_HORIZONTAL);
    bool Create(wxWindow *parent, wxWindowID id, long style = wxTB_HORIZONTAL);

    // Flat (the default) or classic buttons with their frames.
    void SetFlat(bool flat);
    bool IsFlat() const { return (GetWindowStyleFlag() & wxTB_FLAT) != 0; }
    // Enabled and toggled states of every button, in order.
    std::vector<int> ButtonStates() const;
    // Runs the command-state update, then repaints the bar when a
    // button's state changed; true when one did.
    bool UpdateButtonStates();
    // The font of the button texts: the GUI font.
    static wxFont TextFont();
};
