// The texts a window shows that are Polish, for the checks that a window in
// English has none of the program's own.
#pragma once

#include <vector>

#include <wx/string.h>

class wxWindow;

// The window's and its children's captions, the items of their choices, the
// page names of their notebooks and the column headers of their lists that
// hold a Polish letter or a word only the Polish texts of the shipped
// catalogue use.
std::vector<wxString> PolishTexts(wxWindow *window);

// The buttons of the window and its children whose captions are the
// toolkit's English stock labels ("Cancel", "Yes", ...): a window in Polish
// shows none, whatever the desktop's locale.
std::vector<wxString> EnglishButtons(wxWindow *window);
