// The button loggers (TQ-211 and the Kapsel DS1921, DS1922 and DS1923):
// one status shape that each model's record is read into, the model table
// that tells the four apart, and the plain functions the commands and
// read-outs are made of (mission state, ROM-id text, header texts, the
// default file name).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/records/tq211_records.h"

class CLogData;
struct DeviceModelInfo;

// One measured quantity of a logger: temperature, or the DS1923's
// humidity. Values and thresholds in tenths (hundredths for a
// high-resolution value; thresholds are always tenths).
struct ButtonQuantity {
    bool logging = true;
    bool hi_res = false;
    bool low_enabled = true;
    bool high_enabled = true;
    bool low_occurred = false;
    bool high_occurred = false;
    int32_t value = 0;
    int32_t low = 0;
    int32_t high = 0;
};

// A copy of a logger's status record in the shape the four share.
struct ButtonStatus {
    std::array<uint8_t, 7> rom{};  // family byte, then the six serial bytes
    uint32_t variant = 0;          // the DS1921's chip variant
    uint32_t reader = 0;
    std::string name;  // CP1250
    std::string description;
    int64_t clock = 0;
    uint32_t sample_rate = 0;  // minutes (TQ-211, DS1921) or seconds
    uint32_t start_delay = 0;  // minutes
    int64_t mission_start = -1;  // -1: none (all bits set in the record)
    uint32_t mission_samples = 0;
    uint32_t capacity = 0;
    uint32_t device_samples = 0;
    bool running = false;
    bool start_on_key = false;
    bool waiting_for_alarm = false;
    bool rollover = false;
    bool battery_alarm = false;
    ButtonQuantity t;
    ButtonQuantity rh;  // the DS1923 only
    tq211_period_lists_t periods{};  // the device's alarm lists (TQ-211, DS1921)
};

enum class ButtonKind { kTq211, kDs1921, kDs1922, kDs1923 };

// Mission states: the command rules and the device window use them.
enum ButtonMissionState : int {
    k_button_idle = 1,      // nothing logged, no mission
    k_button_ended = 2,     // data of an ended mission
    k_button_logging = 3,   // running with samples
    k_button_waiting = 4,   // running or armed, no sample yet
    k_button_waiting2 = 5,  // the model's other wait (no sample yet)
};

// Names of a quantity in a history read-out.
struct ButtonQuantityNames {
    const char *series;       // "t", "rh"
    const char *low_line;     // "t_alarm_l"
    const char *high_line;
    const char *descriptor;   // normal resolution, also the threshold lines'
    const char *hi_descriptor;  // high resolution (null: the model has none)
    uint32_t line_mask;       // the cell width of the descriptor
    unsigned low_name, high_name, gap_name;  // period series (string ids)
};

// What tells the four models apart.
struct ButtonModel {
    ButtonKind kind;
    const DeviceModelInfo *device;
    const char *type_text;     // "TQ211": the name dialog's type
    const char *log_type;      // header "type"
    const char *file_pattern;  // default file name: name part, mission start
    bool file_name_trimmed;    // the TQ-211's: trimmed name, or the ROM id
    uint32_t name_capacity;    // characters of name and description together
    bool minutes;              // intervals in minutes, else seconds
    uint32_t header_cap;       // the samples the header's stop time counts at most (0: all)
    bool device_alarms;        // alarm lists and a histogram
    // Messages.
    unsigned name_refused, clear_name, clock_refused, clock_confirm, running, clock_differs, stop, clear_idle,
        clear_active;
    unsigned title;  // "Bezpośredni odczyt z pamięci ... - %s"
    unsigned alarm_low_name, alarm_high_name;  // the device's alarm lists
    // Requests and their captions.
    uint32_t request_histogram, request_log, request_clear, request_start, request_stop;
    unsigned caption_clear, caption_start, caption_stop, caption_name;
    ButtonQuantityNames t;
    ButtonQuantityNames rh;
    // The live record in the shared shape.
    std::optional<ButtonStatus> (*decode)(const std::vector<uint8_t> &bytes);
};

extern const ButtonModel k_tq211_model;
extern const ButtonModel k_ds1921_model;
extern const ButtonModel k_ds1922_model;
extern const ButtonModel k_ds1923_model;

int ButtonMissionStateOf(ButtonKind kind, const ButtonStatus &status);
// A mission that would be disturbed: running, or a TQ-211 armed for its key.
bool ButtonMissionActive(ButtonKind kind, const ButtonStatus &status);

// The seven ROM bytes as "%02x": the family byte, then bytes 6 down to 1.
std::string ButtonRomText(const ButtonStatus &status);
// Characters left for the mission description beside a name of the length.
uint32_t ButtonDescriptionRoom(uint32_t capacity, uint32_t name_length);

// The header texts of every read-out, in their order.
void WriteButtonHeader(CLogData &log, const ButtonModel &model, const ButtonStatus &status, const std::string &site,
                       const std::string &device);
// The mission's last sample time as the header counts it.
int64_t ButtonStopTime(const ButtonModel &model, const ButtonStatus &status, bool capped);
// The default name of the ".qdm" file (UTF-8), mission start in the form
// the program shows times.
std::string ButtonFileName(const ButtonModel &model, const ButtonStatus &status);
