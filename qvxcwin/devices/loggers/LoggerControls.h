// Controls the loggers' dialogs build alike: a bold group box and a pair of
// radio buttons (the panel options "Pamięć", "Buzer" and the like).
#pragma once

#include <vector>

#include <wx/defs.h>

class wxRadioButton;
class wxSizer;
class wxStaticBoxSizer;
class wxWindow;

// A group box with a bold caption (UTF-8), its items stacked.
wxStaticBoxSizer *LoggerBoldGroup(wxWindow *parent, const char *caption);
// Radios first and first + 1 with their captions (UTF-8) as one group,
// added to the sizer; the first of them starts the group.
std::vector<wxRadioButton *> LoggerRadioPair(wxWindow *parent, wxSizer *into, int first, const char *a,
                                             const char *b, int orient = wxVERTICAL);
