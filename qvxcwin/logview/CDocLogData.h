// The document of the one global data set: every opened file and read-out
// is merged into its data set and shown in its windows. It stores nothing
// itself; its commands run the analysis dialogs, open the windows on the
// data set and write a time range of it into a new file, and it holds the
// requests that those windows read when they open.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/docview.h>

#include "qvxcwin/graph/CViewLogDataGraph.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/logview/LogDataWindowsDocument.h"

class CDocLogData : public wxDocument, public LogDataGraphDocument, public LogDataWindowsDocument {
public:
    CDocLogData();
    ~CDocLogData() override;

    // The data set is there before the first view: OnOpenDocument runs
    // first.
    bool OnCreate(const wxString &path, long flags) override;
    // The path is ignored: the application's data set, created when there
    // is none (a failure shows its message and fails the opening).
    bool OnOpenDocument(const wxString &path) override;
    bool OnNewDocument() override { return false; }
    bool OnSaveDocument(const wxString &) override { return false; }
    // The data set is modified while it holds a read-out that exists
    // nowhere else (never saved). Every close of the document, by whatever
    // path, asks first: "Tak" saves it (ExportRange; its cancel keeps the
    // document open), "Nie" lets it go, "Anuluj" keeps it open.
    bool OnSaveModified() override;
    // Closes the data set (its contents are gone), then the document.
    bool OnCloseDocument() override;
    bool IsClosed() const { return m_closed; }

    CLogData *GetLogData() const { return m_logData; }
    CLogData *GetGraphLogData() override { return m_logData; }
    CLogData *GetWindowsLogData() override { return m_logData; }
    ReportTableRequest GetReportRequest() override;
    HistogramRequest GetHistogramRequest() override;
    // The data set this document made, into which the openings merge.
    std::unique_ptr<CLogData> &OwnedDataSet() { return m_ownedSet; }

    // Commands. They throw CLogDataException; their callers show it.
    void ShowGraph();
    void ShowReport();
    void OpenAlarmWindow(const char *name);
    void OpenSoftAlarmWindow(const char *name);
    void ShowHistogram(const char *name, int kind);
    void ShowInfo();
    void ShowSheets();
    // A time range of the data set into a new file; once written, the data
    // set is no longer modified.
    SaveResult ExportRange();
    void ComputePeriodStatistics();
    void ReloadHeader();

    // Whether the frame of the view may close: closing the data set's own
    // view asks (string 5074) whether the other windows on it may close
    // too, and closes them.
    bool CanCloseFrame(wxView *closing);

    // A new window of a template on this document; nullptr when the
    // template is missing or its window cannot be made.
    wxView *OpenWindow(const char *view);

    // Requests for the windows the commands open.
    std::vector<std::string> m_seriesNames;
    std::optional<std::string> m_alarmSeries;
    std::optional<std::string> m_softAlarmSeries;
    std::string m_histogramEntry;
    int m_histogramKind = 0;
    int32_t m_histogramLower = 0;
    int32_t m_histogramUpper = 0;
    int32_t m_histogramStep = 0;
    int32_t m_histogramDecimals = 0;
    int64_t m_timeFrom = 0;
    int64_t m_timeTo = 0;
    int m_reportRowNumbers = 0;

private:
    // First and last record time of the data set.
    void RecordRange(int64_t *from, int64_t *to);
    wxWindow *DialogParent() const;
    // Tells every view that the data set changed.
    void PostDataChanged();

    std::unique_ptr<CLogData> m_ownedSet;
    CLogData *m_logData = nullptr;
    bool m_closed = false;
};

// The application's data set, nullptr until the first opening and after
// its document closed.
CLogData *GetAppLogData();
// The document that shows it, or nullptr.
CDocLogData *FindLogDataDocument(wxDocManager *manager);
