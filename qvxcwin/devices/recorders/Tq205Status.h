// The TQ-205 and its sibling TQ-226 read from a copy of their 284-byte
// status record: memory state, mission times, channel names, alarm and
// error lines, firmware currency, light codes. The two models differ only
// in the data of Tq205Model (string numbers, the places of a few flag
// bytes, the firmware rule), so every rule is written once here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "common/records/tq205_records.h"
#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/devices/recorders/Tq205Kinds.h"

// The places of the status record's fields, as the record's layout has
// them (the TQ-226's head differs only in flags the model table names).
constexpr size_t k_tq205_status_size = sizeof(tq205_status_t);
constexpr size_t k_tq205_settings_size = sizeof(tq205_settings_t);
constexpr size_t k_tq205_settings_offset = offsetof(tq205_status_t, settings);  // settings byte k
constexpr int k_tq205_channels = TQ205_CHANNELS;
constexpr size_t k_tq205_memory = offsetof(tq205_status_t, memory);
constexpr size_t k_tq205_first_time = k_tq205_memory + offsetof(tq205_memory_summary_t, first_time);
constexpr size_t k_tq205_last_time = k_tq205_memory + offsetof(tq205_memory_summary_t, last_time);
constexpr size_t k_tq205_range_valid = k_tq205_memory + offsetof(tq205_memory_summary_t, valid);
static_assert(k_tq205_status_size == 284 && k_tq205_settings_offset == 136 && k_tq205_last_time == 276);

using Tq205Record = std::array<uint8_t, k_tq205_status_size>;
using Tq205Settings = std::array<uint8_t, k_tq205_settings_size>;

// Memory states (TQ205MemoryState).
enum Tq205MemoryState {
    k_tq205_off = 1,
    k_tq205_stopped = 2,
    k_tq205_recording = 3,
    k_tq205_waiting_key = 4,
    k_tq205_planned = 5,
};

struct DeviceModelInfo;
struct FirmwareImage;
class Tq205MissionForm;
struct Tq205MissionRules;

struct Tq205Model {
    const DeviceModelInfo *device;  // its command tables and rules
    const char *dash_text;      // "TQ-205": captions and the remembered-settings section
    const char *kind_text;      // "TQ205"
    int32_t command_base;       // ids base + 1 .. base + 12
    const char *embedded_name;  // "%lu": the serial number
    const KindTable *kinds;     // the channel kinds the model knows
    bool service_line;          // settings byte 0 is the service mode
    // Firmware 1.0.1 is current for these build bytes.
    bool (*build_current)(uint8_t build);

    unsigned name_input;    // "Wejście": a channel of a kind the model does not know
    unsigned range_text;    // "Od %s do %s"
    unsigned planned_text;  // "Zaplanowany start: %s"

    // Status lines.
    unsigned line_weak_battery, line_very_weak_battery, line_past_low, line_past_high, line_measurement,
        line_clock, line_calibration, line_configuration, line_flash2, line_user_config, line_user_write,
        line_history_write;

    // Status bytes of the flags that the two models keep at different
    // places (-1: the model has none).
    int battery_b, calibration_error, configuration_error, flash2_error, user_config_error, user_write_error,
        history_write_error, interrupted, clock_error, battery_very_low, measurement_error;

    // Firmware image: the image, its file name in the temporary folder, its
    // size.
    FirmwareImage (*firmware_image)();
    const char *firmware_file;
    size_t firmware_size;
    qvxc_marshal_fn marshal_mission;
    qvxc_marshal_fn marshal_firmware_path;
    unsigned mission_caption;  // "... nr %d - start rejestracji"
    // The mission dialog over a form, and the rules of its form; true on
    // OK.
    bool (*mission_dialog)(Tq205MissionForm &form);
    const Tq205MissionRules *mission_rules;

