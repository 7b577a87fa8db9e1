/*
 * Fills a page of gauges, rows and a graph from the device's record at each refresh. UpdatePage
 * has the source copy the record, rebuilds the panel when the layout key differs, then writes the
 * plain rows, the channels and the graph under the panel lock. BuildControls in turn calls
 * UpdatePage to fill what it has just built, so the two are mutually recursive and the stored key
 * is what stops them. Painting goes two ways, once for the whole page and once for each control's
 * own window.
 */
#include "qvxcwin/devices/framework/CDialogDeviceValuesPP.h"

#include <algorithm>
#include <exception>
#include <string>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/CControlSeparator.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/graph/CControlGraph.h"
#include "qvxcwin/graph/PickGraphColor.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"

ValuePageSource::~ValuePageSource() = default;

std::shared_ptr<CLogData> ValuePageSource::GraphLog(CDeviceGeneric &) const { return nullptr; }

std::vector<ValueGraphSeries> ValuePageSource::GraphPlan(const std::function<bool(uint32_t)> &) const { return {}; }

CDialogDeviceValuesPP::CDialogDeviceValuesPP(unsigned dialog, const wxString &caption, const ValuePageTable &table,
                                             std::unique_ptr<ValuePageSource> source)
    : CPropertyPage(dialog, Tr(caption)), m_table(table), m_source(std::move(source)) {
    SetDialogSize(wxSize(399, 295));
}

// The controls go here, while the panel member and the page's window still exist; both are
// destroyed after this body.
CDialogDeviceValuesPP::~CDialogDeviceValuesPP() { RemoveAllControls(); }

bool CDialogDeviceValuesPP::OnInitDialog() {
    // The paint handler covers the whole client area, so the separate background erase is turned
    // off to avoid flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CDialogDeviceValuesPP::OnPaint, this);
    Bind(wxEVT_SIZE, &CDialogDeviceValuesPP::OnSize, this);
    return true;
}

void CDialogDeviceValuesPP::RemoveAllControls() { m_panel.RemoveAll(); }

void CDialogDeviceValuesPP::LayoutControls() {
    // Before the native window exists there is no client size to lay the panel out to.
    if (GetHandle() == nullptr) return;
    m_panel.MoveControls(wxRect(wxPoint(0, 0), GetClientSize()));
    Refresh(false);
}

void CDialogDeviceValuesPP::ClearValues() {
    m_panel.ClearValues();
    if (GetHandle() != nullptr) Refresh(false);
}

bool CDialogDeviceValuesPP::Taken(uint32_t id) {
    return m_device != nullptr && m_device->GetWindowEnable(id) != 0 && m_device->IsWindowPresent(id, 0);
}

void CDialogDeviceValuesPP::RebuildItems() {
    if (m_source == nullptr) return;
    // The rebuilt panel gets a new graph control, so the old key is dropped; otherwise UpdateGraph
    // could find nothing changed and leave the new graph unplanned.
    m_graphKey.reset();
    RebuildControls(m_table);
}

void CDialogDeviceValuesPP::UpdatePage(bool communicating) {
    if (m_source == nullptr || m_device == nullptr) return;
    SetCommunicating(communicating);
    m_note.clear();
    if (!communicating) {
        ClearValues();
        return;
    }
    // A failed copy leaves the controls as the last record filled them, but the note has already
    // been cleared.
    if (!m_source->Copy(*m_device)) return;
    m_note = m_source->Note();
    const uint32_t key = m_source->LayoutKey();
    // An empty m_layoutKey differs from every key, so the first record copied builds the panel.
    if (key != m_layoutKey) {
        // The key is stored before BuildControls because that calls UpdatePage again. The nested
        // call then finds the same key and goes on to fill the controls; with the key still unset
        // it would build again without end.
        m_layoutKey = key;
        m_graphKey.reset();
        // A panel that could not be locked is built at the next refresh.
        if (!BuildControls(m_table)) {
            m_layoutKey.reset();
            return;
        }
    }
    // The graph's log is brought up to date by the device's own refresh,
    // which the site runs just before the windows': no request runs here.
    if (!m_panel.Lock()) return;
    // Channel rows are left to UpdateChannel, which also sets their captions. With row_first 100
    // and channel_rows 4 the end is 104, so the loop below passes over 100 to 103 and fills 104
    // itself.
    const uint32_t channel_rows_end = m_table.row_first + m_table.channel_rows;
    // The table ends at a row whose window is 0, and only rows of group 1 are filled here.
    for (const DeviceWindowRow *row = m_device->GetWindowTable(); row != nullptr && row->window != 0; row++) {
        if (row->group != 1 || (row->window >= m_table.row_first && row->window < channel_rows_end)) continue;
        if (!Taken(row->window)) continue;
        CControlRowValue *control = m_panel.GetRow(static_cast<int>(row->window));
        if (control == nullptr) continue;
        const ValueRowCell cell = m_source->Row(row->window);
        control->SetValue(cell.text, cell.number, cell.no_value);
        control->SetAlarm(cell.alarm);
    }
    for (int ch = 0; ch < m_table.channels; ch++)
        if (m_source->HasChannel(ch)) UpdateChannel(ch);
    UpdateGraph();
    m_panel.Unlock();
    // The panel is laid out again only after Unlock, the same order BuildControls keeps.
    if (m_panel.IsLayoutDirty()) {
        m_panel.RecalcLayout();
        LayoutControls();
    }
    if (GetHandle() != nullptr) Refresh(true);
}

