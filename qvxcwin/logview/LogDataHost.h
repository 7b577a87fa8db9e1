// What the log-data windows take from the program: the client options in
// the form the log-data code reads them, and the message boxes of its
// failures.
#pragma once

#include <new>
#include <string>

#include <wx/string.h>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/LogDataOptions.h"

class wxWindow;

// The client options in force (decimal separator, date form, MKT) and the
// string table's texts.
LogDataOptions CurrentLogDataOptions();

// The questions of the log-data code (a password, a new file's
// protection): the program's dialogs unless a test put its own in force
// (nullptr brings the dialogs back).
LogDataPrompt &GetLogDataPrompt();
void SetLogDataPrompt(LogDataPrompt *prompt);

// A log's name as text: a file's path (the file system's UTF-8) or a name
// the program gave (CP1250).
wxString NameText(const std::string &name);

// The message's text: its string-table text with the arguments (names) in
// place of its "%s".
wxString LogDataMessageText(const LogDataMessage &message);
// Shows it in an error box; with the code's text when the message asks.
void ShowLogDataMessage(const LogDataMessage &message);

// Runs a command of a log-data window: a log-data failure is shown and the
// program goes on. False when it failed.
template <typename Command>
bool GuardLogData(Command &&command) {
    try {
        command();
        return true;
    } catch (const CLogDataException &e) {
        ShowLogDataMessage(e.GetMessage());
    } catch (const std::bad_alloc &) {
        ShowLogDataMessage(CLogDataException(8, std::string()).GetMessage());
    }
    return false;
}
