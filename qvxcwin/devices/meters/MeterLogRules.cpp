/*
 * Decides whether the logging settings chosen for a meter may be used, from one constant rule set
 * per meter. The parts of an interval are first joined into seconds, and that result, which may be
 * missing, is then checked against the meter's limits; the chosen channels are checked separately
 * against the channels they depend on. Both checks return nothing when the choice is accepted and
 * otherwise the translated message to show. No state is kept between calls.
 */
#include "qvxcwin/devices/meters/MeterLogRules.h"

#include "qvxcwin/devices/common/TimeUnits.h"
#include "qvxcwin/res/Translation.h"

namespace {

// The longest intervals, in seconds: 01:39:59 and 17:59:59.
constexpr uint32_t k_short_interval_max = 1 * k_seconds_per_hour + 39 * 60 + 59;
// 64799 seconds; the short limit above is 5999. Both are repeated as text in the interval
// messages, so a limit and its message must change together.
constexpr uint32_t k_long_interval_max = 17 * k_seconds_per_hour + 59 * 60 + 59;
constexpr const char *k_short_interval =
    N_("Interwał rejestracji powinien zawierać się w przedziale <00:00:01; 01:39:59>");

// The TQ-246's channels: T1 0, T2 1, T3 2, humidity 4, dew point 5, natural
// wet bulb 7, black globe 8, WBGT 9, T2 - T1 11, T2 - Tpr 12, T2 - T3 13.
constexpr int k_t1_t2[] = {1, 0};
constexpr int k_t2_t3[] = {1, 2};
constexpr int k_t2_dew[] = {1, 5};
constexpr int k_t1_rh[] = {0, 4};
constexpr int k_globes[] = {7, 8};
constexpr int k_t1[] = {0};
// WBGT with both globes but without T1 passes the first WBGT rule and
// meets the second.
constexpr MeterLogRule k_tq246_needs[] = {
    {11, k_t1_t2, N_("Przy rejestracji T2 - T1 należy wybrać także T1 i T2")},
    {13, k_t2_t3, N_("Przy rejestracji T2 - T3 należy wybrać także T2 i T3")},
    {12, k_t2_dew, N_("Przy rejestracji T2 - DP należy wybrać także T2 i T punktu rosy")},
    {5, k_t1_rh, N_("Przy rejestracji T punktu rosy należy wybrać także T1 i wilgotność")},
    {9, k_globes,
     N_("Przy rejestracji WBGT punktu rosy należy wybrać także T wilgotną naturalną i T czarnej kuli")},
    {9, k_t1,
     N_("Przy rejestracji WBGT punktu rosy należy wybrać także T1, T wilgotną naturalną i T czarnej kuli")},
};

// The TQ-251v2's: temperature 1, humidity 4, dew point 5.
constexpr int k_temperature_rh[] = {1, 4};
constexpr MeterLogRule k_tq251v2_needs[] = {
    {5, k_temperature_rh, N_("Przy rejestracji T punktu rosy należy wybrać także Temperaturę i wilgotność")},
};

// A channel outside the list counts as not selected, so a list shorter than the rules expect is
// handled without reading past its end.
bool selected_at(const std::vector<bool> &selected, int channel) {
    return channel >= 0 && static_cast<size_t>(channel) < selected.size() && selected[static_cast<size_t>(channel)];
}

}  // namespace

const MeterLogRules k_tq231_log_rules{1, k_short_interval_max, k_short_interval, {}};
const MeterLogRules k_tq241_log_rules{1, k_short_interval_max, k_short_interval, {}};
// The only rule set here with a message for an empty selection, and the only one that starts at 5
// seconds.
const MeterLogRules k_tq251_log_rules{
    5, k_long_interval_max, N_("Interwał rejestracji powinien zawierać się w przedziale <00:00:05; 17:59:59>"), {},
    N_("Należy wybrać przynajmniej jeden typ pomiaru do rejestracji")};
const MeterLogRules k_tq246_log_rules{1, k_short_interval_max, k_short_interval, k_tq246_needs};
const MeterLogRules k_tq251v2_log_rules{1, k_short_interval_max, k_short_interval, k_tq251v2_needs};

std::optional<uint32_t> MeterLogIntervalSeconds(int64_t days, int64_t hours, int64_t minutes, int64_t seconds) {
    constexpr int64_t k_max = UINT32_MAX;
    // Each part is checked before it is scaled, so nothing overflows.
    if (days < 0 || hours < 0 || minutes < 0 || seconds < 0) return std::nullopt;
    // Dividing the limit avoids the multiplication: at most 49710 whole days fit into 32 bits, so
    // 49711 is refused here.
    if (days > k_max / k_seconds_per_day || hours > k_max / k_seconds_per_hour || minutes > k_max / 60 ||
        seconds > k_max)
        return std::nullopt;
    // Parts need not be normalised: 90 minutes simply count as 5400 seconds.
    const int64_t total = days * k_seconds_per_day + hours * k_seconds_per_hour + minutes * 60 + seconds;
    // Parts that fit one by one can still be too much together, as 49710 days and 7 hours are.
    if (total > k_max) return std::nullopt;
    return static_cast<uint32_t>(total);
}

std::optional<wxString> CheckMeterLogInterval(const MeterLogRules &rules, std::optional<uint32_t> interval) {
    // Both limits are allowed: with the short range 5999 passes and 6000 does not. A missing
    // interval gets the same message as one out of range.
    if (interval && *interval >= rules.min_interval && *interval <= rules.max_interval) return std::nullopt;
    return Tr(rules.interval_message);
}

std::optional<wxString> CheckMeterLogQuantities(const MeterLogRules &rules, const std::vector<bool> &selected) {
    if (rules.none_message != nullptr) {
        bool any = false;
        for (bool s : selected) any = any || s;
        if (!any) return Tr(rules.none_message);
    }
    // The first unmet need ends the check, so the order of the rules decides which message
    // appears. Needs are followed through the rules: T2 - Tpr with T2 and dew point passes its own
    // rule, but is refused by the dew point's rule if T1 or humidity is missing.
    for (const MeterLogRule &rule : rules.needs) {
        if (!selected_at(selected, rule.channel)) continue;
        for (int need : rule.needs)
            if (!selected_at(selected, need)) return Tr(rule.message);
    }
    return std::nullopt;
}
