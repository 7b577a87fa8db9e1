// What the report table and histogram windows need of their document (the
// log-data document implements it): the data set and the request that the
// command opening the window stored.
#pragma once

#include <wx/docview.h>

#include "qvxcwin/logdata/HistogramModel.h"
#include "qvxcwin/logdata/ReportTable.h"

class LogDataWindowsDocument {
public:
    virtual ~LogDataWindowsDocument();
    // The data set; nullptr when there is none.
    virtual CLogData *GetWindowsLogData() = 0;
    // The series, time range and row numbering of the next report window.
    virtual ReportTableRequest GetReportRequest() = 0;
    // The entry, kind, bins and time range of the next histogram window.
    virtual HistogramRequest GetHistogramRequest() = 0;
};

// What the report table and histogram views share: a child frame of the
// main frame, the ties to their document, closing.
class CLogDataChildView : public wxView {
public:
    // The window paints itself.
    void OnDraw(wxDC *) override {}
    bool OnClose(bool delete_window) override;

protected:
    // A child frame of the main frame (nullptr without one); the view's
    // window goes into it.
    wxWindow *MakeFrame(wxDocument *doc, const wxString &title);
    // The document as the windows see it, and its data set; nullptr when
    // there is none.
    LogDataWindowsDocument *Source();
    CLogData *LogData();
    // Retitles the frame and shows it.
    void ShowTitled(const wxString &title);
};
