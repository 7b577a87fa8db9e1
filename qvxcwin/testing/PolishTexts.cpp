#include "qvxcwin/testing/PolishTexts.h"

#include <wx/choice.h>
#include <wx/window.h>

namespace {

void Collect(wxWindow *window, std::vector<wxString> &found) {
    static const wxString letters = wxString::FromUTF8("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    auto check = [&](const wxString &text) {
        for (wxUniChar c : text)
            if (letters.Find(c) != wxNOT_FOUND) {
                found.push_back(text);
                return;
            }
    };
    check(window->GetLabel());
    if (auto *choice = dynamic_cast<wxChoice *>(window))
        for (unsigned i = 0; i < choice->GetCount(); i++) check(choice->GetString(i));
    for (wxWindow *child : window->GetChildren()) Collect(child, found);
}

}  // namespace

std::vector<wxString> PolishTexts(wxWindow *window) {
    std::vector<wxString> found;
    Collect(window, found);
    return found;
}
