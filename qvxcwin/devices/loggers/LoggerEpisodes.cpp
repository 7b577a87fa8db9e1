/*
 * Turns a channel's samples into named alarm and no-data episodes and writes them to the log. The
 * tracker finds the episodes; after each sample and at the end, Label copies those newly listed
 * together with their names. Finish must come before Write, or episodes still open are missing
 * from the log.
 */
#include "qvxcwin/devices/loggers/LoggerEpisodes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A logger's alarm ends at the first sample back inside; its gap ends one
// interval before the sample that ends it.
constexpr ReadoutPolicy k_logger_policy{.gap_factor = 2, .close_offset = 0, .gap_end_offset = 1};
constexpr ReadoutThresholds k_judged{true, 0, true, 0};

void label(std::vector<LoggerEpisode> &out, const std::vector<ReadoutEpisode> &found, const std::string &name,
           const std::string &text, int32_t value, uint8_t state) {
    // Entries already copied keep their old labels: with 2 in out and 3 in found, only index 2 is
    // added. This relies on found growing at its end alone.
    for (size_t i = out.size(); i < found.size(); i++)
        out.push_back({found[i].start, found[i].duration, name, text, value, state});
}

}  // namespace

LoggerChannelEpisodes::LoggerChannelEpisodes(int64_t interval) : m_tracker(interval, k_judged, k_logger_policy) {}

void LoggerChannelEpisodes::Label(const LoggerEpisodeLabels &labels) {
    label(m_below, m_tracker.Low(), labels.below_name, labels.below_text, labels.below_value, labels.state);
    label(m_above, m_tracker.High(), labels.above_name, labels.above_text, labels.above_value, 0);
    label(m_noData, m_tracker.Gaps(), labels.no_data_name, labels.no_data_text, 0, 0);
}

void LoggerChannelEpisodes::Sample(const LoggerEpisodeLabels &labels, int64_t time, bool no_value, bool below,
                                   bool above, bool checked) {
    m_tracker.Judged(time, no_value, below, above, checked);
    Label(labels);
}

void LoggerChannelEpisodes::Finish(const LoggerEpisodeLabels &labels) {
    m_tracker.Finish();
    Label(labels);
}

void LoggerChannelEpisodes::Write(CLogData &log) const {
    for (const auto *list : {&m_below, &m_above, &m_noData}) WriteLoggerEpisodes(log, *list);
}

void WriteLoggerEpisodes(CLogData &log, const std::vector<LoggerEpisode> &episodes) {
    if (episodes.empty()) return;
    // The first episode names the entry; the list's others go into it.
    qdb_entry_t *entry = nullptr;
    const std::string &name = episodes.front().name;
    for (const LoggerEpisode &e : episodes) {
        qdm_alarm_t alarm{};
        // The record starts zeroed and the copy stops one byte short of the size, so a long text
        // is cut but stays terminated.
        std::memcpy(alarm.text, e.text.data(), std::min(e.text.size(), QDM_ALARM_TEXT_SIZE - 1));
        alarm.start = e.start;
        alarm.duration = e.duration;
        log.AppendElement(&entry, name.c_str(), alarm, true);
    }
}

std::string LoggerLimitText(char sign, int32_t limit) {
    // Widened first, because the lowest int32_t has no positive counterpart in 32 bits. The minus
    // is printed separately since the whole part can be 0: -5 gives "-0.5".
    const int64_t magnitude = std::llabs(int64_t{limit});
    char text[40];
    std::snprintf(text, sizeof text, "%c %s%u.%u", sign, limit < 0 ? "-" : "", static_cast<unsigned>(magnitude / 10),
                  static_cast<unsigned>(magnitude % 10));
    return text;
}

std::string LoggerWholeLimitText(char sign, int32_t limit) {
    char text[24];
    std::snprintf(text, sizeof text, "%c %d", sign, static_cast<int>(limit));
    return text;
}
