/*
 * Shows a table of record series in a virtual list and lets the user copy, save or print it.
 * InitialUpdate passes the document's request to Build, which makes the ReportTable and then
 * points the list at it; the list asks for texts row by row as it paints. Copying, saving and
 * printing go through ReportTakenRows, so they share one rule for a selection and for none. The
 * window owns the table while the list and the row sets only refer to it, so the list must be
 * detached before the table is dropped.
 */
#include "qvxcwin/logview/CViewLogDataReport.h"

#include <wx/artprov.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cmath>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/logdata/ReportExport.h"
#include "qvxcwin/logview/HimetricScope.h"
#include "qvxcwin/logview/LogDataWindowsDocument.h"
#include "qvxcwin/logview/LogViewEnvironment.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Toolbar ids: the commands less an offset, below the toolkit's limit.
constexpr int kToolOffset = 30000;

// Each Replace swaps only the first %s still in the text, so a fills the first place and b the
// next. With one argument b is empty, which changes nothing in a text that has a single %s.
wxString Filled(unsigned id, const wxString &a, const wxString &b = wxString()) {
    wxString text = LoadString(id);
    text.Replace("%s", a, false);
    text.Replace("%s", b, false);
    return text;
}

wxString TimeText(int64_t time) {
    wxString text;
    FormatDateTime(text, time, true);
    return text;
}

}  // namespace

wxString ReportViewTitle(const CLogData *log) {
    if (log == nullptr || log->m_name.empty()) return LoadString(1148);
    return Filled(1147, FromCp1250(log->m_name));
}

// --- the list ---------------------------------------------------------------

CReportTableList::CReportTableList(wxWindow *parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN) {
    // The headings in bold.
    wxItemAttr bold;
    bold.SetFont(GetFont().Bold());
    SetHeaderAttr(bold);
    // Ctrl+A selects every row, as the toolkit's other lists do; the list
    // hands its keys on to this window first.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent &event) {
        // The modifiers are compared for equality, so Ctrl+Shift+A is not taken as Ctrl+A.
        if (event.GetKeyCode() == 'A' && event.GetModifiers() == wxMOD_CONTROL) {
            SelectAll();
            return;
        }
        // Without Skip the list would never see its own keys, such as the arrows and Page Down.
        event.Skip();
    });
}

