#include "qvxcwin/devices/recorders/CDialogTQ205ValuesPP.h"

#include <exception>
#include <optional>
#include <string>

#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/graph/CControlGraph.h"
#include "qvxcwin/graph/PickGraphColor.h"
#include "qvxcwin/res/Cp1250.h"

CDialogTQ205ValuesPP::CDialogTQ205ValuesPP(const Tq205PageRules &rules)
    : CDialogDeviceValuesPP(rules.dialog, "Pomiary"), m_rules(rules) {}

CDeviceTQ205 *CDialogTQ205ValuesPP::Device() const { return dynamic_cast<CDeviceTQ205 *>(m_device); }

bool CDialogTQ205ValuesPP::Taken(uint32_t id) {
    return m_device != nullptr && m_device->GetWindowEnable(id) != 0 && m_device->IsWindowPresent(id, 0);
}

void CDialogTQ205ValuesPP::RebuildItems() {
    m_lastGraphTime = 0;
    RebuildControls(Tq205PanelTable(m_rules));
}

bool CDialogTQ205ValuesPP::BuildLayout() {
    m_lastGraphTime = 0;
    return BuildControls(Tq205PanelTable(m_rules));
}

void CDialogTQ205ValuesPP::UpdatePage(bool active) {
    CDeviceTQ205 *device = Device();
    if (device == nullptr) return;
    SetCommunicating(active);
    if (!active) {
        ClearValues();
        return;
    }
    const std::optional<Tq205Status> status = device->CopyStatus();
    if (!status) return;
    // A record that turns valid brings its windows even when its
    // configuration byte stays the same.
    const uint16_t config = static_cast<uint16_t>(status->ConfigCounter() | (status->IsValid() ? 0x100 : 0));
    if (config != m_configByte) {
        m_configByte = config;
        // A panel that could not be locked is built at the next refresh.
        if (!BuildLayout()) {
            m_configByte = 0xFFFF;
            return;
        }
    }
    // The embedded log is brought up to date by the device's own refresh,
    // which the site runs just before the windows', outside the device
    // lock: its read request must not run under the lock held here.
    if (!m_panel.Lock()) return;
    for (const DeviceWindowRow *row = device->GetWindowTable(); row != nullptr && row->window != 0; row++) {
        if (row->group != 1 || (row->window >= 25 && row->window <= 48) || !Taken(row->window)) continue;
        CControlRowValue *control = m_panel.GetRow(static_cast<int>(row->window));
        if (control == nullptr) continue;
        const Tq205RowView view = Tq205StatusRow(*status, row->window);
        control->SetValue(view.text, view.number, view.no_value);
        control->SetAlarm(view.alarm);
    }
    for (int ch = 0; ch < k_tq205_channels; ch++)
        if (status->Kinds()[ch] != 0) UpdateChannel(*status, ch);
    UpdateGraph(*status);
    m_panel.Unlock();
    if (m_panel.IsLayoutDirty()) {
        m_panel.RecalcLayout();
        LayoutControls();
    }
    if (GetHandle() != nullptr) Refresh(true);
}

void CDialogTQ205ValuesPP::UpdateChannel(const Tq205Status &status, int channel) {
    const uint32_t c = static_cast<uint32_t>(channel);
    CControlRowValue *row = Taken(25 + c) ? m_panel.GetRow(static_cast<int>(25 + c)) : nullptr;
    CControlGaugeValue *gauge = Taken(1 + c) ? m_panel.GetGauge(static_cast<int>(1 + c)) : nullptr;
    if (row == nullptr && gauge == nullptr) return;
    const Tq205ChannelView view = Tq205ChannelValue(m_rules, status, channel);
    if (gauge != nullptr) {
        if (view.has_limits)
            gauge->SetAlarmLimits(view.low.enabled, view.low.text, view.low.value, view.high.enabled, view.high.text,
                                  view.high.value);
        gauge->SetValue(view.text, view.number, view.no_value);
        gauge->SetCaption(view.name, true);
        gauge->SetRange(view.min, view.max);
        gauge->SetLowAlarm(view.low_alarm);
        gauge->SetHighAlarm(view.high_alarm);
    }
    if (row != nullptr) {
        row->SetCaption(view.name, true);
        row->SetValue(view.text, view.number, view.no_value);
        row->SetAlarm(view.row_alarm());
    }
}

void CDialogTQ205ValuesPP::UpdateGraph(const Tq205Status &status) {
    CControlGraph *graph = m_panel.GetGraph(59);
    if (graph == nullptr) return;
    const int32_t last = status.S32(k_tq205_last_time);
    CDeviceTQ205 *device = Device();
    const uint64_t generation = device->Live().Generation();
    if (last == m_lastGraphTime && generation == m_graphGeneration) return;
    m_lastGraphTime = last;
    m_graphGeneration = generation;
    // The graph keeps the log it plots until it plots another.
    m_graphLog = device->Live().Shared();
    CLogDataNoFile &log = *m_graphLog;
    GraphModel &model = graph->Graph().model();
    const Tq205GraphSpan span = Tq205GraphTimeSpan(status, GetClock().WallMs() / 1000);
    model.m_timeFrom = span.from;
    model.m_timeTo = span.to;
    try {
        // A log not opened yet has nothing to show.
        model.m_logData = log.IsOpen() ? &log : nullptr;
        const std::vector<Tq205GraphSeries> plan =
            model.m_logData != nullptr ? Tq205GraphPlan(m_rules, status, [this](uint32_t id) { return Taken(id); })
                                       : std::vector<Tq205GraphSeries>();
        for (int ch = 0; ch < k_tq205_channels && !plan.empty(); ch++) {
            const uint32_t colour = PickGraphColor(nullptr, &model.m_seriesList);
            for (const Tq205GraphSeries &series : plan) {
                if (series.channel != ch) continue;
                std::string name;
                if (ToCp1250(series.name, name, nullptr))
                    model.m_seriesList.AddSeries(log, series.style, name.c_str(), colour);
            }
        }
        model.Refresh();
        model.EnsureMinimumSpan();
    } catch (const std::exception &) {
        // A log being rebuilt: the graph is filled at the next sample.
        m_lastGraphTime = 0;
    }
}
