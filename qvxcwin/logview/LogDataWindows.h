// Makes the log-data windows part of the program: the document and view
// classes of the log-data templates, and the opening of files and
// read-outs into the one global data set.
#pragma once

#include <memory>

#include "qvxcwin/app/LogDataOpener.h"

// The classes of the log-data templates; call before the templates make
// their first document.
void InstallLogDataWindows();

// Merges a file or a read-out into the global data set: the data set's
// document (made at the first opening) refreshes its windows and its
// window comes to the front.
class CLogDataOpener : public LogDataOpener {
public:
    wxDocument *Open(const LogDataSource &source) override;
    bool CloseDocuments() override;
};