// A channel's row and gauge sit at the same offset in their id ranges: channel 2 uses row_first +
// 2 and gauge_first + 2. Either may be missing, and the source is asked for the cell only when at
// least one is there.
void CDialogDeviceValuesPP::UpdateChannel(int channel) {
    const uint32_t c = static_cast<uint32_t>(channel);
    const uint32_t row_id = m_table.row_first + c, gauge_id = m_table.gauge_first + c;
    CControlRowValue *row = Taken(row_id) ? m_panel.GetRow(static_cast<int>(row_id)) : nullptr;
    CControlGaugeValue *gauge = Taken(gauge_id) ? m_panel.GetGauge(static_cast<int>(gauge_id)) : nullptr;
    if (row == nullptr && gauge == nullptr) return;
    const ValueChannelCell cell = m_source->Channel(channel);
    if (gauge != nullptr) {
        // A cell without limits leaves the gauge's earlier limits untouched.
        if (cell.has_limits)
            gauge->SetAlarmLimits(cell.low.enabled, cell.low.text, cell.low.value, cell.high.enabled, cell.high.text,
                                  cell.high.value);
        gauge->SetValue(cell.text, cell.number, cell.no_value);
        gauge->SetCaption(cell.name, true);
        gauge->SetRange(cell.min, cell.max);
        gauge->SetLowAlarm(cell.low_alarm);
        gauge->SetHighAlarm(cell.high_alarm);
    }
    if (row != nullptr) {
        row->SetCaption(cell.name, true);
        row->SetValue(cell.text, cell.number, cell.no_value);
        row->SetAlarm(cell.row_alarm());
    }
}

void CDialogDeviceValuesPP::UpdateGraph() {
    CControlGraph *graph = m_panel.GetGraph(static_cast<int>(m_table.graph_first));
    if (graph == nullptr) return;
    std::shared_ptr<CLogData> log = m_source->GraphLog(*m_device);
    // Planned anew for another record's key, another log or other format
    // options (its title and axes show dates and numbers).
    const int64_t key = m_source->GraphKey();
    const FormatChoice format = CurrentFormatChoice();
    // All three must match to skip the work. An empty m_graphKey never equals a key, which is how
    // RebuildItems, UpdatePage and the handler below force a new plan.
    if (m_graphKey == key && log == m_graphLog && format == m_graphFormat) return;
    m_graphKey = key;
    m_graphFormat = format;
    GraphModel &model = graph->Graph().model();
    const ValueGraphSpan span = m_source->GraphSpan(GetClock().WallMs() / 1000);
    model.m_timeFrom = span.from;
    model.m_timeTo = span.to;
    // The model is pointed at the new log before m_graphLog is replaced. The model holds a bare
    // pointer, and the assignment may drop the last reference to the old log; the move also
    // empties log, so log.get() has to come first.
    try {
        // A log not opened yet has nothing to show.
        model.m_logData = log != nullptr && log->IsOpen() ? log.get() : nullptr;
        // The graph keeps the log it plots until it plots another.
        m_graphLog = std::move(log);
        const std::vector<ValueGraphSeries> plan =
            model.m_logData != nullptr ? m_source->GraphPlan([this](uint32_t id) { return Taken(id); })
                                       : std::vector<ValueGraphSeries>();
        // The outer loop adds series in channel order, whatever the order of the plan. Each
        // channel starts with one colour picked against the series already listed, and its series
        // share it. If channel 0 has two series and the second sets fresh_colour, that one gets a
        // new colour, but only once an earlier series of the channel was really added.
        for (int ch = 0; ch < m_table.channels && !plan.empty(); ch++) {
            uint32_t colour = PickGraphColor(nullptr, &model.m_seriesList);
            bool added = false;
            for (const ValueGraphSeries &series : plan) {
                if (series.channel != ch) continue;
                if (series.fresh_colour && added) colour = PickGraphColor(nullptr, &model.m_seriesList);
                std::string name;
                // A series whose name does not convert to CP1250 is left out and does not count as
                // added.
                if (ToCp1250(series.name, name, nullptr) &&
                    model.m_seriesList.AddSeries(*model.m_logData, series.style, name.c_str(), colour) != nullptr)
                    added = true;
            }
        }
        model.Refresh();
        model.EnsureMinimumSpan();
    } catch (const std::exception &) {
        // A log being rebuilt: the graph is filled at the next refresh.
        m_graphKey.reset();
    }
}

