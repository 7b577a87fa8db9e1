/*
 * Describes the rows of a status tree for two kinds of recorder as data. An entry of k_defs gives
 * a nesting level, a caption and, except for groups, a function that reads the value from the
 * status record. Differences between the models are kept out of the value functions where
 * possible: byte offsets come from the model through places(), and rows a model lacks are switched
 * off by predicates such as Panel, InputAttached and AlarmInUse. Repeated rows get an index
 * counted from 0, and its upper bound is checked in the predicates, not in the value functions. No
 * state is kept between calls.
 */
#include "qvxcwin/devices/recorders/Tq237TreeRows.h"

#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using S = Tq237Status;
using V = TreeValue;
using C = TreeCaption;
using Def = TreeRowDef<Tq237Status>;

// Returns a reference into the model, not a copy. Record offsets that differ between the models
// belong there, so that one row definition can serve both.
const Tq237TreePlaces &places(const S &s) { return s.Model().tree; }
// Turns a signed offset or row index into the unsigned type the record accessors take. A negative
// argument would become a huge offset, so the rows that read battery current, internal
// temperature, probe and high resolution this way are all limited by Panel.
size_t at(int offset) { return static_cast<size_t>(offset); }

constexpr auto Text = TreeText;
constexpr auto Int = TreeInt;
constexpr auto Fixed = TreeFixed;
constexpr auto OnOff = TreeOnOff;
constexpr auto OnOffSignal = TreeOnOffSignal;
constexpr auto OneLine = TreeOneLine;

// A model with at least one input counts as a hub and the rest as a panel, so exactly one of Hub
// and Panel holds for a status.
bool Hub(const S &s) { return s.Model().inputs > 0; }
bool Panel(const S &s) { return !Hub(s); }
bool AlarmRowsShown(const S &s) { return !s.IsAlarmFirmwareOld(); }

// Alarm records in use: enabled, of a channel (the TQ-237's 255 is none).
bool AlarmInUse(const S &s, int row) {
    // The count is tested first, so AlarmEnabled is not asked about a row beyond the model's alarm
    // records.
    if (row >= s.Model().alarms.count || !AlarmRowsShown(s) || !s.AlarmEnabled(row)) return false;
    return Hub(s) || s.AlarmKind(row) != 255;
}

// Builds "row: kind" with the row counted from 1, and on a hub puts the input, also counted from
// 1, before the kind. Row 0 on input 0 thus starts with "1:" and the text for input 1. A kind
// missing from the model's table still gets a caption, made from its number.
wxString AlarmName(const S &s, int row) {
    const int kind = s.AlarmKind(row);
    const ChannelKind *k = s.Model().alarm_kinds->Find(kind);
    wxString name = k != nullptr ? LoadString(k->name) : wxString::Format(LoadString(kTq237AlarmKind), kind);
    if (Hub(s)) name = wxString::Format(LoadString(kTq237Input), s.AlarmInput(row) + 1) + ", " + name;
    return wxString::Format("%d: %s", row + 1, name);
}

// The threshold is scaled by the kind stored in the alarm record itself, looked up in alarm_kinds,
// and not by what a channel measures at the moment.
V AlarmValue(const S &s, int row) {
    return Text(wxString::Format("%s %s", s.AlarmLower(row) ? "<" : ">",
                                 KindScaledText(*s.Model().alarm_kinds, s.AlarmKind(row), s.AlarmThreshold(row), true)));
}

// Every TQ-237 channel has its alarm states; the hub's channels that are
// there.
bool StateChannel(const S &s, int ch) { return ch < s.Model().channels && (Panel(s) || s.IsChannelPresent(ch)); }

// Type 0 means nothing is attached. The bound comes first so that InputType is not read for an
// input the model does not have.
bool InputAttached(const S &s, int in) { return in < s.Model().inputs && s.InputType(in) != 0; }