void CReportTableList::SelectAll() {
    if (GetItemCount() == 0) return;
    // Item -1 stands for all rows, which spares a loop over a long virtual list.
    SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// A missing column keeps only the 15-pixel margin. With a heading of 81 pixels and a sample of 60
// the result is 81 * 12 / 10 + 15 = 97 + 15 = 112; multiplying first matters, as 12 / 10 alone is
// 1 in integers.
int CReportTableList::ColumnWidth(const ReportColumn &column) const {
    if (column.missing) return 15;
    const int heading = GetTextExtent(FromCp1250(column.heading)).x;
    const int sample = GetTextExtent(FromCp1250(column.sample)).x;
    return std::max(heading, sample) * 12 / 10 + 15;
}

void CReportTableList::Show(ReportTable *table) {
    m_table = table;
    // The count drops to zero before the columns go and is set again only once the new ones exist,
    // so no row is asked for while the columns change. A null table leaves the list empty.
    SetItemCount(0);
    DeleteAllColumns();
    if (table == nullptr) return;
    const auto &columns = table->Columns();
    for (size_t i = 0; i < columns.size(); i++) {
        const bool number = table->RowNumbers() && i == 0;
        InsertColumn(static_cast<long>(i), FromCp1250(columns[i].heading), wxLIST_FORMAT_LEFT,
                     number ? 30 : ColumnWidth(columns[i]));
    }
    SetItemCount(static_cast<long>(table->RowCount()));
    Refresh();
}

wxString CReportTableList::OnGetItemText(long item, long column) const {
    if (m_table == nullptr || item < 0 || column < 0) return wxString();
    try {
        const std::vector<std::string> &cells = m_table->Row(static_cast<size_t>(item));
        // A row may have fewer cells than the table has columns; the rest show as blank.
        return static_cast<size_t>(column) < cells.size() ? FromCp1250(cells[static_cast<size_t>(column)])
                                                          : wxString();
    } catch (const CLogDataException &e) {
        // Told once, after the paint that found it.
        if (!m_failed) {
            // The flag is set before the message is queued, so the other cells failing in the same
            // paint add no further boxes. The message is copied into the lambda because the
            // exception is gone by the time CallAfter runs it, and a modal box opened here would
            // run inside the paint.
            m_failed = true;
            LogDataMessage message = e.GetMessage();
            const_cast<CReportTableList *>(this)->CallAfter(
                [this, message] { ShowLogDataMessage(message, const_cast<CReportTableList *>(this)); });
        }
        return wxString();
    }
}

std::vector<size_t> CReportTableList::SelectedRows() const {
    std::vector<size_t> rows;
    // GetNextItem searches after the given item, so -1 starts at the first row, and it returns -1
    // when no selected row is left.
    for (long i = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<size_t>(i));
    return rows;
}

// --- the rows a command takes -------------------------------------------------

void ReportTakenRows::ForEachRow(const ReportRowFn &fn) {
    // No selection goes to the table as a null pointer, not as an empty list, to mean all rows.
    m_table.ForEachRow(m_selected.empty() ? nullptr : &m_selected, fn);
}

void ReportTakenRows::ForEachRowCells(const ReportCellsFn &fn) {
    m_table.ForEachRowCells(m_selected.empty() ? nullptr : &m_selected, fn);
}

// Positions count within the taken rows, not within the table: with rows 4, 7 and 9 selected,
// Range(1, 3) gives the cells of rows 7 and 9. With no selection a position is the row number
// itself. An end past Count() is cut off, and an empty range returns without calling the table.
std::vector<std::vector<std::string>> ReportTakenRows::Range(size_t first, size_t end) {
    std::vector<size_t> rows;
    for (size_t i = first; i < end && i < Count(); i++) rows.push_back(m_selected.empty() ? i : m_selected[i]);
    std::vector<std::vector<std::string>> out;
    if (!rows.empty()) m_table.ForEachRow(&rows, [&](const std::vector<std::string> &cells) { out.push_back(cells); });
    return out;
}

// --- the window ---------------------------------------------------------------

CReportViewWindow::CReportViewWindow(wxWindow *parent) : wxPanel(parent, wxID_ANY) {
    m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_HORZ_LAYOUT);
    const wxSize icon(16, 15);
    // Toolkit ids must stay below 32768, so kCopy becomes 2862 and kSave 27603 here; the handler
    // bound below adds the offset back before OnTool compares.
    m_toolbar->AddTool(kCopy - kToolOffset, LoadString(1139), wxArtProvider::GetBitmap(wxART_COPY, wxART_TOOLBAR, icon),
                       CommandToolTip(kCopy));
    m_toolbar->AddTool(kSave - kToolOffset, LoadString(1004),
                       wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_TOOLBAR, icon), CommandToolTip(kSave));
    m_toolbar->Realize();
    m_list = new CReportTableList(this, wxID_ANY);
    m_status = new wxStatusBar(this, wxID_ANY, wxSTB_SIZEGRIP);
    m_status->SetFieldsCount(1);
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_list, 1, wxEXPAND);
    sizer->Add(m_status, 0, wxEXPAND);
    SetSizer(sizer);
    m_toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent &e) { OnTool(e.GetId() + kToolOffset); });
}

// m_table is a member and is destroyed before the base class destroys the child windows, so the
// list would otherwise hold a dangling pointer for a while.
CReportViewWindow::~CReportViewWindow() {
    // The list asks the table for texts until it is gone.
    if (m_list != nullptr) m_list->Show(nullptr);
}

void CReportViewWindow::Build(CLogData *log, const ReportTableRequest &request) {
    m_options = GetLogViewEnvironment().DataOptions();
    // The list lets go of the old table before reset() frees it; in the other order a repaint
    // could read freed memory.
    m_list->Show(nullptr);
    m_table.reset();
    m_status->SetStatusText(Filled(5080, TimeText(request.from), TimeText(request.to)));
    // Without a data set m_table stays null, which is what copying, saving and printing test
    // before they start.
    if (log == nullptr) {
        m_fullTitle.clear();
        return;
    }
    m_table = std::make_unique<ReportTable>(*log, m_options);
    try {
        m_table->Build(request);
    } catch (const CLogDataException &e) {
        // Messages gathered before the failure are shown first, and they have to be taken while
        // the table still exists. The list was detached above and stays empty.
        ShowMessages();
        ShowLogDataMessage(e.GetMessage(), this);
        m_table.reset();
        return;
    }
    ShowMessages();
    // A merged data set has no title of its own: the table names the
    // devices of its columns.
    m_fullTitle = log->m_merged ? log->SourceTitle(request.series) : log->m_fullTitle;
    std::replace(m_fullTitle.begin(), m_fullTitle.end(), '\t', ' ');
    m_list->Show(m_table.get());
}

void CReportViewWindow::ShowMessages() {
    if (m_table == nullptr) return;
    for (const LogDataMessage &m : m_table->TakeMessages()) ShowLogDataMessage(m, this);
}

// The selection is copied at the time of the call, so later clicks in the list don't alter it.
// m_table is dereferenced unchecked: callers make sure that Table() is not null first.
ReportTakenRows CReportViewWindow::TakenRows() const { return ReportTakenRows(*m_table, m_list->SelectedRows()); }