    // The log read-out: the header "type" (also the file names' prefix),
    // the read-out log's name with the serial number, request 5.
    const char *log_type;
    unsigned log_name;
    qvxc_marshal_fn marshal_log_request;
    qvxc_marshal_fn marshal_log_records;
};

extern const Tq205Model k_tq205_model;
extern const Tq205Model k_tq226_model;
extern const DeviceModelInfo k_tq205_device;
extern const DeviceModelInfo k_tq226_device;

// "Wejście 5" for a channel of an unknown kind, "T1", "Temperatura 2" ...
wxString Tq205ChannelName(const Tq205Model &model, const uint8_t kinds[8], const uint8_t settings[132], int channel,
                          bool short_form, bool lower_first);

// "T1 - alarm dolny", "T1 - alarm górny", "T1 - brak danych": the name of a
// channel's event or threshold line (its short name) in a log.
wxString Tq205EventText(const wxString &short_name, bool low, bool high, bool no_data);

// A channel's current value or threshold in its kind's format, with the
// unit appended; empty for a kind the model does not know (and for the
// threshold of a kind without thresholds).
wxString Tq205KindValueText(const Tq205Model &model, int kind, int16_t raw, bool threshold);


// A status record copy read by the model's rules.
class Tq205Status {
public:
    Tq205Status(const Tq205Model &model, const Tq205Record &bytes) : m_model(&model), m_bytes(bytes) {}

    const Tq205Model &Model() const { return *m_model; }
    const Tq205Record &Bytes() const { return m_bytes; }
    uint8_t Byte(size_t offset) const { return m_bytes[offset]; }
    // Byte 0 and above of the settings block.
    uint8_t Setting(size_t k) const { return m_bytes[k_tq205_settings_offset + k]; }
    uint16_t U16(size_t offset) const;
    uint32_t U32(size_t offset) const;
    int32_t S32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    const uint8_t *Kinds() const { return &m_bytes[16]; }
    const uint8_t *Settings() const { return &m_bytes[k_tq205_settings_offset]; }
    // A flag byte at a model's place (-1: never set).
    bool Flag(int offset) const { return offset >= 0 && m_bytes[static_cast<size_t>(offset)] != 0; }

    bool IsValid() const { return Byte(134) != 0; }
    uint16_t SerialNumber() const { return U16(14); }
    uint32_t DeviceClock() const { return U32(100); }
    bool MissionActive() const { return Byte(58) != 0; }
    uint8_t ConfigCounter() const { return Byte(107); }
    int16_t Value(int channel) const { return static_cast<int16_t>(U16(80 + 2 * static_cast<size_t>(channel))); }
    // The mission description (settings 68, 64 bytes, NUL-terminated).
    wxString Description() const;
    // A channel with a kind, unless it is an axis the one-maximum setting
    // leaves out (kinds 7 and 8 with settings byte 5).
    bool IsChannelShown(int channel) const;
    // A shown channel with thresholds: any but a known kind without them
    // (the TQ-205's raw converter inputs).
    bool IsAlarmChannel(int channel) const;

    int GetMemoryState() const;
    bool IsRecording() const;
    wxString GetMemoryStateText() const;
    int32_t GetMissionStartTime() const;
    int32_t GetMissionStopTime() const;
    wxString GetMissionStartText() const;
    wxString GetMissionStopText() const;
    wxString GetLogRangeText() const;
    // Lines separated by "\r\n"; the number of lines.
    int GetStatusMessages(wxString &out) const;
    wxString GetChannelName(int channel, bool short_form, bool lower_first) const;
    bool HasAccelerometer() const;
    bool HasAlarmFlags() const;
    int GetAlarmState() const { return HasAlarmFlags() ? 2 : 1; }
    bool HasAlarmsOrErrors() const;
    bool IsFirmwareCurrent() const;
    // The battery question before a mission: a low battery flag set while
    // byte 61 is 0.
    bool IsBatteryLow() const;

private:
    const Tq205Model *m_model;
    Tq205Record m_bytes;
};
