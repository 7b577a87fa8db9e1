#include "qvxcwin/devices/meters/MeterAlarms.h"

#include <cstring>
#include <map>
#include <utility>

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

// The TQ-246 holds temperatures in hundredths, edited in tenths with the
// limits in whole degrees; pressure and humidity in tenths. The flow has
// no thresholds.
constexpr MeterAlarmRow t246(int channel, const char *caption, int lower, int upper, int64_t min, int64_t max) {
    return {channel, caption, lower, upper, 2, 1, min * 100, max * 100, 0};
}
constexpr MeterAlarmRow k_tq246_rows[] = {
    t246(0, "Temperatura 1", 2622, 2623, -40, 85),
    t246(1, "Temperatura 2", 2625, 2626, -50, 150),
    t246(2, "Temperatura 3", 2629, 2630, -50, 150),
    {3, "Ciśnienie", 2633, 2634, 1, 1, 5000, 11000, 0},
    {4, "Wilgotność", 2537, 2272, 1, 1, 0, 1000, 0},
    t246(5, "T punktu rosy", 2637, 2642, -40, 85),
    t246(6, "T term. mokrego", 2638, 2646, -40, 85),
    t246(7, "T wilgotna naturalna", 2649, 2650, -50, 150),
    t246(8, "T czarnej kuli", 2653, 2654, -50, 150),
    t246(9, "WBGT", 2666, 2275, -50, 150),
    t246(10, "WBGTs", 2669, 2276, -50, 150),
    t246(11, "T2 - T1", 2641, 2645, -200, 200),
    t246(12, "T2 - Tpr", 2661, 2274, -200, 200),
    t246(13, "T2 - T3", 2662, 2663, -200, 200),
};

// The TQ-251v2 in the unit of each channel; the dew point and wet bulb
// are hundredths shown as tenths; the altitude whole metres.
constexpr MeterAlarmRow k_tq251v2_rows[] = {
    {0, "Ciśnienie", 2633, 2634, 1, 1, 5000, 11000, 1},
    {1, "Temperatura", 2536, 2270, 1, 1, -2000, 5500, 1},
    {2, "Prędkość", 2758, 2759, 2, 2, 0, 5000, 2},
    {3, "Przepływ", 2540, 2274, 2, 2, 0, 65000, 2},
    {4, "Wilgotność", 2537, 2272, 1, 1, 0, 1000, 1},
    {5, "T punktu rosy", 2637, 2642, 2, 1, -4000, 8500, 2},
    {6, "T term. mokrego", 2638, 2646, 2, 1, -4000, 8500, 2},
    {7, "Gęstość powietrza", 2760, 2761, 1, 1, -3000, 16000, 1},
    {8, "Wilgotność bezwzględna", 2762, 2763, 2, 2, 0, 65000, 2},
    {9, "Wysokość", 2764, 2765, 0, 0, -6000, 6000, 0, ExtraDecimals::kTruncate},
    {10, "Temperatura odczuwalna", 2766, 2767, 2, 2, -4000, 8500, 2},
};

// Each row's test of its edits, by its place in the table.
template <size_t I>
bool row_enabled(const FormModel &form) {
    return static_cast<const MeterAlarmsForm &>(form).RowEnabled(I);
}
template <size_t... I>
constexpr auto row_tests(std::index_sequence<I...>) {
    return std::array<bool (*)(const FormModel &), sizeof...(I)>{row_enabled<I>...};
}
constexpr auto k_row_tests = row_tests(std::make_index_sequence<MeterAlarmsForm::k_max_rows>());

// The fields of a table: the active flag, then each row's two thresholds.
std::span<const RecordField> fields_of(const MeterAlarmTable &t) {
    static std::map<const MeterAlarmTable *, std::vector<RecordField>> made;
    std::vector<RecordField> &fields = made[&t];
    if (!fields.empty()) return fields;
    fields.push_back({.field = MeterAlarmsForm::k_active, .offset = t.active, .kind = RecordField::kCheck});
    const size_t step = t.width == RecordWidth::kS16 ? 2 : 4;
    for (size_t i = 0; i < t.rows.size() && i < MeterAlarmsForm::k_max_rows; ++i) {
        const MeterAlarmRow &r = t.rows[i];
        for (const auto &[id, base] : {std::pair{r.lower, t.lower}, std::pair{r.upper, t.upper}})
            fields.push_back({.field = id, .offset = base + step * static_cast<size_t>(r.channel), .width = t.width,
                              .decimals = r.decimals, .shown_decimals = r.shown, .extra = r.extra, .min = r.min,
                              .max = r.max, .message = t.message, .message_decimals = r.message_decimals,
                              .enabled = k_row_tests[i]});
    }
    return fields;
}

