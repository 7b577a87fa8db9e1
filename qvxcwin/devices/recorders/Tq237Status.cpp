/*
 * Reads a recorder's status record as raw bytes and turns it into states, names and display texts.
 * Two constant tables hold the offsets, string numbers and function pointers of one model each,
 * and a Tq237Status looks up its places in the table it was built with. Per-channel data goes
 * through Field, alarm rows through AlarmPlace, and channel names and kinds through the table's
 * function pointers. The constructor fixes the buffer's length, on which the later unchecked
 * offset reads rely. The status lines combine device, channel and input bytes, and for the hub
 * also the text that Tq423InputStateText builds from an input's channels.
 */
#include "qvxcwin/devices/recorders/Tq237Status.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/records/tq423_records.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/common/TimeUnits.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/Tq237LogReadout.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// An empty name is returned as it is, since it has no first character to index. The letter goes
// through a wxString so that wx's own case mapping applies, and later capitals in the name stay.
wxString lower_first_letter(wxString name) {
    if (!name.empty()) name[0] = wxString(name[0]).Lower()[0];
    return name;
}

// Counterpart of lower_first_letter, used for the input states, which stand in the middle of a
// status line after "input - ".
wxString upper_first_letter(wxString name) {
    if (!name.empty()) name[0] = wxString(name[0]).Upper()[0];
    return name;
}

// TQ-237: channels 0..3 are their own alarm kinds; the temperatures have a
// high-resolution mode (settings byte 6).
constexpr size_t k_tq237_high_resolution = 14;

// The channel number doubles as the kind number in the alarm rows, so FindAlarm can compare it
// with AlarmKind directly; -1 makes it give up before the search.
int tq237_alarm_kind(const Tq237Status &, int channel) { return channel >= 0 && channel < 4 ? channel : -1; }
// With -1 FindAlarm leaves out the input comparison, as this model's rows hold no input byte.
int no_input(int) { return -1; }

// alternate is written before the range check, so it has a value even when the result is null.
// Channels 2 and 3 report false whatever the resolution byte holds.
const ChannelKind *tq237_kind(const Tq237Status &status, int channel, bool *alternate) {
    *alternate = channel < 2 && status.Byte(k_tq237_high_resolution) != 0;
    return channel >= 0 && channel < 4 ? k_tq237_channels.Find(channel) : nullptr;
}

// The status is not consulted: the alternate name depends on the caller's hi flag, not on the
// resolution set in the device. A kind whose name_alt is 0 keeps its normal name even with hi. The
// short form returns before lower_first is looked at.
wxString tq237_name(const Tq237Status &, int channel, bool short_form, bool lower_first, bool, bool hi) {
    const ChannelKind *kind = channel >= 0 && channel < 4 ? k_tq237_channels.Find(channel) : nullptr;
    if (kind == nullptr) return "?";
    const bool alternate = hi && kind->name_alt != 0;
    if (short_form) return Tr(alternate ? kind->short_alt : kind->short_name);
    const wxString name = LoadString(alternate ? kind->name_alt : kind->name);
    return lower_first ? lower_first_letter(name) : name;
}

// TQ-423: channel c is channel c % 8 of the device on input c / 8.
constexpr size_t k_tq423_codes_at = 620;

// Integer division gives the input: channel 10 is 10 / 8 = input 1, and 10 % 8 = 2 is its place
// there. The callers check the range first, because a small negative channel would also divide to
// 0.
int tq423_input(int channel) { return channel / k_tq423_input_channels; }

// The kind follows from the attached device's type code and the place on the input, not from the
// channel's own code. It is a number of k_tq423_alarm_kinds, a different table from the one
// tq423_kind searches, so the two results must not be mixed.
int tq423_alarm_kind(const Tq237Status &status, int channel) {
    if (channel < 0 || channel >= k_tq423_channels) return -1;
    return Tq423ChannelKind(status.InputType(tq423_input(channel)), channel % k_tq423_input_channels);
}

// Channel 10 has its code at 620 + 4 * 10 = 660. These are the same bytes the model table names as
// present, so a code of 0 also means an absent channel; move both places together.
uint32_t tq423_code(const Tq237Status &status, int channel) {
    return status.U32(k_tq423_codes_at + 4 * static_cast<size_t>(channel));
}

