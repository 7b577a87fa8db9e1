/*
 * Reads a recorder's status record and turns it into states, times, names and message lines for
 * the user. A Tq205Model table supplies the flag positions, string numbers and functions of each
 * model, so the same methods serve both. GetMemoryState makes the central decision from the
 * mission flag, the empty-memory byte and the settings, and the start, stop and state texts follow
 * from it. The methods here only read the record; those that collect messages or alarms first
 * check that it is valid.
 */
#include "qvxcwin/devices/recorders/Tq205Status.h"

#include <cstdlib>

#include "common/records/tq205_records.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/recorders/CDialogTQ205Settings.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Asked only for version 1.0.1: builds 1 and 2 are out of date, while 0 counts as current. For the
// TQ-226 it is build 0 that is out of date.
bool tq205_build_current(uint8_t build) { return build == 0 || build >= 3; }
bool tq226_build_current(uint8_t build) { return build != 0; }

// FormatDateTimeMinutes fills its argument; returning the text lets it be used inside expressions.
wxString date_minutes(int64_t time) {
    wxString out;
    FormatDateTimeMinutes(out, time);
    return out;
}

}  // namespace

// Entries must stay in the order of the struct's members, as designated initialisers require. The
// error entries are byte positions in the status record, and measurement_error is the first of
// eight, one per channel: 72 to 79 here.
const Tq205Model k_tq205_model = {
    .device = &k_tq205_device,
    .dash_text = "TQ-205",
    .kind_text = "TQ205",
    .command_base = kTq205CommandBase,
    .embedded_name = "TQ-205_%lu",
    .kinds = &k_tq205_kinds,
    .service_line = true,
    .build_current = tq205_build_current,
    .name_input = 617,
    .range_text = 618,
    .planned_text = 619,
    .line_weak_battery = 628, .line_very_weak_battery = 629, .line_past_low = 630, .line_past_high = 631,
    .line_measurement = 632, .line_clock = 637, .line_calibration = 633, .line_configuration = 634,
    .line_flash2 = 635, .line_user_config = 636, .line_user_write = 638, .line_history_write = 639,
    .battery_b = 62, .calibration_error = 63, .configuration_error = 64, .flash2_error = 65,
    .user_config_error = 66, .user_write_error = 67, .history_write_error = 68, .interrupted = 69,
    .clock_error = 70, .battery_very_low = 71, .measurement_error = 72,
    .firmware_image = Tq205FirmwareImage,
    .firmware_file = "tq205_current",
    .firmware_size = 156537,
    .marshal_mission = Marshaller(marshal_tq205_mission_settings),
    .marshal_firmware_path = Marshaller(marshal_tq205_firmware_path),
    .mission_caption = kTq205MissionCaption,
    .mission_dialog = RunTq205MissionDialog,
    .mission_rules = &k_tq205_mission_rules,
    .log_type = "QELTRO TQ205",
    .log_name = kTq205ReadoutTitle,
    .marshal_log_request = Marshaller(marshal_tq205_log_request),
    .marshal_log_records = Marshaller(marshal_tq205_log_records),
};

// The TQ-226 keeps its flags one byte lower and has no second battery flag.
const Tq205Model k_tq226_model = {
    .device = &k_tq226_device,
    .dash_text = "TQ-226",
    .kind_text = "TQ226",
    .command_base = kTq226CommandBase,
    .embedded_name = "TQ-226_%lu",
    .kinds = &k_tq226_kinds,
    .service_line = false,
    .build_current = tq226_build_current,
    .name_input = 384,
    .range_text = 386,
    .planned_text = 387,
    .line_weak_battery = 88, .line_very_weak_battery = 89, .line_past_low = 92, .line_past_high = 93,
    .line_measurement = 94, .line_clock = 99, .line_calibration = 95, .line_configuration = 96,
    .line_flash2 = 97, .line_user_config = 98, .line_user_write = 100, .line_history_write = 101,
    .battery_b = -1, .calibration_error = 62, .configuration_error = 63, .flash2_error = 64,
    .user_config_error = 65, .user_write_error = 66, .history_write_error = 67, .interrupted = 68,
    .clock_error = 69, .battery_very_low = 70, .measurement_error = 71,
    .firmware_image = Tq226FirmwareImage,
    .firmware_file = "tq226_current",
    .firmware_size = 98751,
    .marshal_mission = Marshaller(marshal_tq226_mission_settings),
    .marshal_firmware_path = Marshaller(marshal_tq226_firmware_path),
    .mission_caption = kTq226MissionCaption,
    .mission_dialog = RunTq226MissionDialog,
    .mission_rules = &k_tq226_mission_rules,
    .log_type = "QELTRO TQ226",
    .log_name = kTq226ReadoutTitle,
    .marshal_log_request = Marshaller(marshal_tq226_log_request),
    .marshal_log_records = Marshaller(marshal_tq226_log_records),
};