void CReportViewWindow::OnTool(int tool) {
    if (tool == kCopy)
        CopyToClipboard();
    else if (tool == kSave)
        SaveToFile();
}

void CReportViewWindow::CopyToClipboard() {
    if (m_table == nullptr) return;
    ReportTakenRows rows = TakenRows();
    std::string text;
    try {
        // The text is complete before the clipboard is opened, so a row that can't be read leaves
        // the clipboard's old content in place.
        text = ReportClipboardText(rows);
    } catch (const CLogDataException &e) {
        ShowLogDataMessage(e.GetMessage(), this);
        return;
    }
    // The locker closes the clipboard when it leaves scope, and tests false if the clipboard could
    // not be opened.
    wxClipboardLocker locker;
    if (!locker) return;
    // The clipboard takes ownership of the data object, so it is not deleted here. Flush then
    // keeps the text available after the program ends.
    wxTheClipboard->SetData(new wxTextDataObject(FromCp1250(text)));
    wxTheClipboard->Flush();
}

void CReportViewWindow::SaveToFile() {
    if (m_table == nullptr) return;
    LogViewEnvironment &environment = GetLogViewEnvironment();
    FileRequest request;
    request.title = Tr("Zapis raportu do pliku");
    request.filter = "CSV (*.csv)|*.csv|TXT (*.txt)|*.txt|All Files (*.*)|*.*||";
    request.default_extension = "csv";
    request.must_exist = false;
    if (const char *last = cfg_get(environment.ConfigTree(), "options", "last_dir")) request.folder = FromCp1250(last);
    wxString path;
    if (!GetPrompt().SaveFile(request, this, path)) return;

    // The folder is remembered where CP1250 can hold its name.
    const int slash = path.Find('/', true);
    std::string folder;
    if (ToCp1250(slash == wxNOT_FOUND ? path : path.Left(static_cast<size_t>(slash)), folder, nullptr)) {
        cfg_set(environment.ConfigTree(), "options", "last_dir", folder.c_str());
        environment.SaveConfig();
    }

    const std::string file = path.utf8_string();
    // The format follows the name the user ended up with, not the filter picked in the prompt, and
    // the separators depend on that format.
    const ReportFileFormat format = ReportFormatOfPath(file);
    const ReportFileSeparators separators =
        ReportSeparatorsFor(format, m_options.decimal_separator, environment.ListSeparator());
    ReportTakenRows rows = TakenRows();
    const ReportSaveResult result = SaveReportFile(file, rows, format, separators);
    // Message 1585 is shown as plain text; other failures also carry a code, which ShowError
    // receives along with their text.
    if (result.message == 1585)
        MessageBox(LoadString(1585), wxOK | wxICON_ERROR, this);
    else if (!result.ok())
        environment.ShowError(static_cast<uint32_t>(result.code), LoadString(result.message), this);
}

// --- printing -----------------------------------------------------------------

CReportPrintout::CReportPrintout(CReportViewWindow &window)
    : wxPrintout(ReportViewTitle(nullptr)), m_window(window), m_rows(window.TakenRows()) {}

namespace {

// The page in 0.01 mm (y up, from 0 at the page's top edge down) over the
// DC mapped to screen-sized units, as a preview maps it too; texts in the
// print font of 8 points, measured and drawn in the DC's own units.
class PrintPage {
public:
    explicit PrintPage(wxPrintout &printout) : m_dc(*printout.GetDC()) {
        // The mapping has to come first: the page rectangle and all later text extents are in the
        // logical units it sets up.
        printout.MapScreenSizeToPage();
        m_page = printout.GetLogicalPageRect();
        int x = 0, y = 0;
        printout.GetPPIScreen(&x, &y);
        // DC units per 0.01 mm. At 96 units per inch this is about 0.0378, so Logical(2540) is 96
        // and Units(96) is 2540. A DC that reports no resolution counts as 96, which keeps Units
        // from dividing by zero.
        m_k = (y > 0 ? y : 96) / 2540.0;
        m_dc.SetFont(HimetricScope::Font(8));
    }
    int Width() const { return Units(m_page.width); }
    int Height() const { return Units(m_page.height); }
    int Units(int logical) const { return static_cast<int>(std::lround(logical / m_k)); }
    int Logical(int units) const { return static_cast<int>(std::lround(units * m_k)); }
    int TextWidth(const wxString &text) const { return Units(m_dc.GetTextExtent(text).x); }
    // A point of the page in the DC's units.
    wxPoint At(int x, int y) const { return wxPoint(m_page.x + Logical(x), m_page.y - Logical(y)); }

private:
    wxDC &m_dc;
    wxRect m_page;
    double m_k;
};

}  // namespace

