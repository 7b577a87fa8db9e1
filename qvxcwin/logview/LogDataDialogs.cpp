#include "qvxcwin/logview/LogDataDialogs.h"

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/graph/CGraphCtrl.h"
#include "qvxcwin/graph/CViewLogDataGraph.h"
#include "qvxcwin/graph/GraphDialogForm.h"
#include "qvxcwin/logdata/AnalysisChoice.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/report/CDialogSheet.h"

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

bool LogDataDialogs::Report(wxWindow *, ReportDialogValues &values) {
    // Without the dialog a report shows every record series.
    if (values.series.empty() && values.log != nullptr) values.series = RecordSeriesNames(*values.log);
    return true;
}

bool LogDataDialogs::HistogramSettings(wxWindow *, HistogramDialogValues &) { return true; }

bool LogDataDialogs::Range(wxWindow *, RangeDialogValues &values) {
    values.preset = 0;
    return true;
}

bool LogDataDialogs::Calculation(wxWindow *parent, CalcDialogValues &) {
    not_there_yet(parent, "CDialogLogDataCalc");
    return false;
}

void LogDataDialogs::Sheets(wxWindow *parent, CLogData &log) {
    CDialogSheet dialog(parent, log);
    dialog.ShowModal();
}

void LogDataDialogs::Graph(wxWindow *parent, CDocLogData &document) {
    GraphDialogForm form;
    form.m_logData = document.GetLogData();
    if (form.m_logData == nullptr || !RunGraphSettings(parent, form)) return;
    auto *view = dynamic_cast<CViewLogDataGraph *>(document.OpenWindow("CViewLogDataGraph"));
    if (view == nullptr) return;
    // The graph takes the dialog's choice before its first update.
    GraphModel &graph = view->Graph().model();
    graph.m_timeFrom = form.m_from;
    graph.m_timeTo = form.m_to;
    graph.m_rangePreset = form.m_preset;
    graph.m_schemaName = form.m_profileName;
    graph.m_windowSpan = form.m_xAxisMode == 1 ? int64_t{form.m_xAxisLength} * 60 : 0;
    graph.m_fixedStep = form.m_xAxisMode == 2 ? int64_t{form.m_xAxisStep} * 60 : 0;
    graph.m_seriesList.CopyFrom(form.m_seriesList);
    view->InitialUpdate();
}

LogDataDialogs &GetLogDataDialogs() { return *g_dialogs; }

void SetLogDataDialogs(LogDataDialogs *dialogs) { g_dialogs = dialogs != nullptr ? dialogs : &g_defaults; }
