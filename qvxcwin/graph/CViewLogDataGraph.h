// The graph window of the log data: a child frame with its own toolbar and
// status line around one graph, printed on one page.
#pragma once

#include <functional>

#include <wx/docview.h>
#include <wx/panel.h>
#include <wx/print.h>

#include "qvxcwin/graph/CGraphCtrl.h"
#include "qvxcwin/controls/PrintingView.h"

class wxStatusBar;
class wxToolBar;
class CLogData;

// What the graph view needs of its document (the log-data document
// implements it): the data set the graph draws.
class LogDataGraphDocument {
public:
    virtual ~LogDataGraphDocument();
    virtual CLogData *GetGraphLogData() = 0;
};

// The window title: string 1144 with the data set's name, 1145 without one.
wxString GraphViewTitle(const CLogData *log);

// The view's client area: toolbar, graph and status line.
class CGraphViewWindow : public wxPanel {
public:
    enum Tool {
        kSettings = 32868,
        kOptions = 32980,
        kInfo = 32888,
        kLegend = 32887,
        kMinMax = 32970,
        kZoomIn = 32971,
        kZoomOut = 32972,
        kPrint = 57607,
    };

    // The graph is constructed by the view; its window is made here.
    CGraphViewWindow(wxWindow *parent, CGraphCtrl *graph);
    // The graph window and its short context menu; false when the window
    // cannot be made. Once made, the graph is this panel's child and goes
    // with it.
    bool CreateGraph();
    // The graph's data and its first reading of them; a log-data failure
    // is thrown.
    void LoadGraph(CLogData *log);

    wxToolBar *ToolBar() const { return m_toolbar; }
    wxStatusBar *StatusBar() const { return m_status; }
    CGraphCtrl *Graph() const { return m_graph; }

    void OnTool(int tool);
    // Check marks of the toggle buttons.
    bool IsChecked(int tool) const;
    void UpdateTools();

    // What "Drukuj" does (the view prints).
    std::function<void()> on_print;

private:
    CGraphCtrl *m_graph;
    wxToolBar *m_toolbar = nullptr;
    wxStatusBar *m_status = nullptr;
};

// One page: the graph in black axes on white, on the printer's page.
class CGraphPrintout : public wxPrintout {
public:
    explicit CGraphPrintout(CGraphCtrl &graph, const wxString &title = "Wykres");
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int *min, int *max, int *from, int *to) override;

private:
    CGraphCtrl &m_graph;
};

class CViewLogDataGraph : public wxView, public PrintingView {
public:
    CViewLogDataGraph();
    ~CViewLogDataGraph() override;

    // The graph: its members are set by the document before InitialUpdate.
    CGraphCtrl &Graph() { return *m_graph; }
    CGraphViewWindow *Window() const { return m_window; }

    bool OnCreate(wxDocument *doc, long flags) override;
    // After the document set the graph's range, mode and series: title,
    // graph window, data and the first draw.
    void InitialUpdate();
    void OnDraw(wxDC *dc) override;
    void OnUpdate(wxView *sender, wxObject *hint) override;
    // The data set or the options changed: the next paint draws afresh.
    void OnDataChanged();
    wxPrintout *OnCreatePrintout() override;
    bool OnClose(bool delete_window) override;

private:
    CGraphCtrl *m_graph;
    CGraphViewWindow *m_window = nullptr;
    // The graph window exists: the frame owns the graph, not the view.
    bool m_graphPlaced = false;
};
