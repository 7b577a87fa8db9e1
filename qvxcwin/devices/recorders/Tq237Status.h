// The TQ-237 recorder and its twin, the TQ-423 hub, read from a copy of
// their status record: memory state, channel names and values, alarm rows,
// status lines. The two models differ only in the data of Tq237Model (the
// places of their fields, their string numbers, their channel tables), so
// every rule is written once here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <wx/string.h>

#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/devices/recorders/Tq237Kinds.h"

struct DeviceModelInfo;
class Tq237Status;
struct Tq237LogRecord;

// A per-channel field: channel c at offset + width * c, 1 or 4 bytes wide.
struct Tq237ChannelField {
    size_t offset;
    size_t width;
};

// The alarm rows of the settings block.
struct Tq237AlarmLayout {
    size_t first;  // the first row's place in the record
    int count;
    size_t stride;
    size_t kind, threshold, direction, enabled;
    int input;  // the input byte's place in a row; -1: the model has no inputs
};

// A status line of a device error byte.
struct Tq237ErrorLine {
    size_t offset;
    unsigned text;
};

// What the tree page shows where the twins differ.
struct Tq237TreePlaces {
    size_t measure_group, alarm_sound, logger_off, backlight_off;
    size_t battery_voltage;
    int battery_current, internal_temp;  // -1: the model has none
    size_t hid_serial;
    // The type text "TQ-237%s%s" and the places of its two variant
    // letters.
    const char *type_text;
    size_t variant1, variant2;
    const char *letter1, *letter2;
    int probe_type, probe_serial;  // -1: no probe row
    int high_resolution;            // -1: no such setting
    // Error status rows: string numbers and their bytes.
    std::span<const Tq237ErrorLine> error_rows;
};

// The alarm dialogs' texts: the captions, the refusals, the list's
// columns (number, activity, input, kind, condition; no input column:
// 0) and the activity texts.
struct Tq237AlarmTexts {
    unsigned caption;
    unsigned range, no_input, no_kind, no_direction, no_threshold;
    unsigned column[5];
    int column_width[5];  // the last: the client width less this
    unsigned on, off, uninitialised;
    // The single-alarm dialog's resource and the list's.
    unsigned single_dialog, list_dialog;
    // The alarm history: its caption and its columns (number, input,
    // kind, extreme, condition, first and last time; no input column: 0).
    unsigned history_caption;
    unsigned history_column[7];
    int history_width[7];  // the last: the client width less this
};

// The settings dialog's caption and refusals: the two switch-off times,
// the interval, the group and (the hub's) an input without its mode.
struct Tq237SettingsTexts {
    unsigned caption;
    unsigned logger_off, backlight_off, interval, group, no_mode;
};

// One event of the alarm history.
struct Tq237AlarmEvent {
    int32_t kind = 0;
    int input = -1;
    bool lower = false;
    int32_t threshold = 0;
    uint32_t first = 0, last = 0;
    int32_t extreme = 0;
};

struct Tq237Model {
    const DeviceModelInfo *device;
    const char *log_type;       // "QELTRO TQ237": the read-out header and file names
    const char *embedded_name;  // "TQ-237_%lu" with the serial number
    unsigned log_name;          // the read-out's name with the serial number
    unsigned serial_text;       // "TQ-237 nr %u"
    const char *view;           // the device window's view class
    bool forced_channels;       // a forced window question shows every channel window
    size_t size;                // of the status record
    int channels;               // 4, or 24 = 3 inputs x 8

    // Places in the record.
    size_t session, session_size;
    size_t alarms_on;
    size_t records;  // records in the memory; also the fill in tenths of a percent
    size_t battery_charge;
    size_t change_word;
    // The channel set: the pages are built anew when these bytes change
    // (the TQ-237's channel-present bytes, the hub's attached devices).
    size_t channel_set, channel_set_size;
    size_t serial, firmware, valid, service_mode;
    size_t cache;  // the server's log cache: percent, count, first, last, valid
    Tq237AlarmLayout alarms;
    Tq237ChannelField low_alarm, high_alarm, error, invalid, present, value;
    std::span<const Tq237ErrorLine> errors;

