/*
 * Turns a channel's samples, fed in time order, into alarm and gap episodes and appends them to a
 * log. Each sample first passes the gap rule, which may close alarms, and only then the threshold
 * test, which opens, extends or closes them. Samples also go straight into the log with their
 * threshold lines, while episodes collect in the tracker. Finish must run before the episodes are
 * written, or alarms still open and a trailing gap are missing.
 */
#include "qvxcwin/logdata/ReadoutEpisodes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Samples closer than one interval (a clock set during a mission) would
// give an alarm that ends before it starts: such an episode lasts 0 s
// instead of wrapping to a huge duration.
ReadoutEpisode episode(int64_t start, int64_t end) {
    // The difference is clamped while still signed 64-bit: start 1000 and end 700 give -300,
    // stored as 0.
    const int64_t duration = std::clamp<int64_t>(end - start, 0, UINT32_MAX);
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(duration)};
}

}  // namespace

ReadoutEpisodeTracker::ReadoutEpisodeTracker(int64_t interval, const ReadoutThresholds &thresholds,
                                             const ReadoutPolicy &policy)
    : m_interval(interval), m_thresholds(thresholds), m_policy(policy) {}

void ReadoutEpisodeTracker::Track(Alarm &alarm, bool beyond, int64_t time, bool bad) {
    if (bad) return;
    if (beyond) {
        alarm.last_in_alarm = time;
        if (!alarm.active) {
            alarm.active = true;
            alarm.start = time;
        }
    } else if (alarm.active) {
        // With offset 1 and interval 600, an alarm opened at 1000 and back inside at 2800 ends at
        // 2200 and lasts 1200 s.
        alarm.episodes.push_back(episode(alarm.start, time - m_policy.close_offset * m_interval));
        alarm.active = false;
    }
}

void ReadoutEpisodeTracker::Step(int64_t time, bool bad, bool checked) {
    m_previousTime = time;
    m_previousBad = bad;
    m_sampled = true;
    // Compares with the last good sample before m_last moves below. Zero means no sample yet, so
    // the first one cannot make a gap.
    if (m_interval > 0 && m_last > 0 && time - m_last >= m_policy.gap_factor * m_interval) {
        for (Alarm *alarm : {&m_low, &m_high}) {
            if (!checked || !alarm->active) continue;
            alarm->episodes.push_back(episode(alarm->start, alarm->last_in_alarm));
            alarm->active = false;
        }
        // Alarms close above even on a bad sample, but the gap waits for a valid one, which fixes
        // its end.
        if (!bad) m_gaps.push_back(episode(m_last, time - m_policy.gap_end_offset * m_interval));
    }
    // The first sample counts even when bad, so that a channel starting without values has a point
    // its gap can start from.
    if (!bad || m_last == 0 || m_policy.last_valid_always) m_last = time;
}

void ReadoutEpisodeTracker::Judged(int64_t time, bool bad, bool below, bool above, bool checked) {
    Step(time, bad, checked);
    if (!checked) return;
    Track(m_low, below, time, bad);
    Track(m_high, above, time, bad);
}

void ReadoutEpisodeTracker::Sample(int64_t time, int32_t value, bool bad) {
    if (m_policy.no_value != nullptr && m_policy.no_value(value)) bad = true;
    // Must precede Track: an alarm from before a gap ends there, and this sample can then open a
    // new one.
    Step(time, bad, true);
    const bool below = m_policy.inclusive ? value <= m_thresholds.low : value < m_thresholds.low;
    const bool above = m_policy.inclusive ? value >= m_thresholds.high : value > m_thresholds.high;
    if (m_thresholds.low_enabled) Track(m_low, below, time, bad);
    if (m_thresholds.high_enabled) Track(m_high, above, time, bad);
}

void ReadoutEpisodeTracker::Finish() {
    for (Alarm *alarm : {&m_low, &m_high}) {
        if (!alarm->active) continue;
        alarm->episodes.push_back(episode(alarm->start, m_last));
        alarm->active = false;
    }
    // Last good sample 1000, last bad one 2200 and interval 600 give a gap of 1800 s. Clearing the
    // flag keeps a second call from adding it again.
    if (m_sampled && m_previousBad) {
        m_gaps.push_back(episode(m_last, m_previousTime + m_interval));
        m_previousBad = false;
    }
}

// The tracker reads m_setup, not the moved-from parameter, which relies on m_setup being declared
// first.
ReadoutChannel::ReadoutChannel(ReadoutChannelSetup setup, int64_t interval, const ReadoutPolicy &policy)
    : m_setup(std::move(setup)), m_tracker(interval, m_setup.thresholds, policy) {}

void ReadoutChannel::Sample(CLogData &log, uint32_t time, uint32_t cell, int32_t value, bool bad) {
    log.AppendRecord(&m_series, m_setup.series.c_str(), m_setup.descriptor, qdm_cell_t{time, cell});
    m_tracker.Sample(qdm_time(time), value, bad);
    if (!m_setup.lines) return;
    const char *lines = m_setup.line_descriptor != nullptr ? m_setup.line_descriptor : m_setup.descriptor;
    const std::string &high = m_setup.high_line_name.empty() ? m_setup.high_name : m_setup.high_line_name;
    const std::string &low = m_setup.low_line_name.empty() ? m_setup.low_name : m_setup.low_line_name;
    if (m_setup.thresholds.high_enabled)
        log.AppendRecord(&m_highLine, high.c_str(), lines, qdm_cell_t{time, m_setup.high_line});
    if (m_setup.thresholds.low_enabled)
        log.AppendRecord(&m_lowLine, low.c_str(), lines, qdm_cell_t{time, m_setup.low_line});
}

void ReadoutChannel::WriteEpisodes(CLogData &log) const {
    if (m_setup.thresholds.low_enabled) WriteReadoutEpisodes(log, m_setup.low_name, m_setup.low_text, m_tracker.Low());
    if (m_setup.thresholds.high_enabled)
        WriteReadoutEpisodes(log, m_setup.high_name, m_setup.high_text, m_tracker.High());
    WriteReadoutEpisodes(log, m_setup.gap_name, m_setup.gap_text.empty() ? m_setup.gap_name : m_setup.gap_text,
                         m_tracker.Gaps());
}

void WriteReadoutEpisodes(CLogData &log, const std::string &name, const std::string &text,
                          const std::vector<ReadoutEpisode> &episodes) {
    qdm_alarm_t alarm{};
    // One byte less than the field, so the zeroed struct keeps a terminating NUL.
    const size_t n = std::min(text.size(), QDM_ALARM_TEXT_SIZE - 1);
    std::memcpy(alarm.text, text.data(), n);
    // A fresh slot: the entry is looked up by name for the first episode.
    qdb_entry_t *entry = nullptr;
    for (const ReadoutEpisode &e : episodes) {
        alarm.start = e.start;
        alarm.duration = e.duration;
        log.AppendElement(&entry, name.c_str(), alarm, true);
    }
}