// The code is compared as unsigned before the cast to int, so a huge value from the record gives
// null instead of a negative key. This model has no alternate mode, hence the constant false.
const ChannelKind *tq423_kind(const Tq237Status &status, int channel, bool *alternate) {
    *alternate = false;
    if (channel < 0 || channel >= k_tq423_channels) return nullptr;
    const uint32_t code = tq423_code(status, channel);
    return code >= 1 && code <= 24 ? k_tq423_codes.Find(static_cast<int>(code)) : nullptr;
}

// The name needs both the device type on the input and the channel's code, so both are read from
// the same status. An out-of-range channel gets "?" before any byte is read.
wxString tq423_name(const Tq237Status &status, int channel, bool short_form, bool lower_first, bool with_input,
                    bool hi) {
    if (channel < 0 || channel >= k_tq423_channels) return "?";
    const int input = tq423_input(channel);
    return Tq423ChannelName(status.InputType(input), tq423_code(status, channel), input,
                            channel % k_tq423_input_channels, short_form, lower_first, with_input, hi);
}

// Pairs of a byte's offset and a string number; GetStatusMessages adds its lines in this order.
// The tree rows further down use the same offsets with other texts, so an error byte that should
// show in both places needs an entry in both tables. Offset 420 is left out because it is the
// service-mode byte, which has its own line.
constexpr Tq237ErrorLine k_tq237_errors[] = {
    {412, 257}, {413, 511}, {414, 254}, {415, 512}, {416, 259}, {417, 513}, {418, 686}, {419, 597},
    {422, 687}, {423, 688}, {424, 689}, {425, 690}, {426, 691}, {427, 692}, {428, 693},
};
constexpr Tq237ErrorLine k_tq423_errors[] = {
    {812, 257}, {813, 511}, {814, 254}, {815, 512}, {816, 259}, {817, 513}, {818, 514}, {819, 597},
};

// The alarm histories of request 11: at most one event per alarm row.
std::vector<Tq237AlarmEvent> tq237_events(const void *memory) {
    // The pointer must lead to a record of this model's own type, of alarm_memory_size bytes; the
    // cast cannot check it.
    const auto &m = *static_cast<const tq237_alarm_memory_t *>(memory);
    std::vector<Tq237AlarmEvent> events;
    // The count comes from the device, so it is capped at the array's length; a larger value would
    // read past the last entry.
    for (size_t i = 0; i < std::min<size_t>(m.count, TQ237_ALARMS); i++) {
        // The initialiser below fills Tq237AlarmEvent by position: kind, input, lower, threshold,
        // first, last, extreme. The entry's number thus becomes the extreme. Several neighbours
        // are plain integers, so a swapped pair would still compile.
        const tq237_alarm_memory_entry_t &e = m.entry[i];
        events.push_back({static_cast<int32_t>(e.channel), -1, e.limit_side != 0, e.threshold, e.first, e.last,
                          static_cast<int32_t>(e.number)});
    }
    return events;
}

// Works as tq237_events does, but over the hub's entries: the kind comes from value_number, and
// the input is taken from the entry instead of being -1.
std::vector<Tq237AlarmEvent> tq423_events(const void *memory) {
    const auto &m = *static_cast<const tq423_alarm_memory_t *>(memory);
    std::vector<Tq237AlarmEvent> events;
    for (size_t i = 0; i < std::min<size_t>(m.count, TQ423_ALARMS); i++) {
        const tq423_alarm_memory_entry_t &e = m.entry[i];
        events.push_back({static_cast<int32_t>(e.value_number), e.input, e.limit_side != 0, e.threshold, e.first,
                          e.last, static_cast<int32_t>(e.number)});
    }
    return events;
}

