#include "qvxcwin/logview/LogDataLists.h"

#include <wx/listctrl.h>

#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/res/StringTable.h"

long LogDataListStyle(bool single_selection) {
    return wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SIMPLE | (single_selection ? wxLC_SINGLE_SEL : 0);
}

void BoldListHeader(wxListCtrl *list) {
    CWndAttr bold;
    if (bold.AttachTo(ListHeader(list))) bold.SetBold(true);
}

void AddPageColumns(wxListCtrl *list, const std::vector<PageColumn> &columns) {
    for (size_t c = 0; c < columns.size(); c++)
        list->InsertColumn(static_cast<long>(c), LoadString(columns[c].heading), wxLIST_FORMAT_LEFT, columns[c].width);
}

wxWindow *ListHeader(wxListCtrl *list) {
    // The toolkit's report list is two windows, the rows and then the
    // header made after them.
    const wxWindowList &children = list->GetChildren();
    return children.size() == 2 ? children.back() : nullptr;
}
