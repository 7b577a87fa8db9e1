/*
 * Connects the one global data set to the document framework and runs the commands on it. A
 * typical command fills a values struct, runs a dialog on it, copies the accepted values into the
 * request fields and opens a window, which reads them back through GetReportRequest or
 * GetHistogramRequest. The document that creates the set owns it, while g_set and m_logData are
 * plain pointers to it. Commands let CLogDataException pass to their callers, whereas opening,
 * closing and the save question catch it themselves.
 */
#include "qvxcwin/logview/CDocLogData.h"

#include <wx/app.h>

#include "common/cfg_tree.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/app/ViewEvents.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/logview/CDialogLogDataInfo.h"
#include "qvxcwin/logview/CViewLogData.h"
#include "qvxcwin/logview/CViewLogDataHistogram.h"
#include "qvxcwin/logview/CViewLogDataReport.h"
#include "qvxcwin/logview/LogDataDialogs.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/logview/LogDataPages.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Does not own the set; that is the m_ownedSet of the document that created it.
CLogData *g_set = nullptr;

}  // namespace

CLogData *GetAppLogData() { return g_set; }

CDocLogData *FindLogDataDocument(wxDocManager *manager) {
    if (manager == nullptr) return nullptr;
    for (wxList::compatibility_iterator d = manager->GetDocuments().GetFirst(); d; d = d->GetNext())
        if (auto *doc = dynamic_cast<CDocLogData *>(static_cast<wxDocument *>(d->GetData()))) return doc;
    return nullptr;
}

CDocLogData::CDocLogData() = default;

CDocLogData::~CDocLogData() {
    // Runs before the member m_ownedSet is destroyed, so GetAppLogData does not hand out a pointer
    // to a freed set.
    if (g_set != nullptr && g_set == m_logData) g_set = nullptr;
}

bool CDocLogData::OnCreate(const wxString &path, long flags) {
    // The base call below creates the first view, which reads the data set while it is being made,
    // so the set has to exist by then.
    if (!OnOpenDocument(path)) return false;
    return wxDocument::OnCreate(path, flags);
}

bool CDocLogData::OnOpenDocument(const wxString &) {
    // When a set already exists it is shared, and this document's m_ownedSet stays empty.
    if (g_set == nullptr) {
        try {
            m_ownedSet = CLogData::CreateGlobal(CurrentLogDataOptions());
        } catch (const CLogDataException &e) {
            ShowLogDataMessage(e.GetMessage());
            return false;
        }
        g_set = m_ownedSet.get();
    }
    m_logData = g_set;
    return true;
}

bool CDocLogData::OnCloseDocument() {
    // Set first, because the views are asked to close as well and CViewLogData::OnClose must then
    // let its window go without closing the document again.
    m_closed = true;
    if (m_logData != nullptr) {
        try {
            m_logData->Close();
        } catch (const CLogDataException &e) {
            // A failed close is reported, but the document still closes.
            ShowLogDataMessage(e.GetMessage());
        }
    }
    return wxDocument::OnCloseDocument();
}

