// The analysis dialogs that the log-data document runs: each gets the
// values the document fills in and gives the user's choice back on OK. The
// program puts the dialogs it has in force; the defaults stand in for
// those that are not part of it yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvxcwin/logdata/LogDataStatistics.h"

class wxWindow;
class CDocLogData;
class CLogData;

// The report dialog: series and time range of a report table.
struct ReportDialogValues {
    CLogData *log = nullptr;
    std::vector<std::string> series;
    bool select_all = false;
    int64_t from = 0;
    int64_t to = 0;
};

// The histogram settings of a record series: bins as fixed-point values at
// the series' decimals, and the time range.
struct HistogramDialogValues {
    CLogData *log = nullptr;
    std::string unit;
    int decimals = 0;
    int32_t step = 1;
    int32_t lower = 0;
    int32_t upper = 0;
    int64_t from = 0;
    int64_t to = 0;
};

// The time-range chooser; preset 0 is "wszystko".
struct RangeDialogValues {
    CLogData *log = nullptr;
    bool write = false;
    int preset = 0;
    int64_t from = 0;
    int64_t to = 0;
};

// The calculation dialog: which statistics of which series over what.
struct CalcDialogValues {
    CLogData *log = nullptr;
    bool select_all = false;
    PeriodStatisticsRequest request;
};

class LogDataDialogs {
public:
    virtual ~LogDataDialogs();
    // Each returns false on Cancel. The defaults accept what they are given
    // (the range chooser "wszystko", the report every record series when
    // given none), except those with nothing to accept, which tell that
    // they are not there yet.
    virtual bool Report(wxWindow *parent, ReportDialogValues &values);
    virtual bool HistogramSettings(wxWindow *parent, HistogramDialogValues &values);
    virtual bool Range(wxWindow *parent, RangeDialogValues &values);
    virtual bool Calculation(wxWindow *parent, CalcDialogValues &values);
    // The report sheets of the data set; the default is the sheet dialog,
    // modal.
    virtual void Sheets(wxWindow *parent, CLogData &log);
    // The graph dialog, then the graph window on the document.
    virtual void Graph(wxWindow *parent, CDocLogData &document);
};

LogDataDialogs &GetLogDataDialogs();
// nullptr brings the defaults back.
void SetLogDataDialogs(LogDataDialogs *dialogs);
