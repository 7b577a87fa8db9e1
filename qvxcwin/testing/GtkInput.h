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

// The open GTK dialog of this process (a message box): the label of its
// button that answers wx_id (wxID_YES, wxID_NO, wxID_OK, wxID_CANCEL) as
// GTK shows it ("" without such a button), and that button's answer given.
wxString GtkDialogButtonLabel(int wx_id);
void AnswerGtkDialog(int wx_id);
