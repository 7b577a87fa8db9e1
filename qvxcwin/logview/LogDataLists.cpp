/*
 * Fills report lists with columns sized from the list's client width, lays them once more from a
 * size handler when that width first changes, and reaches the header as a child window so that its
 * font can differ from the rows.
 */
#include "qvxcwin/logview/LogDataLists.h"

#include <memory>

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

void AddPageColumns(wxListCtrl *list, const ColumnsOfWidth &columns) {
    const int width = list->GetClientSize().x;
    const std::vector<PageColumn> first = columns(width);
    for (size_t c = 0; c < first.size(); c++)
        list->InsertColumn(static_cast<long>(c), LoadString(first[c].heading), wxLIST_FORMAT_LEFT, first[c].width);
    auto pending = std::make_shared<bool>(true);
    list->Bind(wxEVT_SIZE, [list, columns, width, pending](wxSizeEvent &e) {
        // Lets the list's own size handling run as well.
        e.Skip();
        const int now = list->GetClientSize().x;
        // The handler stays bound for the list's life; the flag ends its work. It is shared
        // because a lambda's captured copies are const.
        if (!*pending || now == width) return;
        *pending = false;
        const std::vector<PageColumn> laid = columns(now);
        for (size_t c = 0; c < laid.size(); c++) list->SetColumnWidth(static_cast<int>(c), laid[c].width);
    });
}

wxWindow *ListHeader(wxListCtrl *list) {
    // The toolkit's report list is two windows, the rows and then the
    // header made after them.
    const wxWindowList &children = list->GetChildren();
    return children.size() == 2 ? children.back() : nullptr;
}