// The print framework calls this before it asks for the page range, so GetPageInfo and HasPage can
// rely on m_layout. The rows were fixed when the printout was made, and the same set is counted
// here and read in OnPrintPage.
void CReportPrintout::OnPreparePrinting() {
    wxDC *dc = GetDC();
    ReportTable *table = m_window.Table();
    if (dc == nullptr || table == nullptr) return;
    PrintPage page(*this);
    ReportPrintInput in;
    for (const ReportColumn &c : table->Columns())
        in.widths.push_back(std::max(page.TextWidth(FromCp1250(c.heading)), page.TextWidth(FromCp1250(c.sample))));
    in.page_width = page.Width();
    in.page_height = page.Height();
    wxCoord w = 0, h = 0, descent = 0, leading = 0;
    dc->GetTextExtent("8", &w, &h, &descent, &leading);
    in.line_height = page.Units(h + leading);
    in.title = m_window.FullTitle();
    in.rows = m_rows.Count();
    m_layout = PlanReportPrint(in);
}

void CReportPrintout::GetPageInfo(int *min, int *max, int *from, int *to) {
    *min = 1;
    *from = 1;
    *max = *to = static_cast<int>(m_layout.last_page);
}

bool CReportPrintout::HasPage(int page) { return page >= 1 && static_cast<size_t>(page) <= m_layout.last_page; }

// Returning false stops the print job. That is the answer for a page outside the layout and for
// rows that can't be read, so no exception escapes into the print framework.
bool CReportPrintout::OnPrintPage(int page) {
    wxDC *dc = GetDC();
    ReportTable *table = m_window.Table();
    if (dc == nullptr || table == nullptr || !HasPage(page)) return false;
    PrintPage scope(*this);
    auto [first, end] = m_layout.RowsOf(static_cast<size_t>(page), m_rows.Count());
    std::vector<std::vector<std::string>> rows;
    try {
        // Only this page's rows are fetched, so a long table is never held in memory as a whole
        // for printing.
        rows = m_rows.Range(first, end);
    } catch (const CLogDataException &) {
        return false;
    }
    const ReportPrintPage picture = ReportPrintPageOf(m_layout, static_cast<size_t>(page), table->Headings(), rows);
    dc->SetTextForeground(*wxBLACK);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const ReportPrintText &t : picture.texts) {
        const wxString text = FromCp1250(t.text);
        wxPoint at = scope.At(t.x, t.y);
        // The extent is already in DC units, so the shift is made after At. A text 50 wide placed
        // at 200 starts at 150 when right-aligned and at 175 when centred.
        if (t.align == PrintAlign::kRight) at.x -= dc->GetTextExtent(text).x;
        if (t.align == PrintAlign::kCenter) at.x -= dc->GetTextExtent(text).x / 2;
        dc->DrawText(text, at);
    }
    for (const ReportPrintLine &l : picture.lines) {
        // A thin line can round to 0 units, as a width of 10 does at 96 per inch (0.38), so the
        // pen is kept at least 1 wide.
        dc->SetPen(wxPen(*wxBLACK, std::max(1, scope.Logical(l.width)), wxPENSTYLE_SOLID));
        dc->DrawLine(scope.At(l.x1, l.y1), scope.At(l.x2, l.y2));
    }
    return true;
}

// --- the view -----------------------------------------------------------------

CViewLogDataReport::CViewLogDataReport() = default;

CViewLogDataReport::~CViewLogDataReport() = default;

// The window starts without a table; InitialUpdate builds it later, once the document has its
// request.
bool CViewLogDataReport::OnCreate(wxDocument *doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    wxWindow *frame = MakeFrame(doc, ReportViewTitle(nullptr));
    if (frame == nullptr) return false;
    m_window = new CReportViewWindow(frame);
    return true;
}

void CViewLogDataReport::InitialUpdate() {
    if (m_window == nullptr) return;
    LogDataWindowsDocument *source = Source();
    CLogData *log = LogData();
    // A view without a source document builds from an empty request, and Build itself copes with a
    // null data set.
    m_window->Build(log, source != nullptr ? source->GetReportRequest() : ReportTableRequest{});
    ShowTitled(ReportViewTitle(log));
}

// The table is made once and not rebuilt.
void CViewLogDataReport::OnUpdate(wxView *, wxObject *) {
    if (m_window != nullptr) m_window->List()->Refresh();
}

wxPrintout *CViewLogDataReport::OnCreatePrintout() {
    // The caller owns the printout. It keeps a reference to the window and its table, so it must
    // not outlive them.
    return m_window != nullptr && m_window->Table() != nullptr ? new CReportPrintout(*m_window) : nullptr;
}
