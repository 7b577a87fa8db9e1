/*
 * Lays out the tree pages of the TQ-205 and TQ-226 as one constant table and hands it to the
 * shared tree code. Each table entry pairs a depth, a caption and a function that reads its value
 * from a status record, with optional tests that keep the entry or a channel out. Rows are built
 * from a record first, and a row's value is then looked up through the same table. Model
 * differences come in through the record's model, so neither model has entries in a table of its
 * own. No state is kept here besides the constant table.
 */
#include "qvxcwin/devices/recorders/Tq205TreeRows.h"

#include <cstdlib>

#include "common/cstr.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using S = Tq205Status;
using V = TreeValue;
using C = TreeCaption;
using Def = TreeRowDef<Tq205Status>;

// Wraps the member in the (record, channel) shape the table takes as a channel filter. Shown is
// the wider filter: a raw converter input passes it and gets a value row, but fails Alarm and so
// gets no threshold or alarm rows.
bool Shown(const S &s, int ch) { return s.IsChannelShown(ch); }
bool Alarm(const S &s, int ch) { return s.IsAlarmChannel(ch); }
// The TQ-226 keeps its display switch where the TQ-205 has its service mode.
bool DisplaySwitch(const S &s) { return !s.Model().service_line; }

constexpr auto Text = TreeText;
constexpr auto Int = TreeInt;
constexpr auto Fixed = TreeFixed;
// "1 - włączone" / "0 - wyłączone", "1 - włączona" / "0 - wyłączona".
constexpr auto OnOff = TreeOnOff;
constexpr auto OnOffSignal = TreeOnOffSignal;

// A flag byte at a model's place; 0 where the model has none.
int FlagByte(const S &s, int offset) { return offset >= 0 ? s.Byte(static_cast<size_t>(offset)) : 0; }
// The channel must not be negative: -1 would turn into a huge offset, and the record's bytes are
// read without a range check.
size_t Ch8(int channel) { return static_cast<size_t>(channel); }

// Reads one of eight 16-bit thresholds that lie side by side in the settings block, the lower ones
// from byte 36 and the upper ones from byte 52. For base 52 and channel 3 the record offset is 136
// + 52 + 6 = 194. The cast restores the sign, so 0xFFF6 is -10 and not 65526.
int16_t Threshold(const S &s, size_t base, int channel) {
    return static_cast<int16_t>(s.U16(k_tq205_settings_offset + base + 2 * Ch8(channel)));
}

constexpr auto OneLine = TreeOneLine;

// Decides whether a channel's value is drawn red: either alarm byte or the measurement error byte
// is enough, whether or not the alarm is switched on in the settings. The bytes from 41 and 49,
// shown in rows 43 and 42, do not count. The model's -1 has to be tested before the channel is
// added: -1 + 3 would be 2, a valid offset, and would read the firmware version as an error flag.
bool AlarmNow(const S &s, int ch) {
    return s.Byte(25 + Ch8(ch)) != 0 || s.Byte(33 + Ch8(ch)) != 0 ||
           FlagByte(s, s.Model().measurement_error >= 0 ? s.Model().measurement_error + ch : -1) != 0;
}

// While byte 61 is set, the voltage row and the weak battery row stay empty instead of showing a
// figure or a 0 that could pass for a reading.
bool BatteryNotMeasured(const S &s) { return s.Byte(61) != 0; }

