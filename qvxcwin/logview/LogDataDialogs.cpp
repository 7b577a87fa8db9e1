#include "qvxcwin/logview/LogDataDialogs.h"

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/logview/CDocLogData.h"

namespace {

void not_there_yet(wxWindow *parent, const char *dialog) {
    MessageBox(wxString::Format(wxString::FromUTF8("Okno %s nie jest jeszcze dostępne w tej wersji programu."),
                                dialog),
               wxOK | wxICON_INFORMATION, parent);
}

LogDataDialogs g_defaults;
LogDataDialogs *g_dialogs = &g_defaults;

}  // namespace

LogDataDialogs::~LogDataDialogs() = default;

bool LogDataDialogs::Report(wxWindow *, ReportDialogValues &) { return true; }

bool LogDataDialogs::HistogramSettings(wxWindow *, HistogramDialogValues &) { return true; }

bool LogDataDialogs::Range(wxWindow *, RangeDialogValues &values) {
    values.preset = 0;
    return true;
}

bool LogDataDialogs::Calculation(wxWindow *parent, CalcDialogValues &) {
    not_there_yet(parent, "CDialogLogDataCalc");
    return false;
}

void LogDataDialogs::Sheets(wxWindow *parent, CLogData &) { not_there_yet(parent, "CDialogSheet"); }

void LogDataDialogs::Graph(wxWindow *, CDocLogData &document) { document.OpenWindow("CViewLogDataGraph"); }

LogDataDialogs &GetLogDataDialogs() { return *g_dialogs; }

void SetLogDataDialogs(LogDataDialogs *dialogs) { g_dialogs = dialogs != nullptr ? dialogs : &g_defaults; }