template <typename T>
std::vector<uint8_t> bytes_of(const T &record) {
    std::vector<uint8_t> bytes(sizeof record);
    memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

bool program_dialog(const MeterAlarmTable &table, const wxString &device_name, std::vector<uint8_t> &record,
                    const std::vector<bool> &present) {
    MeterAlarmsForm form(table, record, present);
    CDialogMeterAlarms dialog(nullptr, device_name, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    record = form.Record();
    return true;
}

MeterAlarmsDialog g_dialog = program_dialog;

// Read, edit with the site held, write: the alarm record of the model.
template <typename Alarms, int (*MarshalAlarms)(bbuf_t *, marshal_mode_t, Alarms *), typename Status,
          int (*MarshalStatus)(bbuf_t *, marshal_mode_t, Status *)>
bool edit_alarms(CDeviceMeter &device, const MeterAlarmTable &table) {
    if (!device.CheckCommunication()) return false;
    Alarms alarms{};
    if (!device.ReceiveRecord(3, 1110, alarms, MarshalAlarms)) return false;
    const std::optional<Status> status = device.CopyStatusAs(MarshalStatus);
    if (!status) return false;
    const auto &measured = status->body.values.present;
    const std::vector<bool> present(std::begin(measured), std::end(measured));
    std::vector<uint8_t> record = bytes_of(alarms);
    const wxString name = FromCp1250(device.GetName() != nullptr ? device.GetName() : "");
    CSite *site = device.GetSite();
    // The site's background work waits for the dialog.
    if (site != nullptr) site->Lock();
    const bool ok = g_dialog(table, name, record, present);
    if (site != nullptr) site->Unlock();
    if (!ok || record.size() != sizeof alarms) return false;
    memcpy(&alarms, record.data(), sizeof alarms);
    return device.SendRecord(4, 245, alarms, MarshalAlarms);
}

}  // namespace

const MeterAlarmTable k_tq246_alarm_table{.rows = k_tq246_rows, .record_size = sizeof(tq246_alarms_t),
                                          .active = offsetof(tq246_alarms_t, active),
                                          .lower = offsetof(tq246_alarms_t, lower),
                                          .upper = offsetof(tq246_alarms_t, upper), .width = RecordWidth::kS16,
                                          .message = 5286};
const MeterAlarmTable k_tq251v2_alarm_table{.rows = k_tq251v2_rows, .record_size = sizeof(tq251v2_alarms_t),
                                            .active = offsetof(tq251v2_alarms_t, active),
                                            .lower = offsetof(tq251v2_alarms_t, low),
                                            .upper = offsetof(tq251v2_alarms_t, high), .width = RecordWidth::kS32,
                                            .message = 5290};

MeterAlarmsForm::MeterAlarmsForm(const MeterAlarmTable &table, std::vector<uint8_t> record, std::vector<bool> present)
    : RecordForm(std::move(record), fields_of(table)), m_table(table), m_present(std::move(present)) {
    Show();
}

bool MeterAlarmsForm::Present(size_t row) const {
    if (row >= m_table.rows.size()) return false;
    const auto channel = static_cast<size_t>(m_table.rows[row].channel);
    return channel < m_present.size() && m_present[channel];
}

bool MeterAlarmsForm::RowEnabled(size_t row) const { return Value(k_active) != 0 && Present(row); }

void MeterAlarmsForm::Show() {
    ToFields();
    for (size_t i = 0; i < m_table.rows.size(); ++i) {
        if (Present(i)) continue;
        SetText(m_table.rows[i].lower, wxString());
        SetText(m_table.rows[i].upper, wxString());
    }
}

CDialogMeterAlarms::CDialogMeterAlarms(wxWindow *parent, const wxString &device_name, MeterAlarmsForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, wxString::FromUTF8("Ustawienia progów alarmowych")), form),
      m_form(form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *active = new wxCheckBox(this, MeterAlarmsForm::k_active, "Alarmowanie aktywne");
    binder().BindCheck(MeterAlarmsForm::k_active, active);
    active->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ApplyEnabling(); });
    column->Add(active, 0, wxALL, 10);
    auto *grid = new wxFlexGridSizer(3, 4, 8);
    grid->AddSpacer(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "alarm dolny"));
    grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8("alarm górny")));
    for (const MeterAlarmRow &r : form.Table().rows) {
        const wxString caption = wxString::FromUTF8(r.caption);
        grid->Add(new wxStaticText(this, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
        for (const auto &[id, column_name] : {std::pair{r.lower, "alarm dolny"}, std::pair{r.upper, "alarm górny"}}) {
            auto *edit = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(80, -1));
            // The edit's name for a screen reader: its row and column.
            edit->SetName(caption + " - " + wxString::FromUTF8(column_name));
            grid->Add(edit);
            binder().BindText(id, edit);
        }
    }
    column->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    SetInitialField(MeterAlarmsForm::k_active);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        CallAfter([this] { ApplyEnabling(); });
    });
}

void CDialogMeterAlarms::ApplyEnabling() {
    auto *active = dynamic_cast<wxCheckBox *>(FindWindow(MeterAlarmsForm::k_active));
    const bool on = active != nullptr && active->GetValue();
    for (size_t i = 0; i < m_form.Table().rows.size(); ++i) {
        const MeterAlarmRow &r = m_form.Table().rows[i];
        for (int id : {r.lower, r.upper})
            if (wxWindow *edit = FindWindow(id)) edit->Enable(on && m_form.Present(i));
    }
}

void SetMeterAlarmsDialog(MeterAlarmsDialog dialog) { g_dialog = dialog != nullptr ? dialog : program_dialog; }

bool Tq246Alarms(CDeviceMeter &device) {
    return edit_alarms<tq246_alarms_t, marshal_tq246_alarms, tq246_status_t, marshal_tq246_status>(
        device, k_tq246_alarm_table);
}

bool Tq251v2Alarms(CDeviceMeter &device) {
    return edit_alarms<tq251v2_alarms_t, marshal_tq251v2_alarms, tq251v2_status_t, marshal_tq251v2_status>(
        device, k_tq251v2_alarm_table);
}
