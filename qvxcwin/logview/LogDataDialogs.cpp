/*
 * Runs the analysis dialogs through one replaceable object. Callers get it from GetLogDataDialogs
 * and call its virtual methods, and these defaults open the program's dialogs. Graph goes further:
 * it also opens a graph window and carries the chosen settings into it.
 */
#include "qvxcwin/logview/LogDataDialogs.h"

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/graph/CGraphCtrl.h"
#include "qvxcwin/graph/CViewLogDataGraph.h"
#include "qvxcwin/graph/GraphDialogForm.h"
#include "qvxcwin/logview/AnalysisDialogs.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/report/CDialogSheet.h"

namespace {

LogDataDialogs g_defaults;
// Never null: SetLogDataDialogs turns null into the defaults. The object is not owned, so it must
// live until another one is set.
LogDataDialogs *g_dialogs = &g_defaults;

}  // namespace

LogDataDialogs::~LogDataDialogs() = default;

bool LogDataDialogs::Report(wxWindow *parent, ReportDialogValues &values) { return RunReportDialog(parent, values); }

bool LogDataDialogs::HistogramSettings(wxWindow *parent, HistogramDialogValues &values) {
    return RunHistogramSettingsDialog(parent, values);
}

bool LogDataDialogs::Range(wxWindow *parent, RangeDialogValues &values) { return RunRangeDialog(parent, values); }

bool LogDataDialogs::Calculation(wxWindow *parent, CalcDialogValues &values) { return RunCalcDialog(parent, values); }

void LogDataDialogs::Sheets(wxWindow *parent, CLogData &log) {
    CDialogSheet dialog(parent, log);
    dialog.ShowModal();
}

void LogDataDialogs::Graph(wxWindow *parent, CDocLogData &document) {
    GraphDialogForm form;
    form.m_logData = document.GetLogData();
    // Settings are asked for before any window opens, so Cancel leaves no empty graph window
    // behind.
    if (form.m_logData == nullptr || !RunGraphSettings(parent, form)) return;
    auto *view = dynamic_cast<CViewLogDataGraph *>(document.OpenWindow("CViewLogDataGraph"));
    if (view == nullptr) return;
    // The graph takes the dialog's choice before its first update.
    GraphModel &graph = view->Graph().model();
    graph.m_timeFrom = form.m_from;
    graph.m_timeTo = form.m_to;
    graph.m_rangePreset = form.m_preset;
    graph.m_schemaName = form.profiles.m_profileName;
    graph.SetTimeAxisMode(form.m_xAxisMode, form.XAxisMinutes());
    graph.m_seriesList.CopyFrom(form.m_seriesList);
    // This comes last because the view's first update works from the model filled in above.
    view->InitialUpdate();
}

LogDataDialogs &GetLogDataDialogs() { return *g_dialogs; }

void SetLogDataDialogs(LogDataDialogs *dialogs) { g_dialogs = dialogs != nullptr ? dialogs : &g_defaults; }