// The error status rows of the tree.
constexpr Tq237ErrorLine k_tq237_error_rows[] = {
    {412, 555}, {413, 556}, {414, 557}, {415, 558}, {416, 55},  {417, 56},  {418, 694}, {419, kTq237AlarmMemoryFull},
    {422, 695}, {423, 696}, {424, 697}, {425, 698}, {426, 699}, {427, 700}, {428, 701},
};
// The offsets repeat those of k_tq423_errors, one row for each, while the texts are the tree
// page's own.
constexpr Tq237ErrorLine k_tq423_error_rows[] = {
    {812, 555}, {813, 556}, {814, 557}, {815, 558}, {816, 55}, {817, 56}, {818, kTq423SupplyError}, {819, kTq237AlarmMemoryFull},
};

}  // namespace

// Designated initialisers must follow the order of the struct's members, and a member left out
// becomes 0. Where "none" is written as -1, as for the alarm input, leaving it out would name
// offset 0 instead. The places depend on each other: the alarm block starts at 84, has 4 leading
// bytes and 15 rows of 12, and so ends at 268, where the battery charge begins.
const Tq237Model k_tq237_model = {
    .device = &k_tq237_device,
    .log_type = "QELTRO TQ237",
    .embedded_name = "TQ-237_%lu",
    .log_name = kTq237ReadoutTitle,
    .serial_text = kTq237SerialText,
    .view = "CViewTQ237DataPP",
    .forced_channels = true,
    .size = 488,
    .channels = 4,
    .session = 16, .session_size = 64,
    .alarms_on = 84,
    .records = 278,
    .battery_charge = 268,
    .change_word = 430,
    .channel_set = 336, .channel_set_size = 4,
    .serial = 434, .firmware = 444, .valid = 468, .service_mode = 420,
    .cache = 472,
    .alarms = {.first = 88, .count = 15, .stride = 12, .kind = 0, .threshold = 4, .direction = 8, .enabled = 9,
               .input = -1},
    .low_alarm = {324, 1}, .high_alarm = {328, 1}, .error = {332, 1}, .invalid = {340, 1}, .present = {336, 1},
    .value = {344, 4},
    .errors = k_tq237_errors,
    .firmware_current = 200,
    .alarm_firmware_old = -1,
    .firmware_update = {.kind = "TQ237", .size = 326825, .file = "tq237_current", .question = kRecorderFirmwareQuestion, .request = 13,
                        .marshal_path = Marshaller(marshal_tq237_firmware_path),
                        .busy = k_string_update_memory_held},
    .firmware_done = 684,
    .firmware_clears_alarms = false,
    .inputs = 0, .input_flags = 0, .input_types = 0, .input_serials = 0,
    .memory_off = 705, .memory_interval = 707, .memory_overwrite = 664, .memory_no_overwrite = 665,
    .alarm_kinds = &k_tq237_channels,
    .channel_alarm_kind = tq237_alarm_kind,
    .channel_input = no_input,
    .channel_kind = tq237_kind,
    .channel_name = tq237_name,
    .alarm_texts = {.caption = kTq237AlarmsCaption, .range = 666, .no_input = 0, .no_kind = 702, .no_direction = 703,
                    .no_threshold = 704, .column = {667, 668, 0, 669, 670}, .column_width = {20, 110, 0, 125, 260},
                    .on = 671, .off = 672, .uninitialised = 680, .single_dialog = 655, .list_dialog = 656,
                    .history_caption = kTq237AlarmHistoryCaption, .history_column = {667, 0, 669, 679, 670, 677, 678},
                    .history_width = {20, 0, 100, 120, 80, 140, 465}},
    .settings_texts = {.caption = kTq237SettingsCaption, .logger_off = 673, .backlight_off = 674, .interval = 675, .group = 676,
                       .no_mode = 0},
    .alarm_memory_size = sizeof(tq237_alarm_memory_t),
    .marshal_alarm_memory = Marshaller(marshal_tq237_alarm_memory),
    .alarm_events = tq237_events,
    .tree = {.measure_group = 15, .alarm_sound = 85, .logger_off = 80, .backlight_off = 81,
             .battery_voltage = 270, .battery_current = 274, .internal_temp = 276, .hid_serial = 452,
             .type_text = "TQ-237%s%s", .variant1 = 433, .variant2 = 432, .letter1 = "H", .letter2 = "B",
             .probe_type = 285, .probe_serial = 286, .high_resolution = 14, .error_rows = k_tq237_error_rows},
    .marshal_log_records = Marshaller(marshal_tq237_log_records),
    .log_record = Tq237ReadRecord,
    .log_kinds = &k_tq237_channels,
};

