// The main window of the log-data document: a tab per kind of directory
// entry of the data set, each a list, with a toolbar that starts the
// analysis windows through the document and a status line with the
// counts of the shown page.
#pragma once

#include <vector>

#include <wx/docview.h>

#include "qvxcwin/logview/LogDataPages.h"

class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxToolBar;
class CChildFrame;
class CDocLogData;

// The toolbar's commands.
enum LogDataViewCommand {
    kCmdLogInfo = 32918,
    kCmdLogGraph = 32882,
    kCmdLogReport = 32881,
    kCmdLogHistogram = 32883,
    kCmdLogSheets = 32981,
    kCmdLogSave = 32884,
    kCmdLogCalc = 32956,
};

class CViewLogData : public wxView {
public:
    CViewLogData();

    // The frame with its toolbar and status line, the tabs, and the first
    // content (the first tab selected).
    bool OnCreate(wxDocument *doc, long flags) override;
    void OnDraw(wxDC *) override {}
    // Rebuilds the pages (once the window is there).
    void OnUpdate(wxView *sender, wxObject *hint) override;
    // Closing the data set's window closes the windows on it (after asking)
    // and the data set.
    bool OnClose(bool delete_window) override;

    // Clears and refills every page from the data set; the "Historia" tab
    // is selected when there is one. A log-data failure is shown and ends
    // the rebuild, the pages keeping what they got.
    void Rebuild();
    void SelectPage(int index);
    // -1 without a selected tab.
    int GetCurrentPageKind() const;
    void SetStatusText(const wxString &text);

    // A toolbar command, as its button runs it; whether it is enabled.
    void DoCommand(int command);
    bool IsCommandEnabled(int command) const;
    // What a double click on a row of the shown page does.
    void OnDoubleClick();
    // The shown page's action (histogram, alarm window).
    void DoAction();

    CDocLogData *GetLogDocument() const;
    wxNotebook *Tabs() const { return m_tabs; }
    // The list of the page at a tab.
    wxListCtrl *List(size_t index) const { return m_lists[index]; }
    const LogDataPageList &Pages() const { return m_pages; }
    CChildFrame *Frame() const { return m_frame; }

private:
    // Makes the windows of pages the model has and the view not yet.
    void SyncPages();
    void FillList(size_t index);
    std::vector<int> SelectedRows(size_t index) const;

    CChildFrame *m_frame = nullptr;
    wxNotebook *m_tabs = nullptr;
    std::vector<wxListCtrl *> m_lists;
    LogDataPageList m_pages;
    bool m_initialised = false;
};
