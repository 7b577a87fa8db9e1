// The meters' device windows: form windows whose cells plain functions
// work out of a status record. Every meter view has one frame (the status
// group, the panel-mode switch, the no-data path) and a grid of
// measurement rows; a model gives only the ids of its controls and the
// fields of its record.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/records/tq231_records.h"
#include "common/records/tq241_records.h"
#include "common/records/tq246_records.h"
#include "common/records/tq251_records.h"
#include "common/records/tq251v2_records.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/meters/MeterViewIds.h"

// What a view needs to know beyond the status record.
struct MeterViewState {
    bool communicating = false;
    bool incompatible = false;  // link state 19
    bool pending = false;       // a panel-mode change is outstanding
    bool mode_blocked = false;  // the panel is reached over Bluetooth: no mode change
};

// How a raw value is written.
enum class MeterScale : uint8_t {
    kTenths,               // one decimal
    kHundredths,           // two decimals
    kHundredthsRounded,    // one decimal, half away from zero
    kHundredthsTruncated,  // one decimal, the last digit dropped
    kWhole,                // a whole number
};
// The number, then a blank and the unit unless the unit is empty; with
// leading_blank a blank before the sign.
wxString MeterValueText(int32_t value, MeterScale scale, const wxString &unit, bool leading_blank = false);

// How a row writes its numbers.
struct MeterRowFormat {
    MeterScale scale;            // values and statistics
    MeterScale threshold_scale;  // thresholds
    wxString unit{};
    bool leading_blank = false;
    bool trailing_blank = false;  // a blank after the number (the unit stands beside it)
};

// One row of a measurement grid: its caption and displays (0: none). The
// statistics here go with the row; a model whose statistics have flags of
// their own adds them with AddMeterStatistic.
struct MeterRowIds {
    int caption, value, low = 0, high = 0;
    int min = 0, max = 0, average = 0;
    int unit = 0;  // the unit's text beside the row, enabled with the caption
};
// What a row shows: shown only when present; its thresholds only with
// alarming on, in alarm while the row has no fault and the meter's flag
// says so (-1: the raw value passes the threshold).
struct MeterRowValues {
    bool shown = false, error = false;
    int32_t value = 0, low = 0, high = 0;
    int32_t min = 0, max = 0, average = 0;
    int low_alarm = -1, high_alarm = -1;
};
void AddMeterRow(std::vector<FormCell> &cells, const MeterRowIds &ids, const MeterRowValues &row, bool alarms_active,
                 const MeterRowFormat &format);
// A statistic: shown by its own flag, in alarm while its quantity's fault is.
void AddMeterStatistic(std::vector<FormCell> &cells, int id, bool shown, bool error, int32_t value, MeterScale scale,
                       const wxString &unit);

// A device warning flag and its text's number.
struct MeterWarning {
    bool set;
    unsigned text;
};

// The ids of a view's frame.
struct MeterFrameIds {
    std::span<const int> top;       // identity and state displays, enabled while there are data to trust
    std::span<const int> displays;  // every value display, disabled without data
    int state, date_time, reset_time;
    int memory_fill, memory_unit, interval, overwrite, group;
    std::span<const int> status_captions;  // enabled with the status displays
    unsigned overwrite_on, overwrite_off;
    unsigned version_message;  // shown once on an incompatible version
    bool leading_blank = false;  // the status texts start with a blank
};

// The status group's fields, from a model's record.
struct MeterFrameValues {
    std::span<const MeterWarning> warnings;
    int32_t time_offset = 0;  // device minus computer, seconds
    int64_t device_time = 0, reset_time = 0;
    bool err_clock = false, logging = false, overwrite = false;
    uint16_t memory_fill = 0, interval = 0;
    uint8_t group = 0;
    bool charging = false;
};

// Whether a refresh shows data.
bool MeterShowsData(const MeterViewState &state, bool charging);
// The frame's cells: the top displays, the switch, and either the status
// group (data shown) or the no-data path; the model adds its measurement
// cells when MeterShowsData.
std::vector<FormCell> MeterFrameCells(const MeterFrameIds &ids, const MeterFrameValues &values,
                                      const MeterViewState &state);

// The models' cells of a status record.
std::vector<FormCell> Tq231ViewCells(const tq231_status_t &status, const MeterViewState &state);
std::vector<FormCell> Tq241ViewCells(const tq241_status_t &status, const MeterViewState &state);
std::vector<FormCell> Tq251ViewCells(const tq251_status_t &status, const MeterViewState &state);
std::vector<FormCell> Tq246ViewCells(const tq246_status_t &status, const MeterViewState &state);
std::vector<FormCell> Tq251v2ViewCells(const tq251v2_status_t &status, const MeterViewState &state);

// The TQ-246's measurement pages share their control numbers with its
// form: in the window they stand this far above them.
constexpr int k_tq246_page_ids = 10000;

extern const FormWindow k_tq231_view;
extern const FormWindow k_tq241_view;
extern const FormWindow k_tq251_view;
extern const FormWindow k_tq246_view;
extern const FormWindow k_tq251v2_view;
