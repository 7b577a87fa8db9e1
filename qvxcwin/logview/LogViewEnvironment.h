// What the log-data windows take from the program: the client options
// they format with, the client configuration (last folder, analysis
// profiles) and its saving, and the program's error box. The default reads
// the program's client options when they are the format options in force,
// else the format options and a tree in memory.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "common/cfg_tree.h"
#include "qvxcwin/logdata/LogDataOptions.h"

class wxWindow;

class LogViewEnvironment {
public:
    LogViewEnvironment();
    virtual ~LogViewEnvironment();
    LogViewEnvironment(const LogViewEnvironment &) = delete;
    LogViewEnvironment &operator=(const LogViewEnvironment &) = delete;

    // Decimal separator, date form and MKT constants, read afresh.
    virtual LogDataOptions DataOptions() const;
    // The list separator option: 0 the system's, 1 ';', 2 tab.
    virtual int ListSeparator() const;
    virtual cfg_tree_t *ConfigTree();
    // Writes the configuration file; 0, or the code after the program's
    // own message.
    virtual int SaveConfig();
    // The program's error box: the message, then the code and its text.
    virtual void ShowError(uint32_t code, const wxString &message, wxWindow *parent);

private:
    cfg_tree_t m_tree;
};

LogViewEnvironment &GetLogViewEnvironment();
// nullptr brings the default back.
void SetLogViewEnvironment(LogViewEnvironment *environment);

// Shows a message the log-data code left (its text: LogDataMessageText):
// with the code's text through the error box when it has one,
// else as an error message box.
void ShowLogDataMessage(const LogDataMessage &message, wxWindow *parent);

// The string-table text of a number in CP1250 (kept for the program's
// run), nullptr when the table has none: the log-data code's texts.
const char *LogViewText(int id);
// The date and time text of the format options' form, CP1250: what the
// log-data code shows times with.
std::string LogViewDateTimeText(int64_t time);
// The same form in halves (DateTimeTexts makes a text per day and second).
class DateTimeForm;
const DateTimeForm &LogViewDateTimeForm();
