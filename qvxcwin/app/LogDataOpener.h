// How the application hands data to the global log-data set: a file path,
// or a log that a device read-out built in memory.
#pragma once

#include <memory>

#include <wx/string.h>

class CLogDataNoFile;
class wxDocument;

struct LogDataSource {
    wxString path;                     // a file, when memory is null
    CLogDataNoFile *memory = nullptr;  // a read-out's log
    // Shown when the source adds nothing to the data set (empty: the
    // general message naming the file).
    wxString nothing_added{};
};

class LogDataOpener {
public:
    virtual ~LogDataOpener();
    // Merges the source into the global data set and refreshes its
    // documents; the last document refreshed, or nullptr. Failures are
    // reported to the user here.
    virtual wxDocument *Open(const LogDataSource &source) = 0;
    // Closes the documents of the global data set, each asking first when it
    // holds data that exist nowhere else; false when the user kept one open.
    virtual bool CloseDocuments() = 0;
};

// The program's opener of log data, or nullptr (in tests, and before the
// application has one).
LogDataOpener *ProgramLogDataOpener();
