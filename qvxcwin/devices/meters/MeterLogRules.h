// The checks of the meters' logging settings before they go to the meter:
// the interval's range and which logged quantities need which others.
// Each model is a table (the dialogs: MeterLogSettings.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <wx/string.h>

// A quantity that needs others logged with it: when `channel` is
// selected and any of `needs` is not, the message. Rules are checked in
// order; the first broken one is reported.
struct MeterLogRule {
    int channel;
    std::span<const int> needs;
    const char *message;  // UTF-8
};

struct MeterLogRules {
    uint32_t min_interval, max_interval;  // seconds
    const char *interval_message;         // UTF-8
    std::span<const MeterLogRule> needs;
    // Set: at least one channel must be selected, else this message.
    const char *none_message = nullptr;
};
extern const MeterLogRules k_tq231_log_rules;
extern const MeterLogRules k_tq241_log_rules;
extern const MeterLogRules k_tq251_log_rules;
extern const MeterLogRules k_tq246_log_rules;
extern const MeterLogRules k_tq251v2_log_rules;

// The interval of a picker's days, hours, minutes and seconds; none when
// it does not fit 32 bits (or a part is negative).
std::optional<uint32_t> MeterLogIntervalSeconds(int64_t days, int64_t hours, int64_t minutes, int64_t seconds);

// The refusal of an interval (none: none when it does not fit), or none.
std::optional<wxString> CheckMeterLogInterval(const MeterLogRules &rules, std::optional<uint32_t> interval);

// The refusal of the logged quantities, or none. selected: by channel,
// present and ticked; the rules hold also while logging is off.
std::optional<wxString> CheckMeterLogQuantities(const MeterLogRules &rules, const std::vector<bool> &selected);