// When several flags are set, low wins over high and high over missing data. With none set the
// text ends after the dash.
wxString Tq205EventText(const wxString &short_name, bool low, bool high, bool no_data) {
    const unsigned id = low ? 85 : high ? 86 : no_data ? 84 : 0;
    return wxString::Format("%s - %s", short_name, id != 0 ? LoadString(id) : wxString());
}

// Takes plain arrays instead of a status object, which lets the mission form name channels from
// settings still being edited. Both arrays must have their full length.
wxString Tq205ChannelName(const Tq205Model &model, const uint8_t kinds[8], const uint8_t settings[132], int channel,
                          bool short_form, bool lower_first) {
    // Settings byte 5: the acceleration as one maximum.
    return KindChannelName(*model.kinds, std::span<const uint8_t>(kinds, k_tq205_channels), channel, settings[5] != 0,
                           short_form, lower_first, model.name_input);
}

// Low byte first: 34 12 (hex) reads as 1234 hex. The offset is not checked against the record
// here.
uint16_t Tq205Status::U16(size_t offset) const {
    return static_cast<uint16_t>(m_bytes[offset] | m_bytes[offset + 1] << 8);
}

// Widened before shifting, so that a top byte of 80 hex or more does not run into an int's sign
// bit.
uint32_t Tq205Status::U32(size_t offset) const {
    return static_cast<uint32_t>(m_bytes[offset]) | static_cast<uint32_t>(m_bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(m_bytes[offset + 2]) << 16 | static_cast<uint32_t>(m_bytes[offset + 3]) << 24;
}

// An active mission is planned while the memory is empty and recording once it holds data. Without
// one, the order of the tests matters: an interval of 0 means off even if data remain, then data
// mean stopped, and only an empty memory with start by key set is waiting for the key.
int Tq205Status::GetMemoryState() const {
    const bool empty = Byte(57) != 0;
    if (MissionActive()) return empty ? k_tq205_planned : k_tq205_recording;
    if (Setting(23) == 0) return k_tq205_off;
    if (!empty) return k_tq205_stopped;
    return Setting(1) != 0 ? k_tq205_waiting_key : k_tq205_off;
}

// Also true before the first sample: a mission waiting for its key or its start time counts as
// recording.
bool Tq205Status::IsRecording() const {
    const int state = GetMemoryState();
    return state == k_tq205_recording || state == k_tq205_waiting_key || state == k_tq205_planned;
}

wxString Tq205Status::GetMemoryStateText() const {
    switch (GetMemoryState()) {
    case k_tq205_recording: return LoadString(kRecorderLogging);
    case k_tq205_waiting_key: return LoadString(kTq205KeyWait);
    case k_tq205_planned: return wxString::Format(LoadString(m_model->planned_text), GetMissionStartText());
    // A stopped mission and a recorder that is off share this text.
    default: return LoadString(kRecorderLoggingOff);
    }
}

// The earlier of the mission's start and the first sample, with 0 meaning not known: 1000 and 940
// give 940, while a start of 0 gives way to the first sample's time.
int32_t Tq205Status::GetMissionStartTime() const {
    const int32_t s = S32(108), f = S32(k_tq205_first_time);
    return f > 0 && (s == 0 || f < s) ? f : s;
}

// The later of the set end and the last sample: 2000 and 2060 give 2060. Without a set end the
// result is 0 even when there are samples, which GetMissionStopText relies on to tell an
// open-ended mission.
int32_t Tq205Status::GetMissionStopTime() const {
    const int32_t e = S32(112), l = S32(k_tq205_last_time);
    if (e == 0) return 0;
    return l > 0 && l > e ? l : e;
}

// Without a start time a stopped mission shows nothing, while a recording one says that it awaits
// data.
wxString Tq205Status::GetMissionStartText() const {
    const int32_t start = GetMissionStartTime();
    switch (GetMemoryState()) {
    case k_tq205_stopped: return start >= 1 ? date_minutes(start) : wxString();
    case k_tq205_recording: return start >= 1 ? date_minutes(start) : LoadString(kTq205AwaitingData);
    case k_tq205_waiting_key: return LoadString(kTq205KeyWait);
    case k_tq205_planned: return start > 0 ? date_minutes(start) : wxString();
    default: return wxString();
    }
}

wxString Tq205Status::GetMissionStopText() const {
    const int state = GetMemoryState();
    const int32_t stop = GetMissionStopTime();
    if (state == k_tq205_stopped) {
        if (stop > 0) return date_minutes(stop);
        // A stopped mission without a set end shows its last sample instead.
        return U32(k_tq205_last_time) != 0 ? date_minutes(U32(k_tq205_last_time)) : wxString();
    }
    if (state == k_tq205_off) return wxString();
    if (stop > 0) return date_minutes(stop);
    // The same four bytes in which the mission form stores the duration.
    const bool delay = U32(k_tq205_settings_offset + 32) > 0;
    const bool key = Setting(2) != 0;
    const bool rollover = Setting(3) != 0;
    // 413..420 in the order: delay, key, no rollover.
    const unsigned id = 413 + (delay ? 4 : 0) + (key ? 2 : 0) + (rollover ? 0 : 1);
    // An end delay with rollover and no key gives 417; a key alone without rollover gives 416.
    return LoadString(id);
}

wxString Tq205Status::GetLogRangeText() const {
    // All three conditions are needed, otherwise a missing first time would be printed as a date.
    if (Byte(k_tq205_range_valid) == 0 || U16(k_tq205_memory) < 1 || U32(k_tq205_first_time) == 0) return wxString();
    return wxString::Format(LoadString(m_model->range_text), date_minutes(U32(k_tq205_first_time)),
                            date_minutes(U32(k_tq205_last_time)));
}

// The text and the count are built together, one count per line. An invalid record gives empty
// text and 0, since its bytes cannot be interpreted.
int Tq205Status::GetStatusMessages(wxString &out) const {
    out.clear();
    int count = 0;
    if (!IsValid()) return 0;
    // The line break goes before each line but the first, so the text never ends in an empty line.
    auto add = [&out, &count](const wxString &line) {
        if (!out.empty()) out += "\r\n";
        out += line;
        count++;
    };
    const Tq205Model &m = *m_model;
    if (m.service_line && Setting(0) != 0) add("TRYB SERWISOWY");
    // A nonzero byte 61 suppresses this line, but not the very weak battery line after it.
    if (Byte(61) == 0 && (Byte(60) != 0 || Flag(m.battery_b))) add(LoadString(m.line_weak_battery));
    if (Flag(m.battery_very_low)) add(LoadString(m.line_very_weak_battery));
    // Only an image of the maker's makes an update worth offering.
    if (!IsFirmwareCurrent() && !IsPlaceholderFirmware(RecorderFirmwareImage(m.kind_text))) add(LoadString(kTq205NewerFirmware));
    if (Flag(m.interrupted)) add(LoadString(kTq205Interrupted));
    for (int ch = 0; ch < k_tq205_channels; ch++) {
        if (Kinds()[ch] == 0) continue;
        const wxString name = GetChannelName(ch, false, false);
        auto line = [&](unsigned id) { add(wxString::Format("%s - %s", name, LoadString(id))); };
        // Alarm flags count only for a side enabled in the settings, so flags of a disabled alarm
        // produce no line.
        const bool low_enabled = Setting(7 + ch) != 0, high_enabled = Setting(15 + ch) != 0;
        const bool low_now = Byte(25 + ch) != 0, high_now = Byte(33 + ch) != 0;
        if (low_enabled && low_now) line(90);
        if (high_enabled && high_now) line(91);
        // A past alarm is listed only when the same alarm is not active now, so each side of a
        // channel gives at most one line.
        if (low_enabled && Byte(41 + ch) != 0 && !low_now) line(m.line_past_low);
        if (high_enabled && Byte(49 + ch) != 0 && !high_now) line(m.line_past_high);
        // One flag byte per channel: on the TQ-205 the fourth channel's is byte 75.
        if (Flag(m.measurement_error + ch)) line(m.line_measurement);
    }
    // The order of this table is the order in which the lines appear; positions and texts both
    // come from the model.
    const struct {
        int byte;
        unsigned line;
    } errors[] = {
        {m.clock_error, m.line_clock},
        {m.calibration_error, m.line_calibration},
        {m.configuration_error, m.line_configuration},
        {m.flash2_error, m.line_flash2},
        {m.user_config_error, m.line_user_config},
        {m.user_write_error, m.line_user_write},
        {m.history_write_error, m.line_history_write},
    };
    for (const auto &e : errors)
        if (Flag(e.byte)) add(LoadString(e.line));
    return count;
}

wxString Tq205Status::GetChannelName(int channel, bool short_form, bool lower_first) const {
    return Tq205ChannelName(*m_model, Kinds(), Settings(), channel, short_form, lower_first);
}

// The search ends after 64 bytes, where the 132-byte settings block ends (68 + 64), so a text
// without a NUL does not run into the data behind it.
wxString Tq205Status::Description() const {
    const auto *text = reinterpret_cast<const char *>(&m_bytes[k_tq205_settings_offset + 68]);
    size_t length = 0;
    while (length < 64 && text[length] != '\0') length++;
    return FromCp1250(text, length);
}

// With the single acceleration maximum set, the Y and Z channels (kinds 7 and 8) disappear and X
// stands for all three. An index out of range is simply not shown.
bool Tq205Status::IsChannelShown(int channel) const {
    if (channel < 0 || channel >= k_tq205_channels) return false;
    const int kind = Kinds()[channel];
    if (kind == 0) return false;
    return !(Setting(5) != 0 && (kind == 7 || kind == 8));
}

// A kind missing from the model's table counts as an alarm channel; only a known kind without
// thresholds is left out.
bool Tq205Status::IsAlarmChannel(int channel) const {
    if (!IsChannelShown(channel)) return false;
    const int kind = Kinds()[channel];
    const ChannelKind *k = m_model->kinds->Find(kind);
    return k == nullptr || k->thresholds;
}

// Kinds 6, 7 and 8 are the acceleration axes, and one of them is enough.
bool Tq205Status::HasAccelerometer() const {
    if (!IsValid()) return false;
    for (int ch = 0; ch < k_tq205_channels; ch++)
        if (Kinds()[ch] >= 6 && Kinds()[ch] <= 8) return true;
    return false;
}

// Looks at current flags (bytes 25 to 40) and past ones (41 to 56) without asking whether the
// alarms are enabled, unlike GetStatusMessages.
bool Tq205Status::HasAlarmFlags() const {
    if (!IsValid()) return false;
    for (int ch = 0; ch < k_tq205_channels; ch++)
        if (Byte(25 + ch) || Byte(33 + ch) || Byte(41 + ch) || Byte(49 + ch)) return true;
    return false;
}

// Narrower than the message list: of the alarms only the past flags count, and clock, calibration,
// configuration and measurement errors are left out.
bool Tq205Status::HasAlarmsOrErrors() const {
    if (!IsValid()) return false;
    for (int ch = 0; ch < k_tq205_channels; ch++)
        if (Byte(41 + ch) || Byte(49 + ch)) return true;
    if (Byte(60) != 0 && Byte(61) == 0) return true;
    const Tq205Model &m = *m_model;
    return Flag(m.user_write_error) || Flag(m.history_write_error) || Flag(m.interrupted) ||
           Flag(m.battery_very_low);
}

// Compares part by part with 1.0.1, the first difference deciding: 1.1.0 and 1.0.2 are current,
// 1.0.0 is not. Only an exact 1.0.1 goes on to the model's build test.
bool Tq205Status::IsFirmwareCurrent() const {
    const uint16_t major = U16(2), minor = U16(4), patch = U16(6);
    if (major != 1) return major > 1;
    if (minor > 0) return true;
    if (patch != 1) return patch > 1;
    return m_model->build_current(Byte(8));
}

// Here byte 61 overrules the very low flag too, so the result can be false while GetStatusMessages
// still lists a very weak battery.
bool Tq205Status::IsBatteryLow() const {
    return Byte(61) == 0 && (Byte(60) != 0 || Flag(m_model->battery_b) || Flag(m_model->battery_very_low));
}

// Unknown kinds give an empty text, and so do thresholds of a kind that has none; a measured value
// of such a kind is still formatted.
wxString Tq205KindValueText(const Tq205Model &model, int kind, int16_t raw, bool threshold) {
    const ChannelKind *k = model.kinds->Find(kind);
    if (k == nullptr || (threshold && !k->thresholds)) return wxString();
    return KindValueText(*k, raw);
}
