/*
 * Builds small groups of dialog controls with translated captions; the caller places the group
 * box, while the radio pair adds itself to the given sizer.
 */
#include "qvxcwin/devices/loggers/LoggerControls.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/res/Translation.h"

wxStaticBoxSizer *LoggerBoldGroup(wxWindow *parent, const char *caption) {
    auto *group = new wxStaticBoxSizer(wxVERTICAL, parent, Tr(caption));
    CWndAttr bold;
    bold.AttachTo(group->GetStaticBox());
    bold.SetBold(true);
    return group;
}

std::vector<wxRadioButton *> LoggerRadioPair(wxWindow *parent, wxSizer *into, int first, const char *a,
                                             const char *b, int orient) {
    // The second button joins this group because it is created next without wxRB_GROUP. It takes
    // the following id, so 100 also uses 101.
    auto *one = new wxRadioButton(parent, first, Tr(a), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto *two = new wxRadioButton(parent, first + 1, Tr(b));
    auto *sizer = new wxBoxSizer(orient);
    sizer->Add(one, 0, wxALL, 2);
    sizer->Add(two, 0, wxALL, 2);
    into->Add(sizer, 0, wxALL, 2);
    return {one, two};
}
