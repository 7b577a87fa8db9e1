// The meters' logging checks: the interval's range per model (a picker's
// days beyond 32 bits refused, never wrapped) and which logged quantities
// need which others, in the order the messages come.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "qvxcwin/devices/meters/MeterLogRules.h"

namespace {

// Runs the logging checks on tables of inputs, with no meter, dialog or record involved. The
// picker's parts first become a number of seconds or none, and the range check takes that result,
// so a time too long to hold must still end as a refusal. The quantity check works apart from it,
// on one flag per channel, and answers with the text of the first rule broken. No text means
// accepted. Expected texts go through U because they are UTF-8 with Polish letters, which wxString
// would otherwise decode by the current locale.
wxString U(const char *text) { return wxString::FromUTF8(text); }

// The upper end in seconds is 3600 + 39 * 60 + 59 = 5999, so 6000 is the first value refused above
// it.
const char *k_short = "Interwał rejestracji powinien zawierać się w przedziale <00:00:01; 01:39:59>";
// Here the upper end is 17 * 3600 + 59 * 60 + 59 = 64799.
const char *k_long = "Interwał rejestracji powinien zawierać się w przedziale <00:00:05; 17:59:59>";

TEST(MeterLogRules, IntervalsOfThePickerFitOrAreNone) {
    // Zero converts like any other time; refusing it is left to the range check, so a caller can
    // tell 0 from none.
    EXPECT_EQ(std::optional<uint32_t>(0), MeterLogIntervalSeconds(0, 0, 0, 0));
    EXPECT_EQ(std::optional<uint32_t>(5999), MeterLogIntervalSeconds(0, 1, 39, 59));
    EXPECT_EQ(std::optional<uint32_t>(64799), MeterLogIntervalSeconds(0, 17, 59, 59));
    // 49710 days are 4294944000 s, which leaves 23295 s up to UINT32_MAX: exactly 6 h, 28 min and
    // 15 s.
    EXPECT_EQ(std::optional<uint32_t>(4294944000u), MeterLogIntervalSeconds(49710, 0, 0, 0));
    EXPECT_EQ(std::optional<uint32_t>(UINT32_MAX), MeterLogIntervalSeconds(49710, 6, 28, 15));
    // Past 32 bits: none, not a wrapped small interval that would pass.
    EXPECT_EQ(std::nullopt, MeterLogIntervalSeconds(49710, 6, 28, 16));
    EXPECT_EQ(std::nullopt, MeterLogIntervalSeconds(49711, 0, 0, 1));
    // Multiplied out, this many days would overflow 64 bits too, so comparing the finished sum
    // with UINT32_MAX would come too late.
    EXPECT_EQ(std::nullopt, MeterLogIntervalSeconds(INT64_MAX, 0, 0, 0));
    // The smallest number of hours whose product with 3600 no longer fits in int64_t.
    EXPECT_EQ(std::nullopt, MeterLogIntervalSeconds(0, INT64_MAX / 3600 + 1, 0, 0));
    // A negative part gives none even where the other parts are zero.
    EXPECT_EQ(std::nullopt, MeterLogIntervalSeconds(0, 0, -1, 0));
}

TEST(MeterLogRules, IntervalRangePerModel) {
    const struct {
        const MeterLogRules *rules;
        // None is what the conversion gives for a time that does not fit; it must be refused with
        // the model's own range text.
        std::optional<uint32_t> interval;
        const char *refusal;
    } cases[] = {
        {&k_tq231_log_rules, 0, k_short},      {&k_tq231_log_rules, 1, nullptr},
        {&k_tq231_log_rules, 5999, nullptr},   {&k_tq231_log_rules, 6000, k_short},
        {&k_tq241_log_rules, 0, k_short},      {&k_tq241_log_rules, 5999, nullptr},
        {&k_tq246_log_rules, 6000, k_short},   {&k_tq251v2_log_rules, 1, nullptr},
        {&k_tq251_log_rules, 4, k_long},       {&k_tq251_log_rules, 5, nullptr},
        {&k_tq251_log_rules, 64799, nullptr},  {&k_tq251_log_rules, 64800, k_long},
        {&k_tq251_log_rules, std::nullopt, k_long},
        // 1 day and 5 s wrapped to 16 bits would be 20741: a 32-bit day
        // count stays out of range.
        {&k_tq251_log_rules, 86405, k_long},
        {&k_tq231_log_rules, MeterLogIntervalSeconds(49710, 6, 28, 16), k_short},
    };
    for (const auto &c : cases) {
        const std::optional<wxString> refusal = CheckMeterLogInterval(*c.rules, c.interval);
        if (c.refusal == nullptr)
            EXPECT_FALSE(refusal) << c.interval.value_or(0);
        else
            EXPECT_EQ(std::optional<wxString>(U(c.refusal)), refusal) << c.interval.value_or(0);
    }
}

// Turns a list of channel numbers into the flags the check takes: channels(5, {3}) sets the fourth
// of five. The numbers are not checked, so each must be from 0 to count - 1.
std::vector<bool> channels(size_t count, std::initializer_list<int> on) {
    std::vector<bool> v(count, false);
    for (int c : on) v[static_cast<size_t>(c)] = true;
    return v;
}

TEST(MeterLogRules, QuantitiesThatNeedOthers) {
    const char *t2t1 = "Przy rejestracji T2 - T1 należy wybrać także T1 i T2";
    const char *t2t3 = "Przy rejestracji T2 - T3 należy wybrać także T2 i T3";
    const char *t2dp = "Przy rejestracji T2 - DP należy wybrać także T2 i T punktu rosy";
    const char *dp = "Przy rejestracji T punktu rosy należy wybrać także T1 i wilgotność";
    // WBGT has two texts. This one comes while channel 7 or 8 is missing, even if T1 is missing as
    // well; the next one, which also names T1, comes once both are selected and channel 0 is not.
    const char *wbgt = "Przy rejestracji WBGT punktu rosy należy wybrać także T wilgotną naturalną i T czarnej kuli";
    const char *wbgt_t1 =
        "Przy rejestracji WBGT punktu rosy należy wybrać także T1, T wilgotną naturalną i T czarnej kuli";
    const char *dp251 = "Przy rejestracji T punktu rosy należy wybrać także Temperaturę i wilgotność";
    const char *none251 = "Należy wybrać przynajmniej jeden typ pomiaru do rejestracji";
    const struct {
        const MeterLogRules *rules;
        std::vector<bool> selected;
        const char *refusal;
    } cases[] = {
        {&k_tq246_log_rules, channels(15, {}), nullptr},
        {&k_tq246_log_rules, channels(15, {11, 1}), t2t1},
        {&k_tq246_log_rules, channels(15, {11, 0, 1}), nullptr},
        {&k_tq246_log_rules, channels(15, {13, 1}), t2t3},
        {&k_tq246_log_rules, channels(15, {12}), t2dp},
        {&k_tq246_log_rules, channels(15, {12, 1, 5}), dp},
        {&k_tq246_log_rules, channels(15, {12, 1, 5, 0, 4}), nullptr},
        {&k_tq246_log_rules, channels(15, {11, 12}), t2t1},  // the first broken rule
        {&k_tq246_log_rules, channels(15, {9}), wbgt},
        {&k_tq246_log_rules, channels(15, {9, 7}), wbgt},
        {&k_tq246_log_rules, channels(15, {9, 7, 8}), wbgt_t1},
        {&k_tq246_log_rules, channels(15, {9, 7, 8, 0}), nullptr},
        {&k_tq246_log_rules, channels(15, {10, 6, 3, 2, 14}), nullptr},
        {&k_tq251v2_log_rules, channels(11, {5, 1}), dp251},
        {&k_tq251v2_log_rules, channels(11, {5, 1, 4}), nullptr},
        {&k_tq251v2_log_rules, channels(11, {}), nullptr},
        {&k_tq251_log_rules, channels(5, {}), none251},
        {&k_tq251_log_rules, channels(5, {3}), nullptr},
        {&k_tq231_log_rules, {}, nullptr},
        {&k_tq241_log_rules, {}, nullptr},
    };
    // The rows have no names, so the index printed with a failure is what identifies the row.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const std::optional<wxString> refusal = CheckMeterLogQuantities(*c.rules, c.selected);
        // The streamed text is evaluated only when the expectation fails, that is when refusal
        // holds a value, so dereferencing it there is valid.
        if (c.refusal == nullptr)
            EXPECT_FALSE(refusal) << i << ": " << *refusal;
        else
            EXPECT_EQ(std::optional<wxString>(U(c.refusal)), refusal) << i;
    }
}

}  // namespace
