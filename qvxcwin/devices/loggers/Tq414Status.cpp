/*
 * Turns a copy of the logger's status record into the cells of its device window, and lays out the
 * controls that show them. Tq414CopyStatus takes the copy from the device model, Tq414StatusCells
 * maps it to cells, and the window description at the end joins both with the layout table. Cells
 * and layout meet through the control ids, so a change to an id or a row has to be made on both
 * sides.
 */
#include "qvxcwin/devices/loggers/Tq414Status.h"

#include <wx/colour.h>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/CViewDeviceData.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/devices/common/StatusColours.h"

namespace {

// One measurement row: the value (or the fault that stands for it) and
// the two thresholds, marked only while the value is a measurement.
void add_row(std::vector<FormCell> &cells, int first, int caption, int16_t value, bool error, bool record_error,
             bool no_data, int16_t low, int16_t high, const wxString &unit) {
    cells.push_back({.id = caption, .keep_text = true});
    unsigned fault = 0;
    // Only one fault is shown, the first in this order: measuring error, record error, no data.
    if (error)
        fault = kTq414MeasureError;
    else if (record_error)
        fault = 186;
    else if (no_data)
        fault = 185;
    // With a fault the value cell alone is marked. The number behind it is no measurement, so it
    // must not mark a threshold as passed.
    const bool marked = fault != 0;
    cells.push_back({.id = first, .text = marked ? LoadString(fault) : LoggerTenths(value, unit), .alarm = marked});
    // The three cells of a row use consecutive ids: 2236 to 2238 for temperature, 2219 to 2221 for
    // humidity. Both comparisons are strict: with a high limit of 215, a value of 215 marks
    // nothing and 216 marks the upper cell.
    cells.push_back({.id = first + 1, .text = LoggerTenths(low, unit), .alarm = !marked && value < low});
    cells.push_back({.id = first + 2, .text = LoggerTenths(high, unit), .alarm = !marked && value > high});
}

}  // namespace

// A pending mission counts like kept data even when the memory is empty, so the window still shows
// the fill then.
int Tq414Status::MemoryState() const { return LoggerState(Recording(), !MemoryEmpty() || MissionPending()); }

wxString Tq414Status::VersionText() const { return wxString::Format("%d.%d.%d", r.major, r.minor, r.build); }

// The result is empty in two cases: the device is not a CDeviceModel, or the model gives no status
// record of this type. Otherwise the caller owns a copy that later changes in the model don't
// touch.
std::optional<Tq414Status> Tq414CopyStatus(CDeviceGeneric &device) {
    auto *model = dynamic_cast<CDeviceModel *>(&device);
    if (model == nullptr) return std::nullopt;
    const std::optional<tq414_status_t> record = model->CopyStatusAs(marshal_tq414_status);
    if (!record) return std::nullopt;
    return Tq414Status{*record};
}

std::vector<FormCell> Tq414StatusCells(const Tq414Status &s, bool usable) {
    std::vector<FormCell> cells;
    // This path doesn't read s, so a default record will do. The cells carry no text and don't set
    // keep_text, unlike the row captions, which are simply left out here.
    if (!usable) {
        for (int id : {kTq414Version, kTq414Serial, kTq414Name, kTq414State, kTq414Clock, kTq414Fill, kTq414Dehumidifier})
            cells.push_back({.id = id, .enabled = false});
        for (int k = 0; k < 3; k++) {
            cells.push_back({.id = kTq414Temperature + k, .enabled = false});
            cells.push_back({.id = kTq414Humidity + k, .enabled = false});
        }
        cells.push_back({.id = k_form_alert});
        return cells;
    }
    const tq414_config_t &c = s.Config();
    wxString alert;
    // Both warnings can apply at once; the trailing space keeps them apart on the one alert line.
    if (s.ClockError()) alert += LoadString(180) + " ";
    if (s.EepromError()) alert += LoadString(165) + " ";
    cells.push_back({.id = k_form_alert, .text = alert});

    const wxString name = FromCp1250(s.Name());
    wxString tip = name;
    // The tip shows the name on one line, with three spaces for each line break, while the display
    // below wraps it at k_tq414_name_line characters.
    tip.Replace("\r\n", "   ");
    cells.push_back({.id = kTq414Name,
                     .text = CViewDeviceData::WrapText(name, k_tq414_name_line),
                     .tooltip = wxString::Format(LoadString(kTq414NameTextTip), tip)});
    cells.push_back({.id = kTq414Serial, .text = wxString::Format("%u", s.Serial())});
    cells.push_back({.id = kTq414Version, .text = s.VersionText()});

    wxString clock;
    FormatDateTime(clock, c.clock, true);
    cells.push_back({.id = kTq414Clock, .text = clock + " ", .alarm = s.ClockError()});

    const int state = s.MemoryState();
    // Kept data and empty memory both read as recording off; they differ only in the fill cells
    // below.
    const bool recording = state == k_logger_recording;
    cells.push_back({.id = kTq414State,
                     .text = LoadString(recording ? kLoggerRecordingOn : kLoggerRecordingOff),
                     .colour = recording ? k_green : k_red});
    // Value, label and unit share this flag, so the three are enabled or greyed together.
    const bool fill = state != k_logger_empty;
    // The fill is held in tenths of a percent: 453 is shown with one decimal, as 45.3.
    cells.push_back({.id = kTq414Fill, .text = fill ? FormatFixedPoint(static_cast<int32_t>(c.memory_fill), 1, nullptr, 0) : wxString(),
                     .enabled = fill});
    cells.push_back({.id = kTq414FillLabel, .text = Tr("Zapełnienie pamięci:"), .enabled = fill});
    cells.push_back({.id = kTq414FillUnit, .text = "%", .enabled = fill});

    // A record or data fault marks both rows; a measuring fault only its own.
    add_row(cells, kTq414Temperature, kTq414TemperatureCaption, s.Temperature(), s.TemperatureError(), s.RecordError(),
            s.NoData(), c.alarms.a[0], c.alarms.a[1], wxString::FromUTF8("\u00B0C"));
    // Humidity's limits follow temperature's in the same array, so the indexes here are 2 and 3.
    // The record fault and the no-data flag are the same ones passed for temperature.
    add_row(cells, kTq414Humidity, kTq414HumidityCaption, s.Humidity(), s.HumidityError(), s.RecordError(), s.NoData(),
            c.alarms.a[2], c.alarms.a[3], "%");
    cells.push_back({.id = kTq414Dehumidifier,
                     .text = LoadString(s.DehumidifierOn() ? kTq414DehumidifierOn : kTq414DehumidifierOff)});
    return cells;
}