// The areas follow each other closely: 24 error bytes from 471 end at 495, where 9 input flags
// start, then 12 bytes of type codes at 504, which also serve as the channel set. Here present and
// invalid are 4 bytes wide, against 1 in the other model. Firmware 1950, for example, is above
// alarm_firmware_old, so alarm rows are searched, yet below firmware_current.
const Tq237Model k_tq423_model = {
    .device = &k_tq423_device,
    .log_type = "QELTRO TQ423",
    .embedded_name = "TQ-423_%lu",
    .log_name = kTq423ReadoutTitle,
    .serial_text = kTq423SerialText,
    .view = "CViewTQ423DataPP",
    .forced_channels = false,
    .size = 872,
    .channels = k_tq423_channels,
    .session = 15, .session_size = 65,
    .alarms_on = 96,
    .records = 398,
    .battery_charge = 388,
    .change_word = 822,
    .channel_set = 504, .channel_set_size = 12,
    .serial = 826, .firmware = 832, .valid = 854, .service_mode = 820,
    .cache = 856,
    .alarms = {.first = 100, .count = 18, .stride = 16, .kind = 0, .threshold = 8, .direction = 5, .enabled = 12,
               .input = 4},
    .low_alarm = {423, 1}, .high_alarm = {447, 1}, .error = {471, 1}, .invalid = {716, 4}, .present = {620, 4},
    .value = {524, 4},
    .errors = k_tq423_errors,
    .firmware_current = 2010,
    .alarm_firmware_old = 1890,
    .firmware_update = {.kind = "TQ423", .size = 497730, .file = "tq423_current", .question = kTq423FirmwareQuestion, .request = 13,
                        .marshal_path = Marshaller(marshal_tq423_firmware_path),
                        .busy = k_string_update_memory_held},
    .firmware_done = 0,
    .firmware_clears_alarms = true,
    .inputs = k_tq423_inputs, .input_flags = 495, .input_types = 504, .input_serials = 516,
    .memory_off = 706, .memory_interval = 708, .memory_overwrite = 587, .memory_no_overwrite = 588,
    .alarm_kinds = &k_tq423_alarm_kinds,
    .channel_alarm_kind = tq423_alarm_kind,
    .channel_input = tq423_input,
    .channel_kind = tq423_kind,
    .channel_name = tq423_name,
    .alarm_texts = {.caption = kTq423AlarmsCaption, .range = 552, .no_input = 519, .no_kind = 522, .no_direction = 550,
                    .no_threshold = 551, .column = {582, 606, 520, 574, 521}, .column_width = {20, 120, 100, 230, 475},
                    .on = 604, .off = 605, .uninitialised = 650, .single_dialog = 651, .list_dialog = 650,
                    .history_caption = kTq423AlarmHistoryCaption, .history_column = {582, 520, 574, 580, 521, 578, 579},
                    .history_width = {20, 110, 100, 120, 80, 125, 560}},
    .settings_texts = {.caption = kTq423SettingsCaption, .logger_off = 545, .backlight_off = 546, .interval = 547, .group = 548,
                       .no_mode = 544},
    .alarm_memory_size = sizeof(tq423_alarm_memory_t),
    .marshal_alarm_memory = Marshaller(marshal_tq423_alarm_memory),
    .alarm_events = tq423_events,
    .tree = {.measure_group = 14, .alarm_sound = 97, .logger_off = 92, .backlight_off = 93,
             .battery_voltage = 390, .battery_current = -1, .internal_temp = -1, .hid_serial = 838,
             .type_text = "TQ-423%s%s", .variant1 = 824, .variant2 = 825, .letter1 = "B", .letter2 = "W",
             .probe_type = -1, .probe_serial = -1, .high_resolution = -1, .error_rows = k_tq423_error_rows},
    .marshal_log_records = Marshaller(marshal_tq423_log_records),
    .log_record = Tq423ReadRecord,
    .log_kinds = &k_tq423_codes,
};