    // Firmware: current from this version on; alarm commands need a
    // version above alarm_firmware_old (-1: any).
    int firmware_current;
    int alarm_firmware_old;
    // The update (request 13 with the file's path); after it a warning
    // (0: none), or the alarm rows cleared: the new firmware may read
    // them otherwise.
    FirmwareUpdate firmware_update;
    unsigned firmware_done;
    bool firmware_clears_alarms;

    // The hub's inputs (0: none): their flag bytes (alarm configuration
    // error, alarm on a switched-off input, input error; three bytes
    // each), the type codes and serial numbers of the attached devices.
    int inputs;
    size_t input_flags, input_types, input_serials;

    // The memory row's texts: logging off, "interwał:", with and without
    // overwrite.
    unsigned memory_off, memory_interval, memory_overwrite, memory_no_overwrite;

    // Channels.
    const KindTable *alarm_kinds;  // the kinds of the alarm rows
    // The alarm kind of a channel (-1: none) and its input (-1: any).
    int (*channel_alarm_kind)(const Tq237Status &status, int channel);
    int (*channel_input)(int channel);
    // The channel's kind for its value and descriptor, and whether it is
    // in the family's alternate mode; null: no kind.
    const ChannelKind *(*channel_kind)(const Tq237Status &status, int channel, bool *alternate);
    wxString (*channel_name)(const Tq237Status &status, int channel, bool short_form, bool lower_first,
                             bool with_input, bool hi);

    Tq237AlarmTexts alarm_texts;
    Tq237SettingsTexts settings_texts;
    // The alarm history of request 11: its record's size and marshaller,
    // and its events as the dialog reads them.
    uint32_t alarm_memory_size;
    qvxc_marshal_fn marshal_alarm_memory;
    std::vector<Tq237AlarmEvent> (*alarm_events)(const void *memory);
    Tq237TreePlaces tree;

    // The log read-out: request 5's list of records, one of them as the
    // read-out reads it, and the kinds of its channels' codes.
    qvxc_marshal_fn marshal_log_records;
    void (*log_record)(const void *element, Tq237LogRecord &record);
    const KindTable *log_kinds;
};

extern const Tq237Model k_tq237_model;
extern const Tq237Model k_tq423_model;
extern const DeviceModelInfo k_tq237_device;
extern const DeviceModelInfo k_tq423_device;

// Memory states.
enum Tq237MemoryState { k_tq237_empty = 1, k_tq237_stopped = 2, k_tq237_logging = 3 };

class Tq237Status {
public:
    // A record of another size is padded or cut to the model's.
    Tq237Status(const Tq237Model &model, std::vector<uint8_t> bytes);

    const Tq237Model &Model() const { return *m_model; }
    const std::vector<uint8_t> &Bytes() const { return m_bytes; }
    uint8_t Byte(size_t offset) const { return m_bytes[offset]; }
    void SetByte(size_t offset, uint8_t value) { m_bytes[offset] = value; }
    void SetU32(size_t offset, uint32_t value);
    uint16_t U16(size_t offset) const;
    uint32_t U32(size_t offset) const;
    int32_t S32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    // A per-channel field of channel c.
    uint32_t Field(const Tq237ChannelField &field, int channel) const;
    // NUL-terminated text of at most size bytes, in CP1250.
    wxString Text(size_t offset, size_t size) const;

