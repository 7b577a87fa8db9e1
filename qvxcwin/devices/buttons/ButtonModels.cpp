// The four button loggers as tables: their commands, rules, records read
// into the shared status, texts and requests, registered with the site's
// factory by kind code.
#include <array>
#include <cstring>

#include "common/records/kapsel_ds1921_records.h"
#include "common/records/kapsel_ds1922_records.h"
#include "common/records/kapsel_ds1923_records.h"
#include "common/records/tq211_records.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/devices/buttons/ButtonIds.h"
#include "qvxcwin/devices/buttons/ButtonView.h"
#include "qvxcwin/devices/buttons/CDeviceButton.h"
#include "qvxcwin/devices/common/CommonIds.h"

namespace {

using D = CDeviceButton;

// Caption ids for ButtonCommands. Both tables below fill this struct by position and its members
// share one type, so a swapped pair would compile and put the wrong text on a command.
struct ButtonCaptions {
    uint32_t start, stop, alarms, histogram, history, save, erase, name, clock, erase_name;
    uint32_t save_separator;  // the toolbar flag of the separator after "Zapis danych do pliku"
};

// "Status", mission start and stop, the read-outs (alarms and histogram
// where the model has them), saving, erasing, the name and the clock.
template <bool Histogram>
constexpr auto ButtonCommands(int32_t base, const ButtonCaptions &c) {
    // The size is the exact row count: 5 rows up to the second separator, 2 for alarms and
    // histogram, 11 from the log to the end row, so 18, or 16 without the pair. An added row needs
    // both numbers raised; a removed one would leave an empty row after the end row.
    std::array<DeviceCommandRow, Histogram ? 18 : 16> rows{};
    size_t n = 0;
    auto add = [&rows, &n](const DeviceCommandRow &row) { rows[n++] = row; };
    // Each id is the model's base plus an offset of D. The rules further down name the same
    // offsets, so a row and its handler stay matched whatever the base is.
    add(CommandRow(base + D::kStatus, kDeviceStatusCommand, 268, 0, 1));
    add(SeparatorRow(0));
    add(CommandRow(base + D::kStartMission, c.start, 213, 1));
    add(CommandRow(base + D::kStopMission, c.stop, 220, 1));
    add(SeparatorRow(1));
    if constexpr (Histogram) {
        add(CommandRow(base + D::kReadAlarms, c.alarms, 222, 1));
        add(CommandRow(base + D::kReadHistogram, c.histogram, 317, 1));
    }
    add(CommandRow(base + D::kReadLog, c.history, 263, 1));
    add(SeparatorRow(1));
    add(CommandRow(base + D::kSaveAs, c.save, 224, 1));
    add(SeparatorRow(c.save_separator));
    add(CommandRow(base + D::kClearMemory, c.erase, 263, 0));
    add(SeparatorRow(0));
    add(CommandRow(base + D::kSetName, c.name, 267, 0));
    add(CommandRow(base + D::kSetClock, c.clock, 269, 0));
    add(SeparatorRow(0));
    add(CommandRow(base + D::kClearName, c.erase_name, 267, 0));
    // The device infos receive only the pointer from data(), without a length, so this row is what
    // marks the end of the table.
    add(EndRow());
    return rows;
}

constexpr ButtonCaptions k_tq211_captions{
    kTq211StartCommand, kTq211StopCommand,  kTq211AlarmsCommand, kTq211HistogramCommand, kTq211HistoryCommand,
    kTq211SaveCommand,  kTq211EraseCommand, kTq211NameCommand,   kTq211ClockCommand,     kTq211ClearNameCommand,
    0};
constexpr ButtonCaptions k_kapsel_captions{
    kKapselStartCommand, kKapselStopCommand,  kKapselAlarmsCommand, kKapselHistogramCommand, kKapselHistoryCommand,
    kKapselSaveCommand,  kKapselEraseCommand, kKapselNameCommand,   kKapselClockCommand,     kKapselClearNameCommand,
    1};

constexpr auto k_tq211_commands = ButtonCommands<true>(kTq211CommandBase, k_tq211_captions);
// Built on the same command base as the table below, so a command id alone does not tell a DS1921
// from a DS1922 or DS1923.
constexpr auto k_ds1921_commands = ButtonCommands<true>(kKapselCommandBase, k_kapsel_captions);
// The DS1922 and the DS1923 share one table.
constexpr auto k_ds1922_commands = ButtonCommands<false>(kKapselCommandBase, k_kapsel_captions);

// The states with a mission to read: one that runs or one that has ended. The waiting states are
// left out, so the rules for alarms, histogram, log and saving do not cover them.
constexpr uint32_t k_with_data = StateBits({k_button_ended, k_button_logging});

// Every command but "Status" needs the link.
constexpr CommandRule k_rules[] = {
    {.offset = D::kReadAlarms, .states = k_with_data, .run = Call<&D::ReadAlarms>},
    {.offset = D::kReadHistogram, .states = k_with_data, .run = Call<&D::ReadHistogram>},
    {.offset = D::kStartMission, .states = StateBits({k_button_idle, k_button_ended}),
     .run = Call<&D::StartMission>},
    {.offset = D::kReadLog, .states = k_with_data, .run = Call<&D::ReadLog>},
    {.offset = D::kSaveAs, .states = k_with_data, .run = Call<&D::SaveAs>},
    {.offset = D::kSetName, .run = Call<&D::SetName>},
    {.offset = D::kSetClock, .run = Call<&D::SynchronizeClock>},
    {.offset = D::kStopMission, .states = StateBits({k_button_logging, k_button_waiting, k_button_waiting2}),
     .run = Call<&D::StopMission>},
    {.offset = D::kClearMemory, .run = Call<&D::ClearMemory>},
    {.offset = D::kClearName, .run = Call<&D::ClearName>},
};
// The DS1922 and DS1923 have no alarm lists and no histogram.
constexpr std::span<const CommandRule> k_kapsel2_rules{k_rules + 2, std::size(k_rules) - 2};

// The cast from the base class is unchecked, so an info that names this function may be attached
// only to a CDeviceButton.
int mission_state(CDeviceModel &device) { return static_cast<D &>(device).GetMissionState(); }

// The base here and in status_command has to be the one the command table was built with, or the
// ids would no longer match the rules. The status_view text is the name under which k_classes
// lists the window.
constexpr DeviceModelInfo k_tq211_device{.command_base = kTq211CommandBase,
                                         .commands = k_tq211_commands.data(),
                                         .status_command = kTq211CommandBase + D::kStatus,
                                         .status_view = "CViewTQ211Data",
                                         .rules = k_rules,
                                         .state = mission_state,
                                         .clock = {.request = 5}};
constexpr DeviceModelInfo k_ds1921_device{.command_base = kKapselCommandBase,
                                          .commands = k_ds1921_commands.data(),
                                          .status_command = kKapselCommandBase + D::kStatus,
                                          .status_view = "CViewKapselDS1921Data",
                                          .rules = k_rules,
                                          .state = mission_state,
                                          .clock = {.request = 5}};
// k_kapsel2_rules is k_rules without its first two entries, which therefore have to remain the
// alarm and histogram rules. Another rule put in front would itself be dropped for this model and
// let the histogram rule back in.
constexpr DeviceModelInfo k_ds1922_device{.command_base = kKapselCommandBase,
                                          .commands = k_ds1922_commands.data(),
                                          .status_command = kKapselCommandBase + D::kStatus,
                                          .status_view = "CViewKapselDS1922Data",
                                          .rules = k_kapsel2_rules,
                                          .state = mission_state,
                                          .clock = {.request = 5}};
constexpr DeviceModelInfo k_ds1923_device{.command_base = kKapselCommandBase,
                                          .commands = k_ds1922_commands.data(),
                                          .status_command = kKapselCommandBase + D::kStatus,
                                          .status_view = "CViewKapselDS1923Data",
                                          .rules = k_kapsel2_rules,
                                          .state = mission_state,
                                          .clock = {.request = 5}};

// Unmarshals a raw answer into a record of type T. Gives nullopt when the bytes cannot be loaded
// or the marshal function returns a nonzero code, so a half-filled record does not reach the
// decoders.
template <typename T>
std::optional<T> read_record(const std::vector<uint8_t> &bytes, int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
    auto record = std::make_unique<T>();
    bbuf_t stream;
    // Zeroed before anything else because bbuf_free below runs on the failure path too.
    bbuf_zero(&stream);
    int rc = bbuf_set(&stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (rc == 0) {
        bbuf_rewind(&stream);
        rc = marshal(&stream, MARSHAL_READ, record.get());
    }
    bbuf_free(&stream);
    if (rc != 0) return std::nullopt;
    return *record;
}

// Takes the array by reference so that N is its real size. A field filled to the last byte has no
// terminator; strnlen then stops at N instead of running on into the next member.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A time that all bits set marks as none.
int64_t time_of(uint32_t raw) { return raw == 0xFFFFFFFFu ? -1 : static_cast<int64_t>(raw); }

// The TQ-211 and DS1921 share their texts, block and alarm lists.
template <typename Record>
ButtonStatus minutes_common(const Record &r, uint32_t capacity) {
    // The alarm flags of t and rom[0] stay at their defaults here, as the two records name those
    // members differently; each decoder fills them itself. The serial goes to rom[1] to rom[6].
    ButtonStatus s;
    std::memcpy(&s.rom[1], r.rom_id.serial, 6);
    s.reader = r.reader_id;
    s.name = text_of(r.name.name);
    s.description = text_of(r.name.description);
    const auto &b = r.block;
    s.clock = b.clock;
    s.t.value = b.temperature;
    s.t.low = b.low_threshold;
    s.t.high = b.high_threshold;
    // Minutes for these two models, while kapsel2_common puts seconds into the same member. The
    // minutes flag of ButtonModel tells which unit applies.
    s.sample_rate = b.sample_rate_min;
    s.start_delay = b.start_delay_min;
    // The cast keeps the bit pattern: a signed -1 becomes 0xFFFFFFFF, which time_of turns into -1,
    // the mark for no time.
    s.mission_start = time_of(static_cast<uint32_t>(b.mission_start));
    s.mission_samples = b.mission_samples;
    s.capacity = capacity;
    s.device_samples = b.device_samples;
    s.rollover = b.rollover != 0;
    s.running = b.mission_running != 0;
    s.battery_alarm = b.status_bit3 != 0;
    s.periods = r.periods;
    return s;
}

std::optional<ButtonStatus> decode_tq211(const std::vector<uint8_t> &bytes) {
    const auto r = read_record(bytes, marshal_tq211_status);
    if (!r) return std::nullopt;
    ButtonStatus s = minutes_common(*r, TQ211_SAMPLES_MAX);
    s.rom[0] = r->rom_id.version;
    // The record's start_on_alarm feeds start_on_key, which the other three decoders leave at its
    // default.
    s.start_on_key = r->block.start_on_alarm != 0;
    // Bit 2 stands for the low alarm and bit 1 for the high one, which the record's names do not
    // reveal.
    s.t.low_occurred = r->block.status_bit2 != 0;
    s.t.high_occurred = r->block.status_bit1 != 0;
    return s;
}

std::optional<ButtonStatus> decode_ds1921(const std::vector<uint8_t> &bytes) {
    const auto r = read_record(bytes, marshal_kapsel_ds1921_status);
    if (!r) return std::nullopt;
    ButtonStatus s = minutes_common(*r, KAPSEL_DS1921_SAMPLES_MAX);
    s.rom[0] = r->rom_id.family;
    s.variant = r->rom_id.variant;
    s.t.low_occurred = r->block.low_alarm != 0;
    s.t.high_occurred = r->block.high_alarm != 0;
    return s;
}

// The DS1922 and DS1923 share their identity, texts and mission fields.
template <typename Record>
ButtonStatus kapsel2_common(const Record &r) {
    // Leaves t, rh, periods and variant untouched: the two decoders add the quantities, and these
    // models bring no alarm lists.
    ButtonStatus s;
    s.rom[0] = r.rom_id.family;
    std::memcpy(&s.rom[1], r.rom_id.serial, 6);
    s.reader = r.reader_id;
    s.name = text_of(r.name.name);
    s.description = text_of(r.name.description);
    const auto &b = r.block;
    s.clock = time_of(b.clock);
    s.sample_rate = b.interval_s;
    s.start_delay = b.start_delay_min;
    s.mission_start = time_of(b.mission_start);
    s.mission_samples = b.mission_samples;
    s.capacity = b.capacity;
    s.device_samples = b.device_samples;
    s.rollover = b.rollover != 0;
    s.running = b.mission_running != 0;
    s.waiting_for_alarm = b.waiting_for_alarm != 0;
    s.battery_alarm = b.battery_on_reset != 0;
    return s;
}

std::optional<ButtonStatus> decode_ds1922(const std::vector<uint8_t> &bytes) {
    const auto r = read_record(bytes, marshal_kapsel_ds1922_status);
    if (!r) return std::nullopt;
    ButtonStatus s = kapsel2_common(*r);
    const kapsel_ds1922_status_block_t &b = r->block;
    // Filled by position: logging, high resolution, low and high enabled, low and high occurred,
    // then value, low and high threshold. The six flags share one type, so an exchanged pair would
    // compile unnoticed.
    s.t = {b.temperature_logging != 0, b.format16 != 0, b.low_alarm_enable != 0, b.high_alarm_enable != 0,
           b.low_alarm != 0, b.high_alarm != 0, b.temperature, b.low_threshold, b.high_threshold};
    return s;
}

std::optional<ButtonStatus> decode_ds1923(const std::vector<uint8_t> &bytes) {
    const auto r = read_record(bytes, marshal_kapsel_ds1923_status);
    if (!r) return std::nullopt;
    ButtonStatus s = kapsel2_common(*r);
    const kapsel_ds1923_status_block_t &b = r->block;
    s.t = {b.temperature_logging != 0, b.temperature_format16 != 0, b.low_temperature_enable != 0,
           b.high_temperature_enable != 0, b.low_temperature_alarm != 0, b.high_temperature_alarm != 0,
           b.temperature, b.low_temperature, b.high_temperature};
    // Humidity takes the same order as temperature, and write_quantity handles both with the same
    // code.
    s.rh = {b.humidity_logging != 0, b.humidity_format16 != 0, b.low_humidity_enable != 0,
            b.high_humidity_enable != 0, b.low_humidity_alarm != 0, b.high_humidity_alarm != 0,
            b.humidity, b.low_humidity, b.high_humidity};
    return s;
}

// Samples that hold no measurement carry 0x7FFF: the descriptors say so.
constexpr ButtonQuantityNames k_t211{"t", "t_alarm_l", "t_alarm_h", "x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7",
                                     nullptr, 0xFFFFu, kTq211TempLowName, kTq211TempHighName, kTq211TempGapName};
// The literal is split after \xB0 because C is a hex digit and would be drawn into the escape. The
// null pointer means no high-resolution descriptor, and the mask cuts values to 16 bits: -15
// becomes 0xFFF1.
constexpr ButtonQuantityNames k_t21{"t", "t_alarm_l", "t_alarm_h", "x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7",
                                    nullptr, 0xFFFFu, kKapselTempLowName, kKapselTempHighName, kKapselTempGapName};
// Carries two descriptors; write_quantity takes the second for a series logged in high resolution.
// The mask keeps all 32 bits, so -15 stays 0xFFFFFFF1 instead of 0xFFF1 as in k_t21.
constexpr ButtonQuantityNames k_t22{"t", "t_alarm_l", "t_alarm_h",
                                    "x3.1|\xB0" "C|888.8|6|4|ffffff38|00000352|00007fff|7fffffff|7",
                                    "x3.2|\xB0" "C|888.88|6|4|fffff830|00002134|00007fff|7fffffff|7", 0xFFFFFFFFu,
                                    kKapselTempLowName, kKapselTempHighName, kKapselTempGapName};
constexpr ButtonQuantityNames k_rh23{"rh", "rh_alarm_l", "rh_alarm_h",
                                     "x3.1|%|888.8|5|4|00000000|000003e8|00007fff|7fffffff|7",
                                     "x3.2|%|888.88|5|4|00000000|00002710|00007fff|7fffffff|7", 0xFFFFFFFFu,
                                     kKapselRhLowName, kKapselRhHighName, kKapselRhGapName};

// What the three Kapsel models share.
constexpr ButtonModel kapsel(ButtonKind kind, const DeviceModelInfo *device, const char *type_text, bool seconds,
                             ButtonQuantityNames rh = {}) {
    // The seconds flag selects what separates the DS1921 from the other two: unit of the sample
    // rate, header cap, device alarm lists, descriptors and request codes. With false the codes
    // run from 7 to 11 (histogram, log, clear, start, stop). With true the histogram slot is 0, as
    // these models have no such command, and the rest run from 6 to 9.
    return {.kind = kind, .device = device, .type_text = type_text, .log_type = "QELTRO KAPSEL",
            .file_pattern = "QELTRO KAPSEL-%s-%s.qdm", .file_name_trimmed = false, .name_capacity = 512,
            .minutes = !seconds, .header_cap = seconds ? 0u : KAPSEL_DS1921_SAMPLES_MAX, .device_alarms = !seconds,
            .name_refused = kKapselNameRefused, .clear_name = kKapselClearNameQuestion,
            .clock_refused = kKapselClockRefused, .clock_confirm = kKapselClockQuestion,
            .running = kKapselRunningQuestion, .clock_differs = kKapselClockDiffers, .stop = kKapselStopQuestion,
            .clear_idle = kKapselEraseQuestion, .clear_active = kKapselEraseRunningQuestion,
            .title = kKapselReadoutTitle, .alarm_low_name = kKapselTempLowName, .alarm_high_name = kKapselTempHighName,
            .request_histogram = seconds ? 0u : 7u, .request_log = seconds ? 6u : 8u,
            .request_clear = seconds ? 7u : 9u, .request_start = seconds ? 8u : 10u,
            .request_stop = seconds ? 9u : 11u, .caption_clear = kKapselErasingCaption,
            .caption_start = kKapselStartingCaption, .caption_stop = kKapselStoppingCaption,
            .caption_name = kKapselNamingCaption, .t = seconds ? k_t22 : k_t21, .rh = rh,
            .decode = nullptr};
}

// Works on its own copy and returns it, so it can wrap kapsel() inside a constant expression. A
// Kapsel model defined without it would keep the null decode.
constexpr ButtonModel with_decode(ButtonModel m, std::optional<ButtonStatus> (*decode)(const std::vector<uint8_t> &)) {
    m.decode = decode;
    return m;
}

}  // namespace

// Written out in full, without kapsel(). Name and mission description have 32 characters between
// them, against 512 there. The request codes are this model's own: the log is 10 here, but 8 for
// the DS1921 and 6 for the DS1922 and DS1923.
constexpr ButtonModel k_tq211_model{
    .kind = ButtonKind::kTq211, .device = &k_tq211_device, .type_text = "TQ211", .log_type = "QELTRO TQ211",
    .file_pattern = "TQ211-%s-%s.qdm", .file_name_trimmed = true, .name_capacity = 32, .minutes = true,
    .header_cap = TQ211_SAMPLES_MAX, .device_alarms = true, .name_refused = kTq211NameRefused,
    .clear_name = kTq211ClearNameQuestion, .clock_refused = kTq211ClockRefused, .clock_confirm = kTq211ClockQuestion,
    .running = kTq211RunningQuestion, .clock_differs = kTq211ClockDiffers, .stop = kTq211StopQuestion,
    .clear_idle = kTq211EraseQuestion, .clear_active = kTq211EraseRunningQuestion, .title = kTq211ReadoutTitle,
    .alarm_low_name = kTq211TempLowName, .alarm_high_name = kTq211TempHighName,
    .request_histogram = 8, .request_log = 10, .request_clear = 11, .request_start = 12, .request_stop = 13,
    .caption_clear = kTq211ErasingCaption, .caption_start = kTq211StartingCaption,
    .caption_stop = kTq211StoppingCaption, .caption_name = kTq211NamingCaption, .t = k_t211,
    .rh = {}, .decode = decode_tq211};
constexpr ButtonModel k_ds1921_model = with_decode(kapsel(ButtonKind::kDs1921, &k_ds1921_device, "KapselDS1921", false),
                                               decode_ds1921);
constexpr ButtonModel k_ds1922_model = with_decode(kapsel(ButtonKind::kDs1922, &k_ds1922_device, "KapselDS1922", true),
                                               decode_ds1922);
// The one model with humidity names. decode_ds1923 fills the matching rh values, and
// WriteButtonHistory writes that quantity for this kind alone.
constexpr ButtonModel k_ds1923_model =
    with_decode(kapsel(ButtonKind::kDs1923, &k_ds1923_device, "KapselDS1923", true, k_rh23), decode_ds1923);

namespace {

// The windows are form windows of the layer, from the start.
const DeviceClassRegistrar k_classes({
    {QVXC_KIND_TQ211, "CDeviceTQ211", MakeButton<k_tq211_model>, {{"CViewTQ211Data", MakeFormView<k_tq211_form>}}},
    {QVXC_KIND_KAPSEL_21, "CDeviceKapselDS1921", MakeButton<k_ds1921_model>,
     {{"CViewKapselDS1921Data", MakeFormView<k_ds1921_form>}}},
    {QVXC_KIND_KAPSEL_22, "CDeviceKapselDS1922", MakeButton<k_ds1922_model>,
     {{"CViewKapselDS1922Data", MakeFormView<k_ds1922_form>}}},
    {QVXC_KIND_KAPSEL_23, "CDeviceKapselDS1923", MakeButton<k_ds1923_model>,
     {{"CViewKapselDS1923Data", MakeFormView<k_ds1923_form>}}},
});

}  // namespace