// The model is kept as a pointer, so it must outlive the status; the two constant tables do.
Tq237Status::Tq237Status(const Tq237Model &model, std::vector<uint8_t> bytes)
    : m_model(&model), m_bytes(std::move(bytes)) {
    // This makes every place of the model's table readable. The padding is zero, so a record that
    // ends before its valid byte, or an empty one, reads as not valid.
    m_bytes.resize(model.size, 0);
}

// Low byte first: 0x34, 0x12 gives 0x1234. The caller must leave room for two bytes, as nothing
// here checks the offset.
uint16_t Tq237Status::U16(size_t offset) const {
    return static_cast<uint16_t>(m_bytes[offset] | (m_bytes[offset + 1] << 8));
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit. S32 reuses this result for negative thresholds and values.
uint32_t Tq237Status::U32(size_t offset) const {
    return static_cast<uint32_t>(m_bytes[offset]) | static_cast<uint32_t>(m_bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(m_bytes[offset + 2]) << 16 | static_cast<uint32_t>(m_bytes[offset + 3]) << 24;
}

// Writes in the byte order U32 reads, whatever the order of the machine, so a value set here reads
// back unchanged.
void Tq237Status::SetU32(size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; i++) m_bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The copy starts at the alarming switch, not at the first row, so it includes the 4 bytes ahead
// of the rows. That makes 4 + 15 * 12 = 184 bytes for the TQ-237 and 4 + 18 * 16 = 292 for the
// TQ-423.
std::vector<uint8_t> Tq237Status::AlarmBlock() const {
    const auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_model->alarms_on);
    return std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(AlarmBlockSize()));
}

// The row must lie within 0 to count - 1; it is not checked, and a larger one would copy bytes
// that follow the rows. The result is a copy, so edits take effect through SetAlarmRecord.
std::vector<uint8_t> Tq237Status::AlarmRecord(int row) const {
    const auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(AlarmPlace(row, 0));
    return std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(m_model->alarms.stride));
}

// At most one stride is copied, so an overlong record cannot spill into the next row. A shorter
// one replaces the start of the row and leaves its remaining bytes as they were.
void Tq237Status::SetAlarmRecord(int row, const std::vector<uint8_t> &record) {
    std::copy_n(record.begin(), std::min(record.size(), m_model->alarms.stride),
                m_bytes.begin() + static_cast<std::ptrdiff_t>(AlarmPlace(row, 0)));
}

// The width sets both the step and the read: the TQ-423's value of channel 9 is four bytes at 524
// + 4 * 9 = 560, its error flag one byte at 471 + 9 = 480. The channel must be in range, since a
// negative one wraps around in the cast.
uint32_t Tq237Status::Field(const Tq237ChannelField &field, int channel) const {
    const size_t at = field.offset + field.width * static_cast<size_t>(channel);
    return field.width == 4 ? U32(at) : Byte(at);
}

// strnlen stops at the field's end, so a text that fills its field without a closing NUL does not
// run on into the next one.
wxString Tq237Status::Text(size_t offset, size_t size) const {
    const auto *text = reinterpret_cast<const char *>(&m_bytes[offset]);
    return FromCp1250(text, strnlen(text, size));
}

// Logging is tested first, so a recorder that has just started with nothing stored counts as
// logging, not as empty.
int Tq237Status::GetMemoryState() const {
    if (IsLogging()) return k_tq237_logging;
    return Records() != 0 ? k_tq237_stopped : k_tq237_empty;
}

wxString Tq237Status::GetMemoryStateText() const {
    switch (GetMemoryState()) {
    case k_tq237_logging: return LoadString(kRecorderLogging);
    case k_tq237_stopped: return LoadString(kRecorderLoggingOff);
    default: return LoadString(kTq237MemoryEmpty);
    }
}

