// The histogram window: the distribution of one channel's values as green
// bars, drawn in 0.01 mm with y up on screen and on paper alike, with
// toolbar switches for the axes, percent and descriptions.
#pragma once

#include <memory>

#include <wx/docview.h>
#include <wx/panel.h>
#include <wx/print.h>

#include "qvxcwin/logdata/HistogramModel.h"
#include "qvxcwin/logview/LogDataWindowsDocument.h"
#include "qvxcwin/controls/PrintingView.h"

class HimetricScope;
class wxStatusBar;
class wxToolBar;

// "Histogram (%s)" with the data set's name, or "Histogram".
wxString HistogramViewTitle(const CLogData *log);

// The model's picture in the scope's 0.01 mm, texts measured in the font
// it is drawn with (left selected on the DC).
HistogramPicture HistogramLayout(HimetricScope &scope, const HistogramModel &model);

// Draws the model's picture into a DC area (its logical units, ppi of
// them per inch); on paper the bars keep the DC's brush.
void PaintHistogram(wxDC &dc, const wxRect &area, const wxSize &ppi, const HistogramModel &model, bool printer);

// The picture on screen.
class CHistogramCanvas : public wxWindow {
public:
    CHistogramCanvas(wxWindow *parent, const HistogramModel &model);

private:
    void OnPaint(wxPaintEvent &event);
    const HistogramModel &m_model;
};

// The window's client area: toolbar, picture, status line.
class CHistogramViewWindow : public wxPanel {
public:
    enum Tool {
        kXLimited = 32871,
        kXUnlimited = 32872,
        kYLimited = 32873,
        kYUnlimited = 32874,
        kUnits = 32875,
        kPercent = 32876,
        kBarText = 32877,
        kNoBarText = 32878,
        kInfo = 32879,
        kNoInfo = 32880,
    };

    explicit CHistogramViewWindow(wxWindow *parent);
    ~CHistogramViewWindow() override;

    // Loads or bins the request's histogram (the window's initial update).
    void Build(CLogData *log, const HistogramRequest &request);
    // The data set changed: the statistics again, then a new picture.
    void DataChanged(CLogData *log);
    void OnTool(int tool);
    // The tool of each pair that is in force.
    bool IsChecked(int tool) const;

    HistogramModel &Model() { return *m_model; }
    CHistogramCanvas *Canvas() const { return m_canvas; }
    wxToolBar *ToolBar() const { return m_toolbar; }
    wxStatusBar *StatusBar() const { return m_status; }

private:
    void UpdateTools();

    LogDataOptions m_options;
    std::unique_ptr<HistogramModel> m_model;
    wxToolBar *m_toolbar = nullptr;
    CHistogramCanvas *m_canvas = nullptr;
    wxStatusBar *m_status = nullptr;
};

// One page.
class CHistogramPrintout : public wxPrintout {
public:
    explicit CHistogramPrintout(const HistogramModel &model);
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int *min, int *max, int *from, int *to) override;

private:
    const HistogramModel &m_model;
};

class CViewLogDataHistogram : public CLogDataChildView, public PrintingView {
public:
    CViewLogDataHistogram();
    ~CViewLogDataHistogram() override;

    CHistogramViewWindow *Window() const { return m_window; }

    bool OnCreate(wxDocument *doc, long flags) override;
    // The document's request: title, histogram, first paint.
    void InitialUpdate();
    // The data set or the options changed.
    void OnUpdate(wxView *sender, wxObject *hint) override;
    wxPrintout *OnCreatePrintout() override;

private:
    CHistogramViewWindow *m_window = nullptr;
};
