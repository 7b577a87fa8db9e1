// Whether a window's texts can be read whole: every shown label lies inside
// its top-level window and is as large as its text, every list cell is as
// wide as its column text needs.
#pragma once

#include <string>
#include <vector>

class wxWindow;

// One line per label or list cell of the window and its children that is
// cut or reaches past the window's client area (UTF-8); empty when all fit.
std::vector<std::string> CutLabels(wxWindow *top);
