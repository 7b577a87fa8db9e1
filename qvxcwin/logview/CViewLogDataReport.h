// The report table window: record series of the data set side by side in a
// virtual list (rows made as they are shown), copied to the clipboard,
// saved as CSV or text, printed in column groups.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/print.h>

#include "qvxcwin/controls/PrintableView.h"
#include "qvxcwin/logdata/ReportPrintLayout.h"
#include "qvxcwin/logdata/ReportTable.h"
#include "qvxcwin/logview/LogDataWindowsDocument.h"

class wxStatusBar;
class wxToolBar;

// "Raport z historii pomiarów (%s)" with the data set's name, or without.
wxString ReportViewTitle(const CLogData *log);

// The list: one item per table row, texts asked for as they are shown.
class CReportTableList : public wxListCtrl {
public:
    CReportTableList(wxWindow *parent, wxWindowID id);
    // Columns from the table (widths as the list measures its texts) and
    // its row count.
    void Show(ReportTable *table);
    // Selects every row (Ctrl+A).
    void SelectAll();
    // The selected rows in list order.
    std::vector<size_t> SelectedRows() const;
    // A column's width: the wider of heading and sample, x 12 / 10 + 15.
    int ColumnWidth(const ReportColumn &column) const;

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    ReportTable *m_table = nullptr;
    mutable bool m_failed = false;
};

// The rows a command takes: the selected ones when any row is selected,
// else all.
class ReportTakenRows : public ReportRows {
public:
    ReportTakenRows(ReportTable &table, std::vector<size_t> selected)
        : m_table(table), m_selected(std::move(selected)) {}
    std::vector<std::string> Headings() const override { return m_table.Headings(); }
    void ForEachRow(const ReportRowFn &fn) override;
    void ForEachRowCells(const ReportCellsFn &fn) override;
    size_t Count() const { return m_selected.empty() ? m_table.RowCount() : m_selected.size(); }
    // The cells of taken rows [first, end).
    std::vector<std::vector<std::string>> Range(size_t first, size_t end);

private:
    ReportTable &m_table;
    std::vector<size_t> m_selected;
};

// The window's client area: toolbar ("Kopiuj", "Zapisz"), list, status
// line.
class CReportViewWindow : public wxPanel {
public:
    enum Tool { kCopy = 32862, kSave = 57603 };

    explicit CReportViewWindow(wxWindow *parent);
    ~CReportViewWindow() override;

    // Builds the table of a request over the data set (the window shows
    // it until it closes).
    void Build(CLogData *log, const ReportTableRequest &request);

    // "Kopiuj": the taken rows as text on the clipboard.
    void CopyToClipboard();
    // "Zapisz": a CSV or text file chosen through the prompt.
    void SaveToFile();
    void OnTool(int tool);

    CReportTableList *List() const { return m_list; }
    wxToolBar *ToolBar() const { return m_toolbar; }
    wxStatusBar *StatusBar() const { return m_status; }
    ReportTable *Table() const { return m_table.get(); }
    const std::string &FullTitle() const { return m_fullTitle; }
    ReportTakenRows TakenRows() const;
    const LogDataOptions &Options() const { return m_options; }

private:
    void ShowMessages();

    LogDataOptions m_options;
    std::unique_ptr<ReportTable> m_table;
    std::string m_fullTitle;
    wxToolBar *m_toolbar = nullptr;
    CReportTableList *m_list = nullptr;
    wxStatusBar *m_status = nullptr;
};

// The table on paper: the title lines on every page, the first column on
// every page, the other columns in groups that fit across.
class CReportPrintout : public wxPrintout {
public:
    explicit CReportPrintout(CReportViewWindow &window);
    void OnPreparePrinting() override;
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override;
    void GetPageInfo(int *min, int *max, int *from, int *to) override;
    const ReportPrintLayout &Layout() const { return m_layout; }

private:
    CReportViewWindow &m_window;
    ReportTakenRows m_rows;
    ReportPrintLayout m_layout;
};

class CViewLogDataReport : public CLogDataChildView, public PrintableView {
public:
    CViewLogDataReport();
    ~CViewLogDataReport() override;

    CReportViewWindow *Window() const { return m_window; }

    bool OnCreate(wxDocument *doc, long flags) override;
    // The document's request: title, table, first paint.
    void InitialUpdate();
    void OnUpdate(wxView *sender, wxObject *hint) override;
    wxPrintout *OnCreatePrintout() override;
    bool CanPrint() const override { return m_window != nullptr && m_window->Table() != nullptr; }

private:
    CReportViewWindow *m_window = nullptr;
};
