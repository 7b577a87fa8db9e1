/*
 * Prints a list's rows as a table. PrintSource copies the titles, widths and cell texts out of the
 * control, OnPreparePrinting measures the texts and has PlanListPrint lay them out into m_pages,
 * and OnPrintPage draws one planned page. The planning has to come first, since the page count,
 * HasPage and the drawing all read m_pages.
 */
#include "qvxcwin/controls/CListCtrlPrint.h"

#include <wx/dc.h>
#include <wx/prntbase.h>

#include <algorithm>
#include <memory>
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
    // Starting from -1 makes GetNextItem include row 0; a negative result means that no further
    // row matches.
    for (long row = -1;;) {
        row = GetNextItem(row, wxLIST_NEXT_ALL, selected_only ? wxLIST_STATE_SELECTED : wxLIST_STATE_DONTCARE);
        if (row < 0) break;
        std::vector<wxString> cells;
        for (int c = 0; c < columns; c++) cells.push_back(GetItemText(row, c));
        source.rows.push_back(std::move(cells));
    }
    return source;
}

CListCtrlPrintout::CListCtrlPrintout(ListPrintSource source, int first)
    : wxPrintout("QELTRO"), m_source(std::move(source)), m_first(first) {}

wxFont CListCtrlPrintout::Font() {
    wxFont font(wxFontInfo(10).FaceName("Arial"));
    // Turns 2.3 mm into points, 72 to the inch of 25.4 mm: about 6.52. This replaces the 10 given
    // above.
    font.SetFractionalPointSize(72 * 2.3 / 25.4);
    return font;
}

void CListCtrlPrintout::OnPreparePrinting() {
    wxDC *dc = GetDC();
    if (dc == nullptr) return;
    // The scale must be set before the page is measured and the texts are, or their sizes would be
    // in other units than the plan.
    MapScreenSizeToPage();
    const wxRect page = GetLogicalPageRect();
    int dpi = 0, unused = 0;
    GetPPIScreen(&unused, &dpi);
    if (dpi <= 0) dpi = 96;
    // The widest text of each column in the print font.
    dc->SetFont(Font());
    m_source.text_widths.assign(m_source.widths.size(), 0);
    auto widen = [&](size_t c, const wxString &text) {
        if (c < m_source.text_widths.size())
            m_source.text_widths[c] = std::max(m_source.text_widths[c], dc->GetTextExtent(text).x);
    };
    for (size_t c = 0; c < m_source.titles.size(); c++) widen(c, m_source.titles[c]);
    for (const std::vector<wxString> &row : m_source.rows)
        for (size_t c = 0; c < row.size(); c++) widen(c, row[c]);
    m_pages = PlanListPrint(m_source, m_first, page.width, page.height, dpi);
}

void CListCtrlPrintout::GetPageInfo(int *min, int *max, int *from, int *to) {
    *min = *from = 1;
    *max = *to = std::max(1, static_cast<int>(m_pages.size()));
}

// Page numbers start at 1, while m_pages starts at 0. With an empty plan GetPageInfo still reports
// page 1, but this refuses it.
bool CListCtrlPrintout::HasPage(int page) { return page >= 1 && page <= static_cast<int>(m_pages.size()); }

bool CListCtrlPrintout::OnPrintPage(int page) {
    wxDC *dc = GetDC();
    if (dc == nullptr || !HasPage(page)) return false;
    MapScreenSizeToPage();
    // The plan counts from the corner of the page rectangle, so each coordinate is shifted by it.
    const wxPoint origin = GetLogicalPageRect().GetTopLeft();
    const ListPrintPage &p = m_pages[static_cast<size_t>(page - 1)];
    dc->SetFont(Font());
    dc->SetPen(*wxBLACK_PEN);
    dc->SetTextForeground(*wxBLACK);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const ListPrintText &t : p.texts) dc->DrawText(t.text, origin.x + t.x, origin.y + t.y);
    for (const ListPrintLine &l : p.lines)
        dc->DrawLine(origin.x + l.x1, origin.y + l.y1, origin.x + l.x2, origin.y + l.y2);
    return true;
}

wxPrintout *CListCtrlPrint::CreatePrintout(const wxString &header, int first) const {
    return new CListCtrlPrintout(PrintSource(header, GetSelectedItemCount() > 0), first);
}

void CListCtrlPrint::PrintList(const wxString &header, int first) {
    // The caller owns the printout; here it is deleted when PrintList returns.
    std::unique_ptr<wxPrintout> printout(CreatePrintout(header, first));
    GetPrompt().Print(const_cast<CListCtrlPrint *>(this), *printout);
}
