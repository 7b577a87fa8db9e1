// The alarm and no-data episodes of a logger's read-out, per channel: the
// layer's episode rules with a logger's bounds (a gap is two logging
// intervals from the last sample with a value and ends one interval
// before the sample that ends it; an alarm ends at the first sample back
// inside), and each episode named as the channel was when it was added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/ReadoutEpisodes.h"

struct LoggerEpisode {
    uint32_t start;
    uint32_t duration;
    std::string name;   // the entry: the series name, a blank and the word
    std::string text;   // the element's text ("< 0.0", "Brak danych")
    int32_t value = 0;  // the limit it concerns
    uint8_t state = 0;  // 1 for a two-state input

    bool operator==(const LoggerEpisode &) const = default;
};

// How the episodes a sample adds are named: the channel's series and
// limits at that sample.
struct LoggerEpisodeLabels {
    std::string below_name;
    std::string below_text;
    int32_t below_value = 0;
    std::string above_name;
    std::string above_text;
    int32_t above_value = 0;
    std::string no_data_name;
    std::string no_data_text;
    uint8_t state = 0;  // of the below-limit (or state) episodes
};

class LoggerChannelEpisodes {
public:
    // The logging interval in seconds.
    explicit LoggerChannelEpisodes(int64_t interval);

    // One sample in answer order: whether it has no value, and whether it
    // is below the low or above the high limit (an input in alarm counts as
    // below); `checked` false for a kind without limits, which only counts
    // for the no-data episodes.
    void Sample(const LoggerEpisodeLabels &labels, int64_t time, bool no_value, bool below, bool above,
                bool checked = true);
    // After the last sample: open episodes close at the last-valid time;
    // a channel whose last sample had no value gets a no-data episode
    // reaching one interval past that sample.
    void Finish(const LoggerEpisodeLabels &labels);

    const std::vector<LoggerEpisode> &Below() const { return m_below; }
    const std::vector<LoggerEpisode> &Above() const { return m_above; }
    const std::vector<LoggerEpisode> &NoData() const { return m_noData; }
    int64_t LastValid() const { return m_tracker.LastValid(); }
    int64_t LastTime() const { return m_tracker.LastTime(); }
    bool LastNoValue() const { return m_tracker.LastBad(); }

    // The below-limit list, the above-limit list, then the no-data list,
    // each into the entry its first episode names.
    void Write(CLogData &log) const;

private:
    void Label(const LoggerEpisodeLabels &labels);

    ReadoutEpisodeTracker m_tracker;
    std::vector<LoggerEpisode> m_below;
    std::vector<LoggerEpisode> m_above;
    std::vector<LoggerEpisode> m_noData;
};

// A list of episodes as software-alarm elements of the entry its first
// episode names, each with its own text.
void WriteLoggerEpisodes(CLogData &log, const std::vector<LoggerEpisode> &episodes);

// "< -12.5", "> 3.0": a limit in tenths after the sign character.
std::string LoggerLimitText(char sign, int32_t limit);
// "> 270": a limit kept in whole units.
std::string LoggerWholeLimitText(char sign, int32_t limit);