    bool IsValid() const { return Byte(m_model->valid) != 0; }
    uint16_t SerialNumber() const { return U16(m_model->serial); }
    uint32_t DeviceClock() const { return U32(0); }
    uint8_t ClockFlags() const { return Byte(4); }
    unsigned Firmware() const { return U16(m_model->firmware); }
    bool IsLogging() const { return Byte(8) != 0; }
    uint16_t Interval() const { return U16(10); }
    bool Overwrite() const { return Byte(12) != 0; }
    uint16_t Records() const { return U16(m_model->records); }
    uint16_t ChangeWord() const { return U16(m_model->change_word); }
    wxString Session() const { return Text(m_model->session, m_model->session_size); }
    // The server's log cache.
    uint16_t CachePercent() const { return U16(m_model->cache); }
    uint16_t CacheCount() const { return U16(m_model->cache + 2); }
    int32_t FirstTime() const { return S32(m_model->cache + 4); }
    int32_t LastTime() const { return S32(m_model->cache + 8); }
    bool CacheValid() const { return Byte(m_model->cache + 12) != 0; }

    int GetMemoryState() const;
    bool IsMemoryInUse() const { return IsLogging() || Records() != 0; }
    wxString GetMemoryStateText() const;
    // "Od %s do %s" of the cached records; empty without them.
    wxString GetLogRangeText() const;
    // "Odczyt pamięci rejestracji: %u %%" while the server copies the
    // memory; empty otherwise.
    wxString GetReadProgressText() const;
    // "45,6%, interwał: 1 h 30 min, z nadpisywaniem".
    wxString GetMemoryText() const;
    bool IsFirmwareCurrent() const { return static_cast<int>(Firmware()) >= m_model->firmware_current; }
    bool IsAlarmFirmwareOld() const { return static_cast<int>(Firmware()) <= m_model->alarm_firmware_old; }
    // The type code and serial number of the device on a hub input.
    uint32_t InputType(int input) const { return U32(m_model->input_types + 4 * static_cast<size_t>(input)); }
    uint16_t InputSerial(int input) const { return U16(m_model->input_serials + 2 * static_cast<size_t>(input)); }

    bool IsChannelPresent(int channel) const;
    bool HasChannelError(int channel) const;
    bool HasActiveAlarms() const;
    int GetAlarmState() const { return HasActiveAlarms() ? 2 : 1; }
    // Lines separated by "\r\n"; 1 when the service-mode line is among them.
    int GetStatusMessages(wxString &out) const;
    wxString GetChannelName(int channel, bool short_form, bool lower_first, bool with_input, bool hi) const {
        return m_model->channel_name(*this, channel, short_form, lower_first, with_input, hi);
    }

    // Alarm rows.
    int AlarmKind(int row) const;
    int AlarmInput(int row) const;
    bool AlarmLower(int row) const;
    bool AlarmEnabled(int row) const;
    int32_t AlarmThreshold(int row) const;
    // The alarm block (alarming, sound, two bytes, the rows) as request 10
    // sends it, and one row's record.
    size_t AlarmBlockSize() const { return 4 + m_model->alarms.stride * static_cast<size_t>(m_model->alarms.count); }
    std::vector<uint8_t> AlarmBlock() const;
    std::vector<uint8_t> AlarmRecord(int row) const;
    void SetAlarmRecord(int row, const std::vector<uint8_t> &record);
    void SetAlarmEnabled(int row, bool on) { SetByte(AlarmPlace(row, m_model->alarms.enabled), on ? 1 : 0); }
    bool AlarmsOn() const { return Byte(m_model->alarms_on) != 0; }
    // The enabled upper or lower alarm row of a channel; innermost: the
    // threshold nearest the range's middle. -1 when there is none.
    int FindAlarm(int channel, bool upper, bool innermost) const;

private:
    size_t AlarmPlace(int row, size_t field) const;

    const Tq237Model *m_model;
    std::vector<uint8_t> m_bytes;
};

// The TQ-423's input row: the values of its channels ("T1: 21,5°C, RH:
// 45,0%"), or its state; fault: a fault of the input.
wxString Tq423InputStateText(const Tq237Status &status, int input, bool *fault);
// "Wejście 1 (TQ-404 nr 1234)": an input's caption, with the model of its
// device (and its serial number) when asked.
wxString Tq423InputCaption(const uint32_t types[3], const uint16_t *serials, int input, bool with_model,
                           bool with_serial);
