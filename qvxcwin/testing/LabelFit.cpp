/*
 * Walks the tree of shown windows and writes a line for texts that lack room. Walk compares static
 * texts, check boxes and radio buttons with their own size and with the area around them, and
 * hands lists to CheckList, which compares cells with their columns. Both measure with TextExtent,
 * name the place with Where and append to the one vector that CutLabels then turns into UTF-8.
 */
#include "qvxcwin/testing/LabelFit.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

namespace {

// A list draws its cell texts this far in from the column's edges.
constexpr int kListCellMargin = 8;
// A label in a static box keeps this far from the box's frame.
constexpr int kFrameMargin = 3;

wxSize TextExtent(const wxWindow *window, const wxString &text, const wxFont &font) {
    wxSize total;
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) {
        int w = 0, h = 0;
        window->GetTextExtent(lines.GetNextToken(), &w, &h, nullptr, nullptr, &font);
        total.x = std::max(total.x, w);
        total.y += h;
    }
    return total;
}

wxString Where(const wxWindow *window, const wxString &text) {
    return wxString::Format("%s \"%s\"", window->GetClassInfo()->GetClassName(), text);
}

void CheckList(wxListCtrl *list, std::vector<wxString> &out) {
    // Only the report view has columns to compare with.
    if (!list->InReportView()) return;
    for (long item = 0; item < list->GetItemCount(); item++) {
        for (int column = 0; column < list->GetColumnCount(); column++) {
            const wxString text = list->GetItemText(item, column);
            if (text.empty()) continue;
            wxFont font = list->GetItemFont(item);
            // An item without a font of its own is measured in the list's.
            if (!font.IsOk()) font = list->GetFont();
            const int need = TextExtent(list, text, font).x + kListCellMargin;
            // A text 60 wide needs 68: a column of 68 passes, one of 67 is reported.
            if (need > list->GetColumnWidth(column))
                out.push_back(Where(list, text) + wxString::Format(" needs %d, column %d", need,
                                                                    list->GetColumnWidth(column)));
        }
    }
}

void Walk(wxWindow *top, wxWindow *window, std::vector<wxString> &out) {
    // A hidden window ends the walk of its branch, children included.
    if (!window->IsShown()) return;
    if (auto *list = dynamic_cast<wxListCtrl *>(window)) CheckList(list, out);
    const bool label = dynamic_cast<wxStaticText *>(window) != nullptr ||
                       dynamic_cast<wxCheckBox *>(window) != nullptr ||
                       dynamic_cast<wxRadioButton *>(window) != nullptr;
    const auto *control = dynamic_cast<wxControl *>(window);
    if (label && control != nullptr && !control->GetLabelText().empty()) {
        const wxString text = control->GetLabelText();
        const wxSize extent = TextExtent(window, text, window->GetFont());
        const wxSize size = window->GetSize();
        if (size.x < extent.x || size.y < extent.y)
            out.push_back(Where(window, text) + wxString::Format(" is %dx%d, its text %dx%d", size.x, size.y,
                                                                  extent.x, extent.y));
        // Both rectangles are in screen coordinates, since a label's own position is relative to
        // its parent.
        wxRect inside(top->ClientToScreen(wxPoint(0, 0)), top->GetClientSize());
        for (wxWindow *up = window->GetParent(); up != nullptr && up != top; up = up->GetParent()) {
            if (dynamic_cast<wxStaticBox *>(up) == nullptr) continue;
            // Its frame on the left, right and bottom; its caption on top.
            const wxRect box(up->GetScreenPosition(), up->GetSize());
            // A box at 100,100 of 200x80 leaves 103,100 194x77. The nearest box decides, hence the
            // break.
            inside = wxRect(box.x + kFrameMargin, box.y, box.width - 2 * kFrameMargin, box.height - kFrameMargin);
            break;
        }
        const wxRect at(window->GetScreenPosition(), size);
        if (!inside.Contains(at))
            out.push_back(Where(window, text) + wxString::Format(" at %d,%d %dx%d is outside %d,%d %dx%d", at.x, at.y,
                                                                  at.width, at.height, inside.x, inside.y,
                                                                  inside.width, inside.height));
    }
    for (wxWindow *child : window->GetChildren()) Walk(top, child, out);
}

}  // namespace

std::vector<std::string> CutLabels(wxWindow *top) {
    std::vector<wxString> found;
    Walk(top, top, found);
    std::vector<std::string> out;
    for (const wxString &f : found) out.push_back(f.utf8_string());
    return out;
}