// The texts need a valid cache with at least one record and a first time other than 0; failing one
// of these, the row stays empty instead of showing a meaningless date.
wxString Tq237Status::GetLogRangeText() const {
    if (!CacheValid() || CacheCount() < 1 || FirstTime() == 0) return wxString();
    wxString first, last;
    FormatDateTimeMinutes(first, static_cast<uint32_t>(FirstTime()));
    FormatDateTimeMinutes(last, static_cast<uint32_t>(LastTime()));
    return wxString::Format(LoadString(kTq237LogRange), first, last);
}

// A percentage of 0 counts as no copying in progress, so the text first appears at 1.
wxString Tq237Status::GetReadProgressText() const {
    if (!CacheValid() || CachePercent() == 0) return wxString();
    return wxString::Format(LoadString(kTq237ReadProgress), unsigned{CachePercent()});
}

// The fill is in tenths of a percent and is split with integers, so 456 gives 45 and 6 around the
// user's decimal separator. While logging is off, the interval and the overwrite mode are left
// out.
wxString Tq237Status::GetMemoryText() const {
    const unsigned fill = Records();
    const wxString used = wxString::Format("%u%c%01u%%", fill / 10, GetFormatOptions().DecimalSeparator(), fill % 10);
    if (!IsLogging()) return used + ", " + LoadString(m_model->memory_off);
    wxString mode = LoadString(m_model->memory_interval);
    unsigned seconds = Interval();
    // Each unit is taken off before the next, and zero parts are skipped: 5400 s gives 1 h 30 min
    // without seconds. The largest 16-bit interval, 65535 s, gives 18 h 12 min 15 s.
    if (seconds >= k_seconds_per_hour)
        mode << " " << wxString::Format(LoadString(kTq237Hours), static_cast<int>(seconds / k_seconds_per_hour));
    seconds %= k_seconds_per_hour;
    if (seconds >= 60) mode << " " << wxString::Format(LoadString(kTq237Minutes), static_cast<int>(seconds / 60));
    seconds %= 60;
    if (seconds > 0) mode << " " << wxString::Format(LoadString(kTq237Seconds), static_cast<int>(seconds));
    mode << ", " << LoadString(Overwrite() ? m_model->memory_overwrite : m_model->memory_no_overwrite);
    return used + ", " + mode;
}

// Checks the range itself, so callers may pass a channel the model does not have; for the hub,
// present means a channel code other than 0.
bool Tq237Status::IsChannelPresent(int channel) const {
    if (channel < 0 || channel >= m_model->channels) return false;
    return Field(m_model->present, channel) != 0;
}

// Either field is enough: the error flag or the invalid mark. Unlike IsChannelPresent it does not
// check the channel, so callers stay within the model's count.
bool Tq237Status::HasChannelError(int channel) const {
    return Field(m_model->error, channel) != 0 || Field(m_model->invalid, channel) != 0;
}

// Measurement errors and input flags count as alarms here, while the device error bytes do not. A
// record that is not valid reports none, since its bytes mean nothing yet.
bool Tq237Status::HasActiveAlarms() const {
    if (!IsValid()) return false;
    for (int ch = 0; ch < m_model->channels; ch++)
        if (Field(m_model->low_alarm, ch) != 0 || Field(m_model->high_alarm, ch) != 0 || HasChannelError(ch))
            return true;
    // Three flags for each input lie in one run, so one loop covers them; with no inputs the loop
    // is empty and input_flags, 0 for that model, is not used.
    for (size_t k = 0; k < 3 * static_cast<size_t>(m_model->inputs); k++)
        if (Byte(m_model->input_flags + k) != 0) return true;
    return false;
}

