// Input delivered to this process's own GTK widgets, the way GTK hands it
// on, without going through the X server: tests that share one display
// do not reach each other's windows.
#pragma once

#include <wx/string.h>

class wxWindow;

// A key press (and its release) to a window that has the focus: key is a
// character ('W') or a wx key code (WXK_F4); modifiers wxMOD_CONTROL etc.
void PressKey(wxWindow *focus, int key, int modifiers);
// A click of a GTK button; a press of a mouse button on a GTK widget.
void ClickGtkButton(void *button);
void PressMouseOnGtkWidget(void *widget, int button);
// The text a GTK widget shows (its first label, without the access-key
// mark), as the user reads it: a stock button's is the toolkit's label
// for the stock item, not the text the program gave.
wxString ShownGtkText(wxWindow *window);