std::vector<ValuePanelEntry> CDialogDeviceValuesPP::PlanControls(const ValuePageTable &table) {
    if (m_device == nullptr) return {};
    return PlanValuePanel(m_device->GetWindowTable(), table, [this](uint32_t id) {
        return m_device->GetWindowEnable(id) != 0 && m_device->IsWindowPresent(id, 0);
    });
}

bool CDialogDeviceValuesPP::BuildControls(const ValuePageTable &table) {
    RemoveAllControls();
    // The panel was emptied before the lock was tried, so a false return leaves it without
    // controls.
    if (!m_panel.Lock()) return false;
    for (const ValuePanelEntry &entry : PlanControls(table)) {
        CControlStaticBase *control = nullptr;
        const int id = static_cast<int>(entry.id);
        switch (entry.kind) {
        case ValuePanelEntry::Gauge: control = m_panel.AddGauge(this, id, false); break;
        case ValuePanelEntry::Separator: control = m_panel.AddSeparator(this, false); break;
        case ValuePanelEntry::Row: control = m_panel.AddRow(this, id, m_device->GetWindowText(entry.id), false); break;
        case ValuePanelEntry::Graph: control = m_panel.AddGraph(this, id, false); break;
        }
        // On GTK a child window shows nothing of its parent's drawing, so
        // each control's window shows its own part of the page.
        if (control != nullptr && control->GetHandle() != nullptr)
            control->Bind(wxEVT_PAINT, &CDialogDeviceValuesPP::OnControlPaint, this);
    }
    // The table may name rows the plan left out; GetRow's null result passes over them.
    for (uint32_t id : table.pie_rows)
        if (CControlRowValue *row = m_panel.GetRow(static_cast<int>(id))) row->SetShowPie(true);
    m_panel.Unlock();
    m_panel.RecalcLayout();
    // This comes after Unlock because UpdatePage takes the panel lock itself. It is given the flag
    // of the last refresh, so after a false one the new controls are only cleared.
    UpdatePage(m_communicating);
    LayoutControls();
    return true;
}

void CDialogDeviceValuesPP::RebuildControls(const ValuePageTable &table) {
    RemoveAllControls();
    if (m_device == nullptr) return;
    // The device lock is held just for the question and released before building. A lock that
    // fails counts as no communication, which leaves the panel empty.
    bool communicating = false;
    if (m_device->Lock()) {
        communicating = m_device->IsCommunicating();
        m_device->Unlock();
    }
    if (communicating) BuildControls(table);
    else if (GetHandle() != nullptr) Refresh(false);
}

void CDialogDeviceValuesPP::Paint(wxDC &dc) {
    const wxRect client(wxPoint(0, 0), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(client);
    m_panel.Draw(dc);
}

void CDialogDeviceValuesPP::OnPaint(wxPaintEvent &) {
    wxBufferedPaintDC dc(this);
    Paint(dc);
}

// The handler is bound on each control but runs on the page, so the control to draw comes from the
// event's object and not from this.
void CDialogDeviceValuesPP::OnControlPaint(wxPaintEvent &event) {
    auto *control = dynamic_cast<CControlStaticBase *>(event.GetEventObject());
    if (control == nullptr) {
        event.Skip();
        return;
    }
    wxBufferedPaintDC dc(control);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(wxRect(wxPoint(0, 0), control->GetClientSize()));
    // Without a graphics context the control's window just stays white.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (gc) control->Draw(*gc, true);
}

void CDialogDeviceValuesPP::OnSize(wxSizeEvent &event) {
    // Skip lets the default size handling run as well.
    event.Skip();
    LayoutControls();
}