// The return value tells only of the service mode: 0 can come with a text full of error lines, so
// callers judge those by out. An invalid record gives an empty text.
int Tq237Status::GetStatusMessages(wxString &out) const {
    out.clear();
    if (!IsValid()) return 0;
    int result = 0;
    // The separator goes in front of each line but the first, so the text neither starts nor ends
    // with a line break.
    auto add = [&out](const wxString &line) {
        if (!out.empty()) out += "\r\n";
        out += line;
    };
    if (Byte(m_model->service_mode) != 0) {
        add(LoadString(kTq237ServiceMode));
        result = 1;
    }
    // No nudge towards an update the program cannot make.
    if (!IsFirmwareCurrent() && !IsPlaceholderFirmware(RecorderFirmwareImage(m_model->firmware_update.kind)))
        add(LoadString(kTq237NewerFirmware));
    for (const Tq237ErrorLine &line : m_model->errors)
        if (Byte(line.offset) != 0) add(LoadString(line.text));
    // Absent channels are not filtered out, so a flag set on one still yields a line. The name
    // carries its input, because the same quantity can occur on several of the hub's inputs.
    for (int ch = 0; ch < m_model->channels; ch++) {
        const wxString name = GetChannelName(ch, false, false, true, false);
        if (Field(m_model->low_alarm, ch) != 0) add(wxString::Format("%s - %s", name, LoadString(kRecorderLowAlarmLine)));
        if (Field(m_model->high_alarm, ch) != 0) add(wxString::Format("%s - %s", name, LoadString(kRecorderHighAlarmLine)));
        if (HasChannelError(ch)) add(wxString::Format("%s - %s", name, LoadString(kTq237MeasurementErrorLine)));
    }
    static constexpr unsigned k_input_lines[] = {523, 524, 525};
    for (int in = 0; in < m_model->inputs; in++) {
        const wxString input = wxString::Format(LoadString(kTq237Input), in + 1);
        // The flags are grouped by kind and then by input, so the step of 3 is the number of
        // inputs. The third kind on the second input is at 495 + 3 * 2 + 1 = 502.
        for (size_t k = 0; k < 3; k++)
            if (Byte(m_model->input_flags + 3 * k + static_cast<size_t>(in)) != 0)
                add(wxString::Format("%s - %s", input, LoadString(k_input_lines[k])));
        // The state text is added only when it reports a fault; otherwise it may hold plain
        // measured values, which do not belong among the messages.
        bool fault = false;
        const wxString state = Tq423InputStateText(*this, in, &fault);
        if (fault) add(wxString::Format("%s - %s", input, upper_first_letter(state)));
    }
    return result;
}

// One formula for both layouts: the threshold of row 2 is at 88 + 12 * 2 + 4 = 116 in the TQ-237
// and at 100 + 16 * 2 + 8 = 140 in the TQ-423. The row is not checked.
size_t Tq237Status::AlarmPlace(int row, size_t field) const {
    return m_model->alarms.first + m_model->alarms.stride * static_cast<size_t>(row) + field;
}

int Tq237Status::AlarmKind(int row) const { return S32(AlarmPlace(row, m_model->alarms.kind)); }

// The layout's place is tested for being negative, not for 0, since 0 would be a valid place in a
// row.
int Tq237Status::AlarmInput(int row) const {
    const int at = m_model->alarms.input;
    return at < 0 ? -1 : Byte(AlarmPlace(row, static_cast<size_t>(at)));
}

bool Tq237Status::AlarmLower(int row) const { return Byte(AlarmPlace(row, m_model->alarms.direction)) != 0; }

bool Tq237Status::AlarmEnabled(int row) const { return Byte(AlarmPlace(row, m_model->alarms.enabled)) != 0; }

int32_t Tq237Status::AlarmThreshold(int row) const { return S32(AlarmPlace(row, m_model->alarms.threshold)); }

// Returns a row index, or -1 when firmware is too old, alarming is off, the channel is out of
// range or no enabled row fits. These checks come first because channel_alarm_kind and
// channel_input are meant for channels in range.
int Tq237Status::FindAlarm(int channel, bool upper, bool innermost) const {
    if (IsAlarmFirmwareOld() || channel < 0 || channel >= m_model->channels || !AlarmsOn()) return -1;
    // A channel without a kind is matched by no row.
    const int kind = m_model->channel_alarm_kind(*this, channel);
    if (kind < 0) return -1;
    const int input = m_model->channel_input(channel);
    // Upper innermost and lower outermost take the smallest threshold.
    const bool smallest = upper == innermost;
    int found = -1;
    for (int row = 0; row < m_model->alarms.count; row++) {
        // AlarmLower is true for a lower row, so equality with upper means the row is for the
        // other side.
        if (!AlarmEnabled(row) || AlarmLower(row) == upper || AlarmKind(row) != kind) continue;
        if (input >= 0 && AlarmInput(row) != input) continue;
        // With enabled upper rows at 300 and 350, innermost picks 300 and outermost 350; for lower
        // rows at 100 and 50 they are 100 and 50. The comparisons are strict, so of equal
        // thresholds the first row stays.
        if (found < 0 || (smallest ? AlarmThreshold(row) < AlarmThreshold(found)
                                   : AlarmThreshold(row) > AlarmThreshold(found)))
            found = row;
    }
    return found;
}

