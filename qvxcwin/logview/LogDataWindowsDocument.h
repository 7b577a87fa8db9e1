// What the report table and histogram windows need of their document (the
// log-data document implements it): the data set and the request that the
// command opening the window stored.
#pragma once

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