wxString ProbeName(uint8_t type) {
    static const char *const k_probes[] = {"TQ-232 PT1000", "TQ-233 PT1000", "TQ-420P3", "TQ-232TK",
                                           "TQ-232TJ",      "TQ-232 PT100",  "TQ-233 PT100"};
    // Types count from 1 and the array from 0: type 1 gives "TQ-232 PT1000", type 7 "TQ-233
    // PT100". Type 0 and types above 7 must not reach the array and give "?".
    return type >= 1 && type <= 7 ? wxString(k_probes[type - 1]) : wxString("?");
}

// The order of the entries matters, since a row of level 1 or 2 belongs to the group above it.
// Functions of single rows ignore their int argument; repeated rows use it as input, alarm record,
// channel or error row.
const Def k_defs[] = {
    {0, C::kParam, 75, [](const S &s, int) {
         V v = Text(OneLine(s.Session()));
         v.image = s.GetAlarmState();
         return v;
     }},
    {0, C::kParam, 28, [](const S &s, int) { return Int(s.SerialNumber()); }},
    {0, C::kNamed, 0, [](const S &s, int in) {
         // Tq423InputStateText needs somewhere to put the fault flag, but this row uses just the
         // text; the value page turns the same flag into an alarm mark.
         bool fault = false;
         const wxString state = Tq423InputStateText(s, in, &fault);
         return Text(wxString::Format("%s: %s", Tq423DeviceModelName(s.InputType(in), s.InputSerial(in), true), state));
     }, InputAttached, false, nullptr, true, 3,
     [](const S &, int in) { return wxString::Format(LoadString(kTq237Input), in + 1); }},
    {0, C::kParam, 600, [](const S &s, int) { return Fixed(s.U16(places(s).battery_voltage), 2, "V"); }},
    {0, C::kText, 710, [](const S &s, int) {
         // The current is signed although it is read as an unsigned word: 0xFFFE is shown as -2
         // mA. Without the cast it would read 65534.
         return Text(wxString::Format("%d %s", static_cast<int16_t>(s.U16(at(places(s).battery_current))), "mA"));
     }, nullptr, false, Panel},
    {0, C::kParam, 601, [](const S &s, int) {
         // The percent sign is passed as an argument, so it needs no escaping in the format.
         return Text(wxString::Format("%d %s", s.U16(s.Model().battery_charge), "%"));
     }},
    {0, C::kParam, 29, [](const S &s, int) { return TreeDateTime(s.DeviceClock()); }},
    {0, C::kParam, 683, [](const S &s, int) { return Fixed(s.U16(at(places(s).internal_temp)), 1, "\xB0" "C"); }, nullptr,
     false, Panel},
    {0, C::kParam, 411, [](const S &s, int) { return Text(s.GetMemoryStateText()); }},
    {0, C::kParam, 388, [](const S &s, int) {
         wxString lines;
         s.GetStatusMessages(lines);
         return TreeRemarks(lines);
     }},

    {0, C::kGroup, 30, nullptr, nullptr, false, nullptr, false},
    {1, C::kGroup, 32, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, 559, [](const S &s, int) { return OnOff(s.IsLogging()); }},
    {2, C::kParam, 34, [](const S &s, int) { return Text(wxString::Format("%d s", s.Interval())); }},
    {2, C::kParam, 69, [](const S &s, int) { return OnOffSignal(s.Overwrite()); }},
    {2, C::kParam, 560, [](const S &s, int) { return OnOffSignal(s.Byte(13) != 0); }},
    {2, C::kParam, 561, [](const S &s, int) { return Int(s.Byte(places(s).measure_group)); }},
    {2, C::kParam, 562, [](const S &s, int) { return Text(s.Session()); }},
    {1, C::kGroup, 36, nullptr, nullptr, false, nullptr, false},
    {2, C::kNamed, 0, AlarmValue, AlarmInUse, false, nullptr, true, 18, AlarmName},
    {2, C::kParam, 553, [](const S &s, int) { return OnOff(s.AlarmsOn()); }, nullptr, false, AlarmRowsShown},
    {2, C::kParam, 598, [](const S &s, int) { return OnOff(s.Byte(places(s).alarm_sound) != 0); }, nullptr, false,
     AlarmRowsShown},
    {1, C::kGroup, 65, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, kTq237HighResolution, [](const S &s, int) { return OnOffSignal(s.Byte(at(places(s).high_resolution)) != 0); },
     nullptr, false, Panel},
    {2, C::kNamed, 0, [](const S &s, int in) { return Text(Tq423InputTypeText(s.U32(80 + 4 * at(in)))); },
     [](const S &s, int in) { return in < s.Model().inputs; }, false, nullptr, true, 3,
     [](const S &, int in) { return LoadString(kTq237Input1 + static_cast<unsigned>(in)); }},
    {2, C::kParam, kTq237LoggerOff, [](const S &s, int) { return Text(wxString::Format("%d min", s.Byte(places(s).logger_off))); }},
    {2, C::kParam, kTq237BacklightOff,
     [](const S &s, int) { return Text(wxString::Format("%d min", s.Byte(places(s).backlight_off))); }},

    {0, C::kGroup, 31, nullptr, nullptr, false, nullptr, false},
    {1, C::kGroup, kRecorderInfoGroup, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, kRecorderDeviceType, [](const S &s, int) {
         // type_text has to take two strings in this order. A variant byte of 0 puts an empty
         // string in its place, so the same format serves the plain type and its variants.
         const Tq237TreePlaces &p = places(s);
         return Text(wxString::Format(p.type_text, s.Byte(p.variant1) != 0 ? p.letter1 : "",
                                      s.Byte(p.variant2) != 0 ? p.letter2 : ""));
     }},
    {2, C::kParam, kRecorderFirmwareVersion, [](const S &s, int) {
         // The version is one number with three digits after the point, padded with zeros: 1023
         // becomes 1.023, not 1.23.
         return Text(wxString::Format("%d.%03d", s.Firmware() / 1000, s.Firmware() % 1000));
     }},
    {2, C::kParam, 563, [](const S &s, int) {
         // The pointer goes straight into the record's bytes, so all 16 bytes from hid_serial on
         // must lie inside the record.
         const auto *text = reinterpret_cast<const char *>(&s.Bytes()[places(s).hid_serial]);
         return Text(FromCp1250(text, 16));
     }},
    {2, C::kParam, 709, [](const S &s, int) {
         return Text(wxString::Format("%s nr %d", ProbeName(s.Byte(at(places(s).probe_type))),
                                      s.U16(at(places(s).probe_serial))));
     }, nullptr, false, Panel},
    {1, C::kGroup, kRecorderAlarmsGroup, nullptr, nullptr, false, nullptr, false},
    {2, C::kChannelText, 40, [](const S &s, int ch) { return OnOff(s.Field(s.Model().high_alarm, ch) != 0); },
     StateChannel, true},
    {2, C::kChannelText, 41, [](const S &s, int ch) { return OnOff(s.Field(s.Model().low_alarm, ch) != 0); },
     StateChannel, true},
    {2, C::kChannelText, 554, [](const S &s, int ch) { return OnOff(s.Field(s.Model().error, ch) != 0); },
     StateChannel},
    {1, C::kGroup, 38, nullptr, nullptr, false, nullptr, false},
    {2, C::kNamed, 0, [](const S &s, int k) { return Int(s.Byte(places(s).error_rows[at(k)].offset)); },
     [](const S &s, int k) { return at(k) < places(s).error_rows.size(); }, false, nullptr, true, 15,
     [](const S &s, int k) { return LoadString(places(s).error_rows[at(k)].text); }},
};

// The 24 channels are a figure for the table, not for a model; StateChannel rejects channels past
// the model's own count and, on a hub, those not present.
const StatusTreeTable<Tq237Status> k_table{
    .rows = k_defs,
    .channels = 24,
    .channel_name = [](const S &s, int ch, bool lower_first) { return s.GetChannelName(ch, false, lower_first, true, false); },
    .valid = [](const S &s) { return s.IsValid(); },
};

}  // namespace

// The table has static storage, so callers may keep the reference for the life of the program.
const StatusTreeTable<Tq237Status> &Tq237Tree() { return k_table; }