// Measured values take precedence: if one channel has a valid value, the text lists values and
// fault stays false. The type code and the invalid marks decide only when there is no value to
// show.
wxString Tq423InputStateText(const Tq237Status &status, int input, bool *fault) {
    *fault = false;
    const Tq237Model &model = status.Model();
    // A model without inputs leaves here with an empty text, before its unused input_types place
    // is read.
    if (input < 0 || input >= model.inputs) return wxString();
    const uint32_t type = status.InputType(input);
    // The TQ-404's temperatures share one unit, written once at the end.
    const bool one_unit = type >= 15 && type <= 30;
    wxString text, unit;
    const int first = input * k_tq423_input_channels;
    for (int ch = first; ch < first + k_tq423_input_channels; ch++) {
        const uint32_t code = status.Field(model.present, ch);
        // Absent and invalid channels are skipped without a separator, so the list has no gaps.
        if (code == 0 || status.Field(model.invalid, ch) != 0) continue;
        if (!text.empty()) text += ", ";
        const int32_t value = static_cast<int32_t>(status.Field(model.value, ch));
        text << status.GetChannelName(ch, true, false, false, false) << ": "
             << KindScaledText(k_tq423_codes, code, value, !one_unit);
        const ChannelKind *kind = code <= 24 ? k_tq423_codes.Find(static_cast<int>(code)) : nullptr;
        // Each listed channel overwrites the unit, so the last one supplies it. That is harmless
        // while one_unit holds, as the unit is then shared; otherwise it is not used. A code above
        // 24 has no kind and leaves it empty.
        unit = kind != nullptr ? KindUnitText(*kind) : wxString();
    }
    if (!text.empty()) return one_unit ? text + unit : text;
    // Type 0 is a state and not a fault, so it adds no line to the status messages; the codes from
    // 250 to 255 do.
    switch (type) {
    case 0: return LoadString(kTq237ProbeOff);
    case 250: *fault = true; return LoadString(kTq237UnknownFormat);
    case 251: *fault = true; return LoadString(kTq237NoProbe);
    case 252: *fault = true; return LoadString(kTq237UnknownProbe);
    case 253: *fault = true; return LoadString(kTq237ChecksumError);
    case 254: *fault = true; return LoadString(kTq237ParityError);
    case 255: *fault = true; return LoadString(kTq237FrameError);
    default: break;
    }
    // A present channel without a valid value gives this text without setting fault:
    // GetStatusMessages already writes a line for each such channel through HasChannelError.
    for (int ch = first; ch < first + k_tq423_input_channels; ch++)
        if (status.Field(model.present, ch) != 0 && status.Field(model.invalid, ch) != 0) return LoadString(kTq237MeasurementError);
    return wxString();
}

// Works on bare arrays instead of a status, so callers can use it with codes from elsewhere; both
// arrays need an element for the given input. Numbering on screen starts at 1, so input 0 is shown
// as 1.
wxString Tq423InputCaption(const uint32_t types[3], const uint16_t *serials, int input, bool with_model,
                           bool with_serial) {
    if (input < 0 || input >= k_tq423_inputs) return wxString();
    wxString caption = wxString::Format(LoadString(kTq237Input), input + 1);
    if (!with_model) return caption;
    // Without serials the number passed is 0 and the request to show it is dropped, so a made-up 0
    // is not asked for.
    const wxString model = Tq423DeviceModelName(types[input], serials != nullptr ? serials[input] : 0,
                                                with_serial && serials != nullptr);
    // A type without a model name leaves the bare caption instead of empty brackets.
    if (!model.empty()) caption << " (" << model << ")";
    return caption;
}
