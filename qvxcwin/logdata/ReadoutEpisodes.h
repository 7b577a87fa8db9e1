// What every recorder read-out derives from its samples: per channel the
// periods below the low threshold, above the high threshold and without
// data, and the entries that carry them into a log (sample series,
// threshold lines, software-alarm episodes).
//
// The rules, for a sample interval I (the default policy): a valid sample
// at least 2 I after the channel's last good one ends any open alarm (at
// its last sample in alarm) and makes a gap from that last one; an alarm
// opens at its first valid sample beyond the threshold and closes one
// interval before the first valid sample back inside; a sample without a
// valid value never opens, extends or closes an alarm. At the end open
// alarms close at the last good sample, and a channel that ends without a
// valid value gets a gap reaching one interval past its last sample. An
// interval of 0 makes no gaps. A family's policy changes the factors, the
// bounds and which samples count as the last good one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"

struct ReadoutEpisode {
    uint32_t start;
    uint32_t duration;

    bool operator==(const ReadoutEpisode &) const = default;
};

// Thresholds in the channel's stored units; compared as signed 32-bit.
struct ReadoutThresholds {
    bool low_enabled = false;
    int32_t low = 0;
    bool high_enabled = false;
    int32_t high = 0;
};

// How a family's read-out finds its episodes.
struct ReadoutPolicy {
    int gap_factor = 2;    // a valid sample this many intervals after the last good one makes a gap
    int close_offset = 1;  // an alarm ends this many intervals before the first sample back inside
    int gap_end_offset = 0;  // a gap ends this many intervals before the valid sample that ends it
    bool inclusive = false;  // a value equal to a threshold is beyond it
    // Every sample, valid or not, counts as the last good one (channels
    // whose gaps the device marks otherwise).
    bool last_valid_always = false;
    // Values that are no measurement, besides the caller's flag (null:
    // none); such samples are treated as without a value.
    bool (*no_value)(int32_t value) = nullptr;
};

class ReadoutEpisodeTracker {
public:
    ReadoutEpisodeTracker(int64_t interval, const ReadoutThresholds &thresholds, const ReadoutPolicy &policy = {});

    // One sample of the channel, in time order.
    void Sample(int64_t time, int32_t value, bool bad);
    // One sample whose place against the limits the caller judged (an
    // input's state, limits that change from sample to sample); with
    // `checked` false (a kind without limits) it counts only for the gaps.
    void Judged(int64_t time, bool bad, bool below, bool above, bool checked = true);
    // Closes what is still open after the last sample.
    void Finish();

    const std::vector<ReadoutEpisode> &Low() const { return m_low.episodes; }
    const std::vector<ReadoutEpisode> &High() const { return m_high.episodes; }
    const std::vector<ReadoutEpisode> &Gaps() const { return m_gaps; }
    // The last good sample's time (0 before any sample), the last
    // sample's time and whether it had no value (until Finish).
    int64_t LastValid() const { return m_last; }
    int64_t LastTime() const { return m_previousTime; }
    bool LastBad() const { return m_previousBad; }

private:
    struct Alarm {
        bool active = false;
        int64_t start = 0;
        int64_t last_in_alarm = 0;
        std::vector<ReadoutEpisode> episodes;
    };
    void Track(Alarm &alarm, bool beyond, int64_t time, bool bad);
    // The gap rule and the last good sample.
    void Step(int64_t time, bool bad, bool checked);

    int64_t m_interval;
    ReadoutThresholds m_thresholds;
    ReadoutPolicy m_policy;
    int64_t m_last = 0;  // last valid sample, or the one that ended a gap
    int64_t m_previousTime = 0;
    bool m_previousBad = false;
    bool m_sampled = false;
    Alarm m_low;
    Alarm m_high;
    std::vector<ReadoutEpisode> m_gaps;
};

// One channel of a read-out as log entries: its series, its threshold
// lines and its three episode entries, with their texts.
struct ReadoutChannelSetup {
    std::string series;      // entry name of the samples, e.g. "T1"
    const char *descriptor;  // channel descriptor string of the samples
    ReadoutThresholds thresholds;
    std::string low_name;    // entries of the low and high lines and episodes
    std::string high_name;
    std::string gap_name;
    std::string low_text;    // episode texts of the two alarms
    std::string high_text;
    std::string gap_text;    // the gaps' episode text; empty: gap_name
    bool lines = false;      // threshold lines of the enabled alarms
    uint32_t low_line = 0;   // their cell values
    uint32_t high_line = 0;
    // The lines' descriptor when it is not the samples' (lines kept in a
    // coarser unit than high-resolution samples); null: the samples'.
    const char *line_descriptor = nullptr;
    // The lines' entries when they are not named as the episodes; empty:
    // low_name and high_name.
    std::string low_line_name;
    std::string high_line_name;
};

class ReadoutChannel {
public:
    ReadoutChannel(ReadoutChannelSetup setup, int64_t interval, const ReadoutPolicy &policy = {});

    // The sample into the series, its detection, then the threshold lines
    // (high first) at its time.
    void Sample(CLogData &log, uint32_t time, uint32_t cell, int32_t value, bool bad);
    void Finish() { m_tracker.Finish(); }
    // Low episodes (when that alarm is enabled), high ones likewise, then
    // the gaps, as software-alarm episodes.
    void WriteEpisodes(CLogData &log) const;

    const ReadoutChannelSetup &Setup() const { return m_setup; }
    const ReadoutEpisodeTracker &Tracker() const { return m_tracker; }

private:
    ReadoutChannelSetup m_setup;
    ReadoutEpisodeTracker m_tracker;
    qdb_entry_t *m_series = nullptr;
    qdb_entry_t *m_lowLine = nullptr;
    qdb_entry_t *m_highLine = nullptr;
};

// Appends the episodes to the software-alarm entry of the name, each with
// the text (cut to fit the episode's text field).
void WriteReadoutEpisodes(CLogData &log, const std::string &name, const std::string &text,
                          const std::vector<ReadoutEpisode> &episodes);
