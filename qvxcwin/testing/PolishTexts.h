// The texts with Polish letters a window shows, for the checks that a
// window in English has none of the program's own.
#pragma once

#include <vector>

#include <wx/string.h>

class wxWindow;

// The window's and its children's captions, and the items of their
// choices, that hold a Polish letter.
std::vector<wxString> PolishTexts(wxWindow *window);