namespace {

using I = FormItem;
// Items fill their group's columns from left to right, so each row has to come out full. In the
// four-column group the header starts with a space above the captions, and the dehumidifier row
// needs two spaces after its display. In the three-column group the state and clock rows end with
// a space where the fill row has its unit.
constexpr FormItem k_layout[] = {
    {.kind = I::kGroup, .id = kTq414GroupDevice, .text = N_("Rejestrator TQ-414")},
    {.kind = I::kLabel, .text = N_("Nazwa:")},
    {.kind = I::kDisplay, .id = kTq414Name, .width = k_tq414_name_line, .lines = 3, .tooltip = kTq414NameTip},
    {.kind = I::kLabel, .text = N_("Wersja:")},
    {.kind = I::kDisplay, .id = kTq414Version, .width = k_tq414_name_line, .tooltip = kTq414VersionTip},
    {.kind = I::kLabel, .text = N_("Nr seryjny:")},
    {.kind = I::kDisplay, .id = kTq414Serial, .width = k_tq414_name_line, .tooltip = kTq414SerialTip},
    {.kind = I::kGroup, .id = kTq414GroupStatus, .text = N_("Status"), .columns = 3},
    {.kind = I::kLabel, .text = N_("Aktualny stan:")},
    {.kind = I::kDisplay, .id = kTq414State, .width = 24, .tooltip = kTq414StateTip},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .text = N_("Data i czas:")},
    {.kind = I::kDisplay,
     .id = kTq414Clock,
     .width = 24,
     .tooltip = kTq414ClockTip,
     .alarm_tooltip = kTq414ClockAlarmTip},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .id = kTq414FillLabel, .text = N_("Zapełnienie pamięci:")},
    {.kind = I::kDisplay, .id = kTq414Fill, .width = 8, .align = 2, .tooltip = kTq414FillTip},
    {.kind = I::kLabel, .id = kTq414FillUnit, .text = "%"},
    {.kind = I::kGroup, .id = kTq414GroupMeasures, .text = N_("Pomiary"), .columns = 4},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .text = N_("wynik")},
    {.kind = I::kLabel, .text = N_("alarm dolny")},
    {.kind = I::kLabel, .text = N_("alarm górny")},
#define TQ414_ROW(first, caption_id, caption)                                                                      \
    {.kind = I::kLabel, .id = caption_id, .text = caption},                                                        \
        {.kind = I::kDisplay, .id = first, .width = 10, .align = 2, .tooltip = kTq414ValueTip,                     \
         .alarm_tooltip = kTq414ValueAlarmTip},                                                                    \
        {.kind = I::kDisplay, .id = (first) + 1, .width = 10, .align = 2, .tooltip = kTq414LowerTip,               \
         .alarm_tooltip = kTq414LowerAlarmTip},                                                                    \
        {.kind = I::kDisplay, .id = (first) + 2, .width = 10, .align = 2, .tooltip = kTq414UpperTip,               \
         .alarm_tooltip = kTq414UpperAlarmTip}
    TQ414_ROW(kTq414Temperature, kTq414TemperatureCaption, "Temperatura"),
    TQ414_ROW(kTq414Humidity, kTq414HumidityCaption, "Wilgotność"),
#undef TQ414_ROW
    {.kind = I::kLabel, .id = kTq414DehumidifierCaption, .text = N_("Osuszacz")},
    {.kind = I::kDisplay, .id = kTq414Dehumidifier, .width = 10, .align = 2, .tooltip = kTq414DehumidifierTip},
    {.kind = I::kSpace},
    {.kind = I::kSpace},
};

}  // namespace

// A const at namespace scope would be private to this source; the extern declaration in the header
// is what makes it visible to others. LoggerLiveCells gets the copy and the cell function as
// template arguments, so both must keep their signatures.
const FormWindow k_tq414_status_window{.layout = k_layout,
                                       .cells = LoggerLiveCells<Tq414Status, Tq414CopyStatus, Tq414StatusCells>,
                                       .caption = kTq414WindowCaption,
                                       .incompatible_message = kTq414Incompatible,
                                       .alarm_text = 0xFF0000};