wxWindow *CDocLogData::DialogParent() const {
    if (wxView *view = GetFirstView(); view != nullptr && view->GetFrame() != nullptr) return view->GetFrame();
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

void CDocLogData::RecordRange(int64_t *from, int64_t *to) {
    // m_logData must not be null here; the commands test it before they call this.
    m_logData->Check(qdm_first_time(m_logData, nullptr, from));
    m_logData->Check(qdm_last_time(m_logData, nullptr, to));
}

void CDocLogData::PostDataChanged() {
    // The events are queued, so the views rebuild later from the event loop and not in the middle
    // of the command. wxQueueEvent takes ownership, hence a new event for each view.
    for (wxList::compatibility_iterator v = GetViews().GetFirst(); v; v = v->GetNext())
        wxQueueEvent(static_cast<wxView *>(v->GetData()), new wxCommandEvent(EVT_VIEW_DATA_CHANGED));
}

wxView *CDocLogData::OpenWindow(const char *view) {
    CDocTemplate *t = FindDocTemplate(view);
    return t != nullptr ? t->CreateView(this, 0) : nullptr;
}

ReportTableRequest CDocLogData::GetReportRequest() {
    ReportTableRequest request;
    request.series = m_seriesNames;
    request.from = m_timeFrom;
    request.to = m_timeTo;
    request.row_numbers = m_reportRowNumbers != 0;
    return request;
}

HistogramRequest CDocLogData::GetHistogramRequest() {
    HistogramRequest request;
    request.entry = m_histogramEntry;
    request.kind = m_histogramKind;
    request.lower = m_histogramLower;
    request.upper = m_histogramUpper;
    request.step = m_histogramStep;
    request.decimals = m_histogramDecimals;
    request.from = m_timeFrom;
    request.to = m_timeTo;
    return request;
}

void CDocLogData::ShowGraph() {
    if (m_logData == nullptr) return;
    GetLogDataDialogs().Graph(DialogParent(), *this);
}

void CDocLogData::ShowReport() {
    if (m_logData == nullptr) return;
    ReportDialogValues values;
    values.log = m_logData;
    values.series = m_seriesNames;
    values.select_all = m_logData->m_captionsFromProducer && !m_logData->m_captions[0].empty();
    RecordRange(&values.from, &values.to);
    // Cancelling leaves the time range of the previous request as it was.
    if (!GetLogDataDialogs().Report(DialogParent(), values)) return;
    m_timeFrom = values.from;
    m_timeTo = values.to;
    m_seriesNames = values.series;
    // The window copies the list in its initial update, before it empties.
    if (auto *view = dynamic_cast<CViewLogDataReport *>(OpenWindow("CViewLogDataReport"))) view->InitialUpdate();
    m_seriesNames.clear();
}

void CDocLogData::OpenAlarmWindow(const char *name) {
    // A null name, which the toolbar command passes, is stored as no value and so stays distinct
    // from an empty name.
    m_alarmSeries = name != nullptr ? std::optional<std::string>(name) : std::nullopt;
    OpenWindow("CViewLogDataAlarms");
}

void CDocLogData::OpenSoftAlarmWindow(const char *name) {
    m_softAlarmSeries = name != nullptr ? std::optional<std::string>(name) : std::nullopt;
    OpenWindow("CViewLogDataSoftAlarms");
}

void CDocLogData::ShowHistogram(const char *name, int kind) {
    if (m_logData == nullptr || name == nullptr) return;
    m_histogramEntry = name;
    m_histogramKind = kind;
    if (kind == QDM_RECORDS) {
        const qdb_entry_t *entry = m_logData->FindEntry(QDM_RECORDS, name);
        if (entry == nullptr) return;
        qdm_descriptor_t d;
        m_logData->Check(qdm_descriptor_parse(&d, entry->text));
        HistogramDialogValues values;
        values.log = m_logData;
        values.unit = d.unit;
        values.decimals = qdm_type_decimals(d.type);
        // One whole unit, expressed in the integer scale of the values: with 2 decimals the step
        // grows from 1 to 10 to 100, which stands for 1.00, and with none it stays 1.
        values.step = 1;
        for (int i = 0; i < values.decimals; i++) values.step *= 10;
        int64_t lower = 0, upper = 0;
        qdm_value_to_int(d.minimum, d.type, &lower);
        qdm_value_to_int(d.maximum, d.type, &upper);
        values.lower = static_cast<int32_t>(lower);
        values.upper = static_cast<int32_t>(upper);
        RecordRange(&values.from, &values.to);
        if (!GetLogDataDialogs().HistogramSettings(DialogParent(), values)) return;
        // Copied after the dialog is accepted and before the window opens, since the window
        // fetches them through GetHistogramRequest.
        m_timeFrom = values.from;
        m_timeTo = values.to;
        m_histogramLower = values.lower;
        m_histogramUpper = values.upper;
        m_histogramStep = values.step;
        m_histogramDecimals = values.decimals;
    } else if (kind == QDM_HISTOGRAM) {
        const qdb_entry_t *entry = m_logData->FindEntry(QDM_HISTOGRAM, name);
        if (entry == nullptr) return;
        // A stored histogram needs no settings dialog; the number of decimals comes from its
        // header, and the limit and step fields are left alone.
        qdm_histogram_header_t header;
        m_logData->ReadHistogramHeader(entry, &header);
        m_histogramDecimals = qdm_type_decimals(header.type);
    }
    if (auto *view = dynamic_cast<CViewLogDataHistogram *>(OpenWindow("CViewLogDataHistogram"))) view->InitialUpdate();
}

void CDocLogData::ShowInfo() {
    if (m_logData == nullptr) return;
    CDialogLogDataInfo dialog(DialogParent(), *m_logData, CurrentLogDataOptions());
    dialog.ShowModal();
}

void CDocLogData::ShowSheets() {
    if (m_logData == nullptr) return;
    GetLogDataDialogs().Sheets(DialogParent(), *m_logData);
}

// Asks for a range, then for a file, and writes the one into the other. A missing data set or a
// cancel in either dialog gives kCancelled, which OnSaveModified takes as a reason to keep the
// document open.
SaveResult CDocLogData::ExportRange() {
    if (m_logData == nullptr) return SaveResult::kCancelled;
    RangeDialogValues range;
    range.log = m_logData;
    range.write = true;
    RecordRange(&range.from, &range.to);
    if (!GetLogDataDialogs().Range(DialogParent(), range)) return SaveResult::kCancelled;
    const ExportBounds bounds = ExportBoundsOf(range.preset, range.from, range.to);

    const LogDataOptions options = CurrentLogDataOptions();
    ClientConfig &config = GetClientConfig();
    FileRequest request;
    // The clock gives milliseconds and DateTime gets whole seconds, so 1500 becomes 1.
    request.name = NameText(DefaultExportName(options.DateTime(GetClock().WallMs() / 1000)));
    request.filter = LoadString(1398);
    request.default_extension = "qdm";
    request.must_exist = false;
    if (const char *folder = cfg_get(config.tree(), "options", "last_dir")) request.folder = wxString(folder, wxConvFile);
    wxString chosen;
    if (!GetPrompt().SaveFile(request, DialogParent(), chosen)) return SaveResult::kCancelled;
    const std::string path(chosen.mb_str(wxConvFile));
    // The folder is remembered and saved before the file is written, so it is kept even if the
    // writing fails.
    cfg_set(config.tree(), "options", "last_dir", FolderOf(path).c_str());
    config.Save();

    LogDataMessage failure;
    CLogData &set = *m_logData;
    SaveResult result = SaveLogFile(path, GetLogDataPrompt(), [&](CLogData &file) {
        ExportLogRange(set, file, bounds.from, bounds.to);
    }, &failure);
    if (result == SaveResult::kFailed) ShowLogDataMessage(failure);
    // After a failure or a cancel the set stays marked as modified, and closing will ask again.
    if (result == SaveResult::kSaved) Modify(false);
    return result;
}

bool CDocLogData::OnSaveModified() {
    if (!IsModified() || m_logData == nullptr) return true;
    // Named as its own window is, whichever window set the title last.
    const wxString question = wxString::Format(LoadString(61442), LogDataViewTitle(*m_logData));
    switch (MessageBox(question, wxYES_NO | wxCANCEL | wxICON_QUESTION, DialogParent())) {
    case wxID_NO:
        // Clearing the flag keeps a later check during the same close from repeating the question.
        Modify(false);
        return true;
    case wxID_YES: {
        SaveResult result = SaveResult::kCancelled;
        try {
            result = ExportRange();
        } catch (const CLogDataException &e) {
            ShowLogDataMessage(e.GetMessage());
            return false;
        }
        // The document may close only after a finished save; a cancelled or failed one returns
        // false and keeps it open.
        return result == SaveResult::kSaved;
    }
    default:
        return false;
    }
}

void CDocLogData::ComputePeriodStatistics() {
    if (m_logData == nullptr) return;
    // The name list is used up, whatever happens.
    struct Clear {
        // A reference to the member, so the destructor empties the document's own list on a
        // cancel, an exception or a normal end. The request below works on its own copy.
        std::vector<std::string> &names;
        ~Clear() { names.clear(); }
    } clear{m_seriesNames};
    CalcDialogValues values;
    values.log = m_logData;
    values.request.series = m_seriesNames;
    RecordRange(&values.request.from, &values.request.to);
    if (!GetLogDataDialogs().Calculation(DialogParent(), values)) return;
    m_timeFrom = values.request.from;
    m_timeTo = values.request.to;
    ::ComputePeriodStatistics(*m_logData, values.request);
    // Reached only when the calculation did not throw.
    PostDataChanged();
}

void CDocLogData::ReloadHeader() {
    if (m_logData != nullptr) m_logData->ReadHeader(CurrentLogDataOptions());
}

bool CDocLogData::CanCloseFrame(wxView *closing) {
    auto is_other = [](wxView *v) { return dynamic_cast<CViewLogData *>(v) == nullptr; };
    auto first_other = [&]() -> wxView * {
        for (wxList::compatibility_iterator v = GetViews().GetFirst(); v; v = v->GetNext())
            if (is_other(static_cast<wxView *>(v->GetData()))) return static_cast<wxView *>(v->GetData());
        return nullptr;
    };
    // Closing one of the other windows, or the data set's own view when it is alone, needs no
    // question.
    if (is_other(closing) || first_other() == nullptr) return true;
    if (MessageBox(LoadString(5074), wxYES_NO | wxICON_QUESTION, DialogParent()) != wxID_YES) return false;
    // The list is searched afresh on each pass, because closing a frame can delete its view and
    // change the list. The closing view is not counted, so it keeps the document alive while the
    // others go.
    while (wxView *other = first_other()) {
        wxWindow *frame = other->GetFrame();
        // The forced close tells the window that it cannot refuse. If the view is still listed
        // afterwards, deleting it takes it off the document's list, and the loop can end.
        if (frame != nullptr) frame->Close(true);
        // A window that kept its view loses it here.
        if (first_other() == other) delete other;
    }
    return true;
}
