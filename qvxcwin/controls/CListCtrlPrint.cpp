#include "qvxcwin/controls/CListCtrlPrint.h"

#include <wx/dc.h>

#include "qvxcwin/controls/Prompt.h"

ListPrintSource CListCtrlPrint::PrintSource(const wxString &header, bool selected_only) const {
    ListPrintSource source;
    source.header = header;
    const int columns = GetColumnCount();
    for (int c = 0; c < columns; c++) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        GetColumn(c, item);
        source.widths.push_back(GetColumnWidth(c));
        source.titles.push_back(item.GetText());
    }
    for (long row = -1;;) {
        row = GetNextItem(row, wxLIST_NEXT_ALL, selected_only ? wxLIST_STATE_SELECTED : wxLIST_STATE_DONTCARE);
        if (row < 0) break;
        std::vector<wxString> cells;
        for (int c = 0; c < columns; c++) cells.push_back(GetItemText(row, c));
        source.rows.push_back(std::move(cells));
    }
    return source;
}

void CListCtrlPrint::PrintList(const wxString &header, int first) {
    bool selected_only = false;
    std::unique_ptr<wxDC> dc = GetPrompt().PrintDialog(this, true, &selected_only);
    if (!dc || !dc->IsOk()) return;
    const wxSize size = dc->GetSize();
    const int dpi = dc->GetPPI().y > 0 ? dc->GetPPI().y : 72;
    const std::vector<ListPrintPage> pages =
        PlanListPrint(PrintSource(header, selected_only), first, size.x, size.y, dpi);
    wxFont font(wxFontInfo(wxSize(0, ListPrintFontHeight(dpi))).FaceName("Arial"));
    if (!dc->StartDoc("QELTRO")) return;
    for (const ListPrintPage &page : pages) {
        dc->StartPage();
        dc->SetFont(font);
        dc->SetPen(*wxBLACK_PEN);
        dc->SetTextForeground(*wxBLACK);
        for (const ListPrintText &t : page.texts) dc->DrawText(t.text, t.x, t.y);
        for (const ListPrintLine &l : page.lines) dc->DrawLine(l.x1, l.y1, l.x2, l.y2);
        dc->EndPage();
    }
    dc->EndDoc();
}
