#include "qvxcwin/controls/CListCtrlPrint.h"

#include <wx/dc.h>
#include <wx/prntbase.h>

#include <algorithm>
#include <utility>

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

namespace {

// The planned pages, laid out for the printer's page once it is known.
class ListPrintout : public wxPrintout {
public:
    ListPrintout(ListPrintSource source, int first) : wxPrintout("QELTRO"), m_source(std::move(source)), m_first(first) {}

    void OnPreparePrinting() override {
        int width = 0, height = 0, dpi = 0;
        GetPageSizePixels(&width, &height);
        GetPPIPrinter(&dpi, &dpi);
        m_dpi = dpi > 0 ? dpi : 72;
        m_pages = PlanListPrint(m_source, m_first, width, height, m_dpi);
    }
    void GetPageInfo(int *min, int *max, int *from, int *to) override {
        *min = *from = 1;
        *max = *to = std::max(1, static_cast<int>(m_pages.size()));
    }
    bool HasPage(int page) override { return page >= 1 && page <= static_cast<int>(m_pages.size()); }
    bool OnPrintPage(int page) override {
        wxDC *dc = GetDC();
        if (dc == nullptr || !HasPage(page)) return false;
        const ListPrintPage &p = m_pages[static_cast<size_t>(page - 1)];
        dc->SetFont(wxFont(wxFontInfo(wxSize(0, ListPrintFontHeight(m_dpi))).FaceName("Arial")));
        dc->SetPen(*wxBLACK_PEN);
        dc->SetTextForeground(*wxBLACK);
        for (const ListPrintText &t : p.texts) dc->DrawText(t.text, t.x, t.y);
        for (const ListPrintLine &l : p.lines) dc->DrawLine(l.x1, l.y1, l.x2, l.y2);
        return true;
    }

private:
    ListPrintSource m_source;
    int m_first;
    int m_dpi = 72;
    std::vector<ListPrintPage> m_pages;
};

}  // namespace

void CListCtrlPrint::PrintList(const wxString &header, int first) {
    ListPrintout printout(PrintSource(header, GetSelectedItemCount() > 0), first);
    GetPrompt().Print(this, printout);
}