// The first number is the depth, so order matters: an entry of depth 2 belongs to the depth 1
// group above it, and moving it past a group changes its parent. A caption number does not
// identify an entry: 40 and 41 stand for the threshold values under the settings and again for the
// alarm states under the device information. The record offsets are written out as numbers and
// have to follow the layout of the status record.
const Def k_defs[] = {
    // The device state.
    {0, C::kParam, 75, [](const S &s, int) {
         // The row's image is the alarm state, 2 when alarm flags are set and 1 otherwise, so the
         // top row tells of an alarm with the tree still folded.
         V v = Text(OneLine(s.Description()));
         v.image = s.GetAlarmState();
         return v;
     }},
    {0, C::kParam, 28, [](const S &s, int) { return Int(s.SerialNumber()); }},
    {0, C::kChannel, 0, [](const S &s, int ch) {
         V v = Text(Tq205KindValueText(s.Model(), s.Kinds()[ch], s.Value(ch), false));
         v.red = AlarmNow(s, ch);
         return v;
     }, Shown, false, nullptr, false},
    {0, C::kParam, 58, [](const S &s, int) { return BatteryNotMeasured(s) ? V{} : Fixed(s.U16(96), 2, "V"); }},
    {0, C::kParam, 29, [](const S &s, int) { return TreeDateTime(s.DeviceClock()); }},
    {0, C::kParam, 411, [](const S &s, int) { return Text(s.GetMemoryStateText()); }},
    {0, C::kParam, 409, [](const S &s, int) { return Text(s.GetMissionStartText()); }},
    {0, C::kParam, 410, [](const S &s, int) { return Text(s.GetMissionStopText()); }},
    {0, C::kParam, 388, [](const S &s, int) {
         // The returned number of lines is not needed; the text, its lines parted by "\r\n", goes
         // on whole.
         wxString lines;
         s.GetStatusMessages(lines);
         return TreeRemarks(lines);
     }},

    // The settings of the current or last mission.
    {0, C::kGroup, 30, nullptr, nullptr, false, nullptr, false},
    {1, C::kGroup, 32, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, 34, [](const S &s, int) { return Fixed(s.Setting(23), 0, "min"); }},
    {2, C::kParam, 67, [](const S &s, int) { return OnOff(s.Setting(1) != 0); }},
    {2, C::kParam, 68, [](const S &s, int) { return OnOff(s.Setting(2) != 0); }},
    {2, C::kParam, 69, [](const S &s, int) { return OnOff(s.Setting(3) != 0); }},
    {2, C::kParam, 70, [](const S &s, int) { return OnOff(s.Setting(4) != 0); }},
    {2, C::kParam, 71, [](const S &s, int) { return OnOff(s.Setting(5) != 0); }, nullptr, false,
     [](const S &s) { return s.HasAccelerometer(); }},
    {2, C::kParam, 72, [](const S &s, int) { return Int(s.U32(k_tq205_settings_offset + 28)); }},
    {2, C::kParam, 73, [](const S &s, int) { return Int(s.U32(k_tq205_settings_offset + 32)); }},
    {1, C::kGroup, 36, nullptr, nullptr, false, nullptr, false},
    {2, C::kChannelText, 495, [](const S &s, int ch) { return OnOffSignal(s.Setting(15 + Ch8(ch)) != 0); },
     Alarm, true},
    {2, C::kChannelText, 39, [](const S &s, int ch) { return OnOffSignal(s.Setting(7 + Ch8(ch)) != 0); },
     Alarm},
    {2, C::kChannelText, 40, [](const S &s, int ch) {
         // The upper thresholds come from settings byte 52 and the lower ones, in the next entry,
         // from 36. Swapping the two bases would still compile and show plausible values under the
         // wrong captions.
         return Text(Tq205KindValueText(s.Model(), s.Kinds()[ch], Threshold(s, 52, ch), true));
     }, Alarm, true},
    {2, C::kChannelText, 41, [](const S &s, int ch) {
         return Text(Tq205KindValueText(s.Model(), s.Kinds()[ch], Threshold(s, 36, ch), true));
     }, Alarm},
    {2, C::kParam, 497, [](const S &s, int) { return Int(s.Setting(6)); }},
    {2, C::kParam, 74, [](const S &s, int) { return Int(s.Setting(24)); }},
    // The TQ-226's display switch.
    {1, C::kGroup, 65, nullptr, nullptr, false, DisplaySwitch, false},
    {2, C::kParam, 66, [](const S &s, int) { return OnOff(s.Setting(0) != 0); }, nullptr, false, DisplaySwitch},

    // Device information, alarm states, flags and diagnostics.
    {0, C::kGroup, 31, nullptr, nullptr, false, nullptr, false},
    {1, C::kGroup, kRecorderInfoGroup, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, kRecorderDeviceType, [](const S &s, int) { return Text(wxString::Format("TQ-%d", s.U16(0))); }},
    {2, C::kParam, kRecorderFirmwareVersion, [](const S &s, int) {
         // The build is added only when it is not 0: 1.0.1 with build 3 reads "1.0.1 b3", with
         // build 0 just "1.0.1".
         const int major = s.U16(2), minor = s.U16(4), patch = s.U16(6), build = s.Byte(8);
         return Text(build != 0 ? wxString::Format("%d.%d.%d b%d", major, minor, patch, build)
                                : wxString::Format("%d.%d.%d", major, minor, patch));
     }},
    {2, C::kParam, kRecorderFirmwareDate, [](const S &s, int) {
         return Text(FormatCalendarDate(s.U16(10), s.Byte(12), s.Byte(13)));
     }},
    {2, C::kInput, kRecorderInputRow, [](const S &s, int ch) { return Text(s.GetChannelName(ch, false, true)); }, Shown},
    {1, C::kGroup, kRecorderAlarmsGroup, nullptr, nullptr, false, nullptr, false},
    {2, C::kChannelText, 40, [](const S &s, int ch) { return OnOff(s.Byte(33 + Ch8(ch)) != 0); }, Alarm, true},
    {2, C::kChannelText, 41, [](const S &s, int ch) { return OnOff(s.Byte(25 + Ch8(ch)) != 0); }, Alarm, true},
    {2, C::kChannelText, 42, [](const S &s, int ch) { return OnOff(s.Byte(49 + Ch8(ch)) != 0); }, Alarm, true},
    {2, C::kChannelText, 43, [](const S &s, int ch) { return OnOff(s.Byte(41 + Ch8(ch)) != 0); }, Alarm},
    {1, C::kGroup, 37, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, 44, [](const S &s, int) { return Int(s.Byte(57)); }},
    {2, C::kParam, 45, [](const S &s, int) { return Int(s.Byte(58)); }},
    {2, C::kParam, 47, [](const S &s, int) { return Int(s.Byte(59)); }},
    {2, C::kParam, 48, [](const S &s, int) {
         // Two flags are merged into one 0 or 1: byte 60 and the battery flag at the model's own
         // place. Flag answers false for a place of -1, so a model without the second flag relies
         // on byte 60 alone.
         if (BatteryNotMeasured(s)) return V{};
         return Int(s.Byte(60) != 0 || s.Flag(s.Model().battery_b) ? 1 : 0);
     }},
    {1, C::kGroup, 38, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, 49, [](const S &s, int) { return Int(FlagByte(s, s.Model().calibration_error)); }},
    {2, C::kParam, 50, [](const S &s, int) { return Int(FlagByte(s, s.Model().configuration_error)); }},
    {2, C::kParam, kTq205Flash2Error, [](const S &s, int) { return Int(FlagByte(s, s.Model().flash2_error)); }},
    {2, C::kParam, 51, [](const S &s, int) { return Int(FlagByte(s, s.Model().user_config_error)); }},
    {2, C::kParam, 52, [](const S &s, int) { return Int(FlagByte(s, s.Model().user_write_error)); }},
    {2, C::kParam, 53, [](const S &s, int) { return Int(FlagByte(s, s.Model().history_write_error)); }},
    {2, C::kParam, 54, [](const S &s, int) { return Int(FlagByte(s, s.Model().interrupted)); }},
    {2, C::kParam, 55, [](const S &s, int) { return Int(FlagByte(s, s.Model().clock_error)); }},
    {2, C::kParam, 56, [](const S &s, int) { return Int(FlagByte(s, s.Model().battery_very_low)); }},
    {2, C::kChannelText, 57, [](const S &s, int ch) {
         // A model without measurement errors still gets these rows, with 0 in them. Where the
         // flag exists the byte is shown as it is, not reduced to 0 or 1.
         const int base = s.Model().measurement_error;
         return Int(FlagByte(s, base >= 0 ? base + ch : -1));
     }, Shown},
    {1, C::kGroup, 59, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, 60, [](const S &s, int) { return Fixed(s.U16(98), 2, "V"); }},
    {2, C::kParam, kTq205WritePage, [](const S &s, int) { return Int(s.U16(104)); }},
    {2, C::kParam, kTq205PageRecord, [](const S &s, int) { return Int(s.Byte(106)); }},
    {2, C::kParam, kTq205ConfigCounter, [](const S &s, int) { return Int(s.ConfigCounter()); }},
    {2, C::kParam, kTq205Test0, [](const S &s, int) { return Int(s.U16(116)); }},
    {2, C::kParam, kTq205Test1, [](const S &s, int) { return Int(s.U16(118)); }},
};

// Channel captions use the long form of the name, and the shared code chooses the case of the
// first letter. The valid test reads byte 134 of the record.
const StatusTreeTable<Tq205Status> k_table{
    .rows = k_defs,
    .channels = k_tq205_channels,
    .channel_name = [](const S &s, int ch, bool lower_first) { return s.GetChannelName(ch, false, lower_first); },
    .valid = [](const S &s) { return s.IsValid(); },
};

}  // namespace

// The table lives as long as the program, so the reference may be kept.
const StatusTreeTable<Tq205Status> &Tq205Tree() { return k_table; }

std::vector<Tq205TreeRow> Tq205BuildTreeRows(const Tq205Status &status) { return BuildTreeRows(k_table, status); }

// The row should come from Tq205BuildTreeRows, because its value is looked up in the same table.
// The record is passed separately from the row.
Tq205TreeValue Tq205RowValue(const Tq205TreeRow &row, const Tq205Status &status) {
    return TreeRowValue(k_table, row, status);
}
