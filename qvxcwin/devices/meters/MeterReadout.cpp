/*
 * Turns the logs read from the meters into series, events and alarm periods of a CLogData. A Make
 * function ties a model's request code, answer record and writer into a read-out; its Request
 * hands out an emptied answer to be filled, and WriteRecords then passes that answer to the
 * writer. The writers bring samples and thresholds to a common unit and feed them to a
 * MeterChannel per quantity, which stores the cells and follows the periods. Finish writes those
 * periods, so it has to come after the channel's last sample. Header and names are built from the
 * status given at construction, not from the answer.
 */
#include "qvxcwin/devices/meters/MeterReadout.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The codes of a sample without a value, for 32-bit and 16-bit samples. They have to be recognised
// before any arithmetic: 7FFF rounded to tenths would become 3277 and pass for a reading, and
// adding 5 to 7FFFFFFF overflows.
constexpr int32_t k_no_value32 = 0x7FFFFFFF;
constexpr int32_t k_no_value16 = 0x7FFF;

// The event series of every meter.
constexpr const char *k_event_descriptor = "c1||8|0|4|0|7f|7f|7";

// The log takes its names as narrow strings, so a text of the string table is turned into code
// page 1250 first.
std::string text(unsigned id) {
    std::string bytes;
    ToCp1250(LoadString(id), bytes, nullptr);
    return bytes;
}

// Zero or a negative n gives 1, which MeterThresholdText relies on when both of its decimals are
// equal. The result fits 32 bits up to n = 9.
int32_t power10(int n) {
    int32_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Tenths of a hundredths value, rounded half away from zero, as the
// meters round their own readings.
int32_t round_to_tenths(int32_t v) { return v >= 0 ? (v + 5) / 10 : (v - 5) / 10; }

// Keeps the low 16 bits without spreading the sign into the upper half: -5 becomes 0000FFFB, not
// FFFFFFFB.
uint32_t cell16(int32_t v) { return static_cast<uint16_t>(v); }

// v * factor, held within 32 bits.
int32_t scaled(int32_t v, int factor) {
    // The product is formed in 64 bits, so the clamp sees its true value: 7FFFFFFF times 10 ends
    // at INT32_MAX instead of wrapping round.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} * factor, INT32_MIN, INT32_MAX));
}

// The two event series: each event's group and its manual-measurement
// flag, as signed bytes; event(i) gives {time, group, manual}.
template <typename Event>
void write_events(CLogData &log, uint32_t count, unsigned group_name, unsigned manual_name, Event event) {
    // Both names are loaded once, ahead of the loop. With a count of 0 nothing is appended to
    // either series.
    const std::string group = text(group_name), manual = text(manual_name);
    qdb_entry_t *groups = nullptr, *manuals = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const auto [time, code, flag] = event(i);
        // The cast to an unsigned byte keeps a negative code within eight bits: -1 is stored as
        // FF, not as FFFFFFFF.
        log.AppendRecord(&groups, group.c_str(), k_event_descriptor, qdm_cell_t{time, static_cast<uint8_t>(code)});
        log.AppendRecord(&manuals, manual.c_str(), k_event_descriptor, qdm_cell_t{time, static_cast<uint8_t>(flag)});
    }
}

// The TQ-231's and TQ-241's events.
auto text_events(const tq241_event_t *events) {
    // The returned function holds just the pointer, so the event array must stay alive until
    // write_events is done with it.
    return [events](uint32_t i) { return std::tuple{events[i].time, events[i].code, events[i].flag}; };
}

}  // namespace

// Writes a threshold as text, such as "< -12.5" for a low one of -1250 with two unit decimals and
// one shown: 1250 / 100 gives 12, the rest of 50 divided by 10 gives 5. Surplus decimals are cut,
// not rounded. shown_decimals must not exceed unit_decimals, or the fraction gets a false leading
// zero.
std::string MeterThresholdText(bool low, int32_t threshold, int unit_decimals, int shown_decimals) {
    // Whole part and fraction are taken from the magnitude and the sign is printed apart;
    // otherwise -50 hundredths would lose its minus, as its whole part is 0. Widening first also
    // gives INT32_MIN a valid magnitude.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(threshold));
    const int64_t scale = power10(unit_decimals);
    const auto whole = static_cast<unsigned long long>(magnitude / scale);
    // The remainder loses its leading zeros as a number, so the format pads it back to
    // shown_decimals: 1205 hundredths leave 5 and print as "12.05".
    const auto fraction = static_cast<unsigned>((magnitude % scale) / power10(unit_decimals - shown_decimals));
    char out[64];
    if (shown_decimals > 0)
        snprintf(out, sizeof out, "%c %s%llu.%0*u", low ? '<' : '>', threshold < 0 ? "-" : "", whole, shown_decimals,
                 fraction);
    else
        snprintf(out, sizeof out, "%c %s%llu", low ? '<' : '>', threshold < 0 ? "-" : "", whole);
    return out;
}

// The leading blank belongs to the names, because MeterChannel appends them directly to the name
// of its series.
MeterAlarmNames MeterAlarmNames::Load() { return {" " + text(kMeterLowAlarmName), " " + text(kMeterHighAlarmName)}; }

// The names are built from m_setup and not from the parameter, which has been moved from by then.
// This needs m_setup to be declared ahead of them in the class. One alarms flag switches both
// thresholds of the tracker.
MeterChannel::MeterChannel(MeterChannelSetup setup, const MeterAlarmNames &names)
    : m_setup(std::move(setup)), m_preciseName(m_setup.name + " (prec)"), m_lowName(m_setup.name + names.low),
      m_highName(m_setup.name + names.high),
      // No interval: a meter's periods end at the first sample back inside,
      // never at a gap.
      m_tracker(0, ReadoutThresholds{m_setup.alarms, m_setup.low, m_setup.alarms, m_setup.high}) {}

// Stores one sample and follows the periods. The cell and the compared value are separate because
// a channel may store tenths yet compare hundredths; compared must be in the unit of the setup's
// thresholds. Precise samples go to a series of their own if the setup has a descriptor for it,
// otherwise to the normal one.
void MeterChannel::Sample(CLogData &log, uint32_t time, uint32_t cell, int32_t compared, bool bad, bool precise) {
    if (precise && m_setup.precise_descriptor != nullptr)
        log.AppendRecord(&m_precise, m_preciseName.c_str(), m_setup.precise_descriptor, qdm_cell_t{time, cell});
    else
        log.AppendRecord(&m_series, m_setup.name.c_str(), m_setup.descriptor, qdm_cell_t{time, cell});
    // Both series feed the same tracker, so a period can run on across a change between normal and
    // precise samples.
    m_tracker.Sample(time, compared, bad);
}

void MeterChannel::Finish(CLogData &log) {
    // The tracker is closed before its low and high periods are read below. A channel without
    // alarms keeps its samples but writes no periods.
    m_tracker.Finish();
    if (!m_setup.alarms) return;
    const int unit = m_setup.unit_decimals, shown = m_setup.shown_decimals;
    WriteReadoutEpisodes(log, m_lowName, MeterThresholdText(true, m_setup.low, unit, shown), m_tracker.Low());
    WriteReadoutEpisodes(log, m_highName, MeterThresholdText(false, m_setup.high, unit, shown), m_tracker.High());
}

// Writes three temperatures, the humidity and the events. The resolution is a mark on each sample,
// not a setting of the panel, so one list may fill both the normal and the precise series of its
// temperature.
void Tq231WriteRecords(CLogData &log, const tq231_log_t &answer, const MeterAlarmNames &names) {
    // The record holds normal samples in hundredths of a degree and precise
    // ones in thousandths; the descriptors show tenths and hundredths, so
    // both are rounded to those before they are stored. The thresholds are
    // hundredths: the stored values compare in hundredths and the periods
    // show hundredths.
    constexpr const char *normal = "x3.1|°C|888.8|6|4|f830|157c|7fff|7";
    constexpr const char *precise = "s3.2|°C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7";
    const tq231_alarms_t &a = answer.alarms;
    const struct {
        unsigned name;
        const tq231_sample_t *list;
        uint16_t count;
        int32_t low, high;
    } temperatures[] = {
        {246, answer.t1, answer.t1_count, a.t1_lower, a.t1_upper},
        {247, answer.t2, answer.t2_count, a.t2_lower, a.t2_upper},
        {248, answer.t1_t2, answer.t1_t2_count, a.t1_t2_lower, a.t1_t2_upper},
    };
    for (const auto &c : temperatures) {
        MeterChannel channel({.name = text(c.name), .descriptor = normal, .precise_descriptor = precise,
                              .alarms = true, .low = c.low, .high = c.high, .unit_decimals = 2, .shown_decimals = 2},
                             names);
        // The count comes with the answer, so the loop also stops at the room of the list; samples
        // counted beyond it are not read.
        for (uint32_t i = 0; i < c.count && i < TQ231_LOG_ROOM; ++i) {
            const tq231_sample_t &s = c.list[i];
            const bool bad = s.value == k_no_value32;
            // A precise 23456 becomes 2346 and is stored and compared as such; a normal 2345
            // becomes 235, is stored as tenths and compared as 2350. A missing value takes 0 here
            // just to stay out of the rounding; its cell gets the no-value code and the tracker is
            // told that it is bad.
            const int32_t stored = bad ? 0 : round_to_tenths(s.value);
            if (s.high_resolution != 0)
                channel.Sample(log, s.time, static_cast<uint32_t>(bad ? k_no_value32 : stored), stored, bad, true);
            else
                channel.Sample(log, s.time, cell16(bad ? k_no_value16 : stored), scaled(stored, 10), bad);
        }
        // An empty list leaves no trace in the log: no sample was appended and no periods are
        // written.
        if (c.count > 0) channel.Finish(log);
    }
    // Humidity: tenths in 16 bits whatever the sample's flag.
    MeterChannel rh({.name = text(263), .descriptor = "w3.1|%|888.8|5|4|0000|03e8|7fff|7", .alarms = true,
                     .low = static_cast<int16_t>(a.rh_lower), .high = static_cast<int16_t>(a.rh_upper)},
                    names);
    for (uint32_t i = 0; i < answer.rh_count && i < TQ231_LOG_ROOM; ++i) {
        const tq231_sample_t &s = answer.rh[i];
        // Either code marks a missing humidity, and both are stored as 7FFF. Cutting 7FFFFFFF to
        // 16 bits would give FFFF, which is not the code in the descriptor.
        const bool bad = s.value == k_no_value32 || s.value == k_no_value16;
        rh.Sample(log, s.time, cell16(bad ? k_no_value16 : s.value), s.value, bad);
    }
    if (answer.rh_count > 0) rh.Finish(log);
    write_events(log, std::min<uint32_t>(answer.event_count, TQ231_LOG_ROOM), 249, 260, text_events(answer.events));
}

// Unlike the TQ-231, the resolution is one setting for the whole log: it picks the descriptor, the
// rounding and the decimals of the thresholds together, and these must stay in step.
void Tq241WriteRecords(CLogData &log, const tq241_log_t &answer, bool high_resolution, const MeterAlarmNames &names) {
    // Temperatures come in hundredths; with the panel at tenths they are
    // stored as tenths, and their thresholds (hundredths) are compared and
    // shown as tenths too.
    const char *temperature =
        high_resolution ? "x3.2|°C|888.88|6|4|f830|7ffe|7fff|7" : "x3.1|°C|888.8|6|4|f830|157c|7fff|7";
    const tq241_alarms_t &a = answer.alarms;
    // Thresholds go through the same rounding as the samples, so a sample equal to its threshold
    // stays equal: at tenths 2345 becomes 235 on both sides and reads 23.5.
    auto in_unit = [high_resolution](int16_t threshold) {
        return high_resolution ? int32_t{threshold} : round_to_tenths(threshold);
    };
    const int decimals = high_resolution ? 2 : 1;
    const struct {
        unsigned name;
        const tq241_sample_t *list;
        uint16_t count;
        MeterChannelSetup setup;
        bool rounded;  // hundredths stored as tenths
    } channels[] = {
        {267, answer.t1, answer.t1_count,
         {.descriptor = temperature, .alarms = true, .low = in_unit(a.t1_lower), .high = in_unit(a.t1_upper),
          .unit_decimals = decimals, .shown_decimals = decimals},
         !high_resolution},
        {268, answer.t2, answer.t2_count,
         {.descriptor = temperature, .alarms = true, .low = in_unit(a.t2_lower), .high = in_unit(a.t2_upper),
          .unit_decimals = decimals, .shown_decimals = decimals},
         !high_resolution},
        {269, answer.t1_t2, answer.t1_t2_count,
         {.descriptor = temperature, .alarms = true, .low = in_unit(a.t1_t2_lower), .high = in_unit(a.t1_t2_upper),
          .unit_decimals = decimals, .shown_decimals = decimals},
         !high_resolution},
        {271, answer.rh, answer.rh_count,
         {.descriptor = "w3.1|%|888.8|5|4|0000|03e8|7fff|7", .alarms = true, .low = a.rh_lower, .high = a.rh_upper},
         false},
        // Dew point and wet bulb: no thresholds of their own in the log.
        {318, answer.dew_point, answer.dew_point_count, {.descriptor = "x3.1|°C|888.8|6|4|f830|157c|7fff|7"}, false},
        {335, answer.wet_bulb, answer.wet_bulb_count, {.descriptor = "x3.1|°C|888.8|6|4|f830|157c|7fff|7"}, false},
    };
    for (const auto &c : channels) {
        if (c.count == 0) continue;
        // The table is constant and its setups have no name yet. The name has to be filled in
        // before the channel is made, since the constructor derives the names of the periods from
        // it.
        MeterChannelSetup setup = c.setup;
        setup.name = text(c.name);
        MeterChannel channel(std::move(setup), names);
        for (uint32_t i = 0; i < c.count && i < TQ241_LOG_ROOM; ++i) {
            const tq241_sample_t &s = c.list[i];
            const bool bad = s.value == k_no_value16;
            // The no-value code passes unrounded so that it reaches the cell intact. Lists not
            // marked as rounded are stored as sent at either resolution.
            const int32_t stored = !bad && c.rounded ? round_to_tenths(s.value) : s.value;
            channel.Sample(log, s.time, cell16(stored), static_cast<int16_t>(stored), bad);
        }
        channel.Finish(log);
    }
    write_events(log, std::min<uint32_t>(answer.event_count, TQ241_LOG_ROOM), 270, 272, text_events(answer.events));
}

void Tq251WriteRecords(CLogData &log, const tq251_log_t &answer, bool high_resolution, const MeterAlarmNames &names) {
    // The events lie in the area too, so without it there is nothing at all to write.
    if (answer.area == nullptr) return;
    const tq251_log_area_t &area = *answer.area;
    const tq251_alarms_t &a = answer.alarms;
    // One flag governs all channels: when it is 0 the samples are still stored, but no periods are
    // written.
    const bool alarms = a.active != 0;
    // The channel index of the thresholds: RH 0, temperature 1, internal
    // temperature 2, pressure 4, flow 5.
    const struct {
        unsigned name;
        const tq251_sample_t *list;
        uint16_t count;
        int index;
        const char *descriptor;
        int scale;     // thresholds into the unit of the raw samples
        int unit_decimals, shown_decimals;
        bool temperature;
    } channels[] = {
        {287, area.internal, answer.internal_count, 2, "s3.1|°C|888.8|6|4|fffff830|0000157c|7fffffff|7", 1, 1, 1,
         false},
        {288, area.temperature, answer.temperature_count, 1,
         high_resolution ? "s3.2|°C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7"
                         : "s3.1|°C|888.8|6|4|fffff830|0000157c|7fffffff|7",
         10, 2, 1, true},
        {290, area.pressure, answer.pressure_count, 4, "s4.1|hPa|8888.8|18|4|00001388|00002af8|7fffffff|7", 1, 1, 1,
         false},
        {286, area.humidity, answer.humidity_count, 0, "u3.1|%|888.8|5|4|00000000|000003e8|7fffffff|7", 1, 1, 1,
         false},
        {291, area.flow, answer.flow_count, 5, "s3.2|m/s|888|8|4|fffff448|00000bb8|7fffffff|7", 1, 2, 2, false},
    };
    for (const auto &c : channels) {
        if (c.count == 0) continue;
        // The thresholds of the temperature come in tenths and its samples in hundredths: a low
        // one of 185 is scaled to 1850 for comparing, and with two unit decimals and one shown it
        // still reads "< 18.5". The index picks the threshold, as the rows do not stand in the
        // order of the thresholds.
        MeterChannel channel({.name = text(c.name), .descriptor = c.descriptor, .alarms = alarms,
                              .low = scaled(a.low[c.index], c.scale), .high = scaled(a.high[c.index], c.scale),
                              .unit_decimals = c.unit_decimals, .shown_decimals = c.shown_decimals},
                             names);
        for (uint32_t i = 0; i < c.count && i < TQ251_LOG_ROOM; ++i) {
            const tq251_sample_t &s = c.list[i];
            const bool bad = s.value == k_no_value32;
            // The raw hundredths are compared; the panel at tenths stores tenths.
            const int32_t stored = c.temperature && !high_resolution && !bad ? s.value / 10 : s.value;
            // At tenths the stored value is cut, not rounded, while the raw one is compared: 2349
            // is stored as 234 but lies above a threshold of 2340, although both read 23.4.
            channel.Sample(log, s.time, static_cast<uint32_t>(stored), s.value, bad);
        }
        channel.Finish(log);
    }
    // The function refers to the area without copying it, which is enough because write_events
    // calls it before returning.
    write_events(log, std::min<uint32_t>(answer.record_count, TQ251_LOG_ROOM), 279, 280, [&area](uint32_t i) {
        const tq251_record_entry_t &e = area.records[i];
        return std::tuple{e.time, e.group, e.flag};
    });
}

namespace {

// How a list of the TQ-246 and TQ-251v2 is stored and compared with its
// thresholds.
enum class ListScale : uint8_t {
    kA,  // stored and compared as sent
    kB,  // hundredths: stored as sent, compared as tenths
    kC,  // temperature: stored as tenths, or as hundredths at the finer
         // resolution; compared as tenths
};
// One row per channel, in the order of the answer's lists. write_lists uses a single index for the
// list, its row and its thresholds, so moving a row would give samples a wrong name and unit.
struct ListDef {
    unsigned name;
    const char *descriptor;  // null: the temperature's by the resolution
    ListScale scale;
    // The decimals of the values as compared, and of the thresholds as the
    // meter holds them (-1: the channel has none). Thresholds are brought
    // to the compared decimals, and shown with them.
    int8_t compared, thresholds;
};

// A value with its decimals cut to fewer (halves away from zero) or raised
// to more, held within 32 bits; wide, so that nothing overflows on the way.
int32_t rescaled(int32_t v, int from, int to) {
    // From two decimals to one, 2345 gives 235 and -2345 gives -235; from one to two, 235 gives
    // 2350. Each dropped decimal is rounded in turn, so 145 brought from two decimals to none goes
    // through 15 to 2.
    int64_t x = v;
    for (; from > to; --from) x = x >= 0 ? (x + 5) / 10 : (x - 5) / 10;
    for (; from < to; ++from) x *= 10;
    return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

// The lists of a TQ-246 or TQ-251v2 answer into channels with their
// periods; Cell turns a stored value into the record's cell.
template <typename Entry, uint32_t Channels>
void write_lists(CLogData &log, const list_t (&lists)[Channels], const ListDef (&defs)[Channels],
                 const char *temperature, bool high_resolution, bool alarms, const int32_t *low, const int32_t *high,
                 int32_t no_value, uint32_t (*cell)(int32_t), const MeterAlarmNames &names) {
    // Channels is deduced from the lists and from the rows alike, so a table of another length
    // does not compile.
    for (uint32_t ch = 0; ch < Channels; ++ch) {
        const list_t &list = lists[ch];
        if (list_count(&list) == 0) continue;
        const ListDef &d = defs[ch];
        // Rows with -1 have no thresholds: theirs are not read, and the channel writes no periods
        // even when the meter's alarms are active.
        const bool thresholds = d.thresholds >= 0;
        MeterChannel channel({.name = text(d.name), .descriptor = d.descriptor != nullptr ? d.descriptor : temperature,
                              .alarms = alarms && thresholds,
                              .low = thresholds ? rescaled(low[ch], d.thresholds, d.compared) : 0,
                              .high = thresholds ? rescaled(high[ch], d.thresholds, d.compared) : 0,
                              .unit_decimals = d.compared, .shown_decimals = d.compared},
                             names);
        for (list_node_t *node = list_begin(&list); node != nullptr; node = list_node_next(node)) {
            const auto *e = static_cast<const Entry *>(list_node_data(node));
            if (e == nullptr) continue;
            const int32_t raw = e->value;
            const bool bad = raw == no_value;
            int32_t stored = raw, compared = raw;
            if (!bad && d.scale != ListScale::kA) {
                // The fixed 2 and 1 mean that rows of kB and kC must hold hundredths and have
                // compared at 1. A raw 2345 is compared as 235; kB stores 2345, kC stores 235 or,
                // at the finer resolution, 2345.
                compared = rescaled(raw, 2, 1);
                if (d.scale == ListScale::kC && !high_resolution) stored = compared;
            }
            channel.Sample(log, e->time, cell(bad ? no_value : stored), compared, bad);
        }
        channel.Finish(log);
    }
}

// The two event series of a list of {time, group, manual}.
template <typename Event, int8_t Event::*Group>
void write_event_list(CLogData &log, const list_t &events, unsigned group, unsigned manual) {
    // write_events asks for events by index, while a list can be walked only from node to node,
    // hence the array. It holds pointers into the list, which must not change until the call below
    // returns. Nodes without data are left out, so the count matches what is written.
    std::vector<const Event *> all;
    for (list_node_t *node = list_begin(&events); node != nullptr; node = list_node_next(node))
        if (const auto *e = static_cast<const Event *>(list_node_data(node))) all.push_back(e);
    write_events(log, static_cast<uint32_t>(all.size()), group, manual, [&all](uint32_t i) {
        // The group is reached through a member pointer because the two event types name that
        // field differently, code and group.
        return std::tuple{all[i]->time, all[i]->*Group, all[i]->flag};
    });
}

// The dew point and wet bulb are hundredths: their descriptors show two
// decimals, so that the stored values read with the point in its place.
constexpr const char *k_tq246_hundredths = "x3.2|°C|888.88|6|4|f830|7ffe|7fff|7";
// The TQ-246 holds its temperature thresholds in hundredths; its flow has
// none (they travel as 0).
constexpr ListDef k_tq246_lists[TQ246_CHANNELS] = {
    {298, nullptr, ListScale::kC, 1, 2},
    {299, nullptr, ListScale::kC, 1, 2},
    {300, nullptr, ListScale::kC, 1, 2},
    {306, "x4.1|hPa|8888.8|18|4|0000|4e20|7fff|7", ListScale::kA, 1, 1},
    {303, "w3.1|%|888.8|5|4|0000|03e8|7fff|7", ListScale::kA, 1, 1},
    {304, k_tq246_hundredths, ListScale::kB, 1, 2},
    {311, k_tq246_hundredths, ListScale::kB, 1, 2},
    {307, nullptr, ListScale::kC, 1, 2},
    {305, nullptr, ListScale::kC, 1, 2},
    {312, nullptr, ListScale::kC, 1, 2},
    {313, nullptr, ListScale::kC, 1, 2},
    {308, nullptr, ListScale::kC, 1, 2},
    {309, nullptr, ListScale::kC, 1, 2},
    {310, nullptr, ListScale::kC, 1, 2},
    {343, "w3.2|m/s|888.88|8|4|0000|1388|7fff|7", ListScale::kA, 2, -1},
};

// The TQ-251v2 holds the temperature's thresholds in tenths, the dew
// point's, wet bulb's and apparent temperature's in hundredths, the others
// in the unit of their samples.
constexpr const char *k_tq251v2_hundredths = "s3.2|°C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7";
// The thresholds column must follow the unit the meter uses: 235 in row 350 stays 235, while 2350
// in row 356 is brought to 235, and both read 23.5.
constexpr ListDef k_tq251v2_lists[TQ251V2_CHANNELS] = {
    {351, "s4.1|hPa|8888.8|18|4|00001388|00002af8|7fffffff|7", ListScale::kA, 1, 1},
    {350, nullptr, ListScale::kC, 1, 1},
    {357, "u3.2|m/s|888.88|8|4|00000000|00001388|7fffffff|7", ListScale::kA, 2, 2},
    {352, "s3.2|m3/h|888|8|4|00000000|0000fde8|7fffffff|7", ListScale::kA, 2, 2},
    {349, "u3.1|%|888.8|5|4|00000000|000003e8|7fffffff|7", ListScale::kA, 1, 1},
    {358, k_tq251v2_hundredths, ListScale::kB, 1, 2},
    {359, k_tq251v2_hundredths, ListScale::kB, 1, 2},
    {353, "u3.1|g/m3|888.8|26|4|00000bb8|00003e80|7fffffff|7", ListScale::kA, 1, 1},
    {354, "u3.2|g/kg|888.88|27|4|00000000|0000fde8|7fffffff|7", ListScale::kA, 2, 2},
    {355, "s3|m|8888|28|4|ffffe890|00001770|7fffffff|7", ListScale::kA, 0, 0},
    {356, nullptr, ListScale::kC, 1, 2},
};

// The counterpart of cell16 for samples that keep all 32 bits; a negative value keeps its bit
// pattern.
uint32_t cell32(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

void Tq246WriteRecords(CLogData &log, const tq246_log_t &answer, bool high_resolution, const MeterAlarmNames &names) {
    const char *temperature =
        high_resolution ? "x3.2|°C|888.88|6|4|f830|7ffe|7fff|7" : "x3.1|°C|888.8|6|4|f830|157c|7fff|7";
    // write_lists takes the thresholds as int32_t arrays, so the record's own are copied over one
    // by one.
    int32_t low[TQ246_CHANNELS], high[TQ246_CHANNELS];
    for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) {
        low[ch] = answer.alarms.lower[ch];
        high[ch] = answer.alarms.upper[ch];
    }
    // The no-value code and the cell function have to suit the same sample width: 7FFF with cell16
    // here, 7FFFFFFF with cell32 for the TQ-251v2.
    write_lists<tq246_channel_entry_t>(log, answer.channels, k_tq246_lists, temperature, high_resolution,
                                       answer.alarms.active != 0, low, high, k_no_value16, cell16, names);
    write_event_list<tq246_event_t, &tq246_event_t::code>(log, answer.events, 301, 302);
}

void Tq251v2WriteRecords(CLogData &log, const tq251v2_log_t &answer, bool high_resolution,
                         const MeterAlarmNames &names) {
    const char *temperature = high_resolution ? k_tq251v2_hundredths : "s3.1|°C|888.8|6|4|fffff830|0000157c|7fffffff|7";
    write_lists<tq251_sample_t>(log, answer.channels, k_tq251v2_lists, temperature, high_resolution,
                                answer.alarms.active != 0, answer.alarms.low, answer.alarms.high, k_no_value32, cell32,
                                names);
    write_event_list<tq251_record_entry_t, &tq251_record_entry_t::group>(log, answer.records, 347, 348);
}

// A site "Lab" and a device "T1" give the domain "Lab - T1"; without a site the dash is left out
// as well. The names are passed as arguments of "%s", so a percent sign in them is not taken for a
// format. A version text, if set, takes the place of the two firmware numbers.
void WriteMeterHeader(CLogData &log, const MeterHeader &header) {
    if (header.site.empty())
        log.WriteText("domain", "%s", header.device.c_str());
    else
        log.WriteText("domain", "%s - %s", header.site.c_str(), header.device.c_str());
    log.WriteText("type", "%s", header.type.c_str());
    log.WriteText("sn", "%d", int{header.serial});
    if (!header.version.empty())
        log.WriteText("version", "%s", header.version.c_str());
    else
        log.WriteText("version", "%d.%d", int{header.fw_major}, int{header.fw_minor});
}

MeterLogReadout::MeterLogReadout(CDeviceMeter &device, const MeterStatus &status, const MeterReadoutInfo &info)
    : m_status(status), m_names(MeterAlarmNames::Load()), m_info(info) {
    m_header.site = ReadoutSiteName(device);
    // A std::string must not be assigned a null pointer, so a device without a name gets an empty
    // one.
    m_header.device = device.GetName() != nullptr ? device.GetName() : "";
    // Models with an option_model get their type from the options in the status and a version
    // text; the others need a type in their info and leave the version empty, so that the header
    // falls back on the firmware numbers.
    if (info.option_model != nullptr) {
        m_header.type = "QELTRO " + MeterOptionTypeText(info.option_model, status);
        char version[16];
        // The thousands are the major part and the rest is padded to three digits: 1005 becomes
        // "1.005".
        snprintf(version, sizeof version, "%d.%03d", status.firmware_version / 1000, status.firmware_version % 1000);
        m_header.version = version;
    } else {
        char type[32];
        // The type is itself the format and must hold exactly one %c, for the panel version: 'C'
        // gives a type ending in "TQ231C", or "TQ231CP" on a precise panel. A model without
        // precise_type keeps the plain type whatever the precision.
        snprintf(type, sizeof type, status.precision && info.precise_type != nullptr ? info.precise_type : info.type,
                 status.panel_version);
        m_header.type = type;
    }
    m_header.serial = status.serial;
    m_header.fw_major = status.fw_major;
    m_header.fw_minor = status.fw_minor;
}

// The fill state is the one in the status, not a count of the samples in the answer. A result of 0
// stands for no message.
unsigned MeterLogReadout::EmptyMessage() const { return m_status.memory_fill == 0 ? unsigned{kMeterMemoryEmpty} : 0; }

std::string MeterLogReadout::DocumentName() const {
    std::string name;
    // The title is a format for the serial number, so its text in the string table needs one place
    // for an unsigned value.
    ToCp1250(wxString::Format(LoadString(m_info.title), unsigned{m_status.serial}), name, nullptr);
    return name;
}

std::string MeterLogReadout::FileName() const {
    // The time is the computer's and is taken anew at each call.
    return ReadoutFileName(m_info.file_type, m_status.serial, CDeviceModel::ComputerTime());
}

void MeterLogReadout::WriteHeader(CLogData &log) { WriteMeterHeader(log, m_header); }

bool MeterLogReadout::OnProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data) {
    // Report 1 carries the share read so far in its first word.
    if (value != 1) return false;
    // A report too short for the percentage leaves the dialog as it is, yet still counts as
    // handled. The word is copied out because data need not be aligned for a direct read.
    if (data != nullptr && length >= 4) {
        uint32_t percent = 0;
        memcpy(&percent, data, sizeof percent);
        const wxString state = LoadString(kMeterWaitCaption);
        dialog.SetStatus(nullptr, &state, nullptr, static_cast<int>(percent));
    }
    return true;
}

namespace {

// A read-out whose answer is one record of the model, on the heap (the
// answers hold whole log memories).
template <typename Answer, int (*Marshal)(bbuf_t *, marshal_mode_t, Answer *)>
class RecordReadout : public MeterLogReadout {
public:
    using Writer = void (*)(CLogData &log, const Answer &answer, const MeterStatus &status,
                            const MeterAlarmNames &names);
    // The writer is a plain function pointer, so the lambdas passed by the Make functions must not
    // capture anything; what they need comes in through the parameters.
    RecordReadout(CDeviceMeter &device, const MeterStatus &status, const MeterReadoutInfo &info, uint32_t code,
                  Writer write)
        : MeterLogReadout(device, status, info), m_code(code), m_write(write), m_answer(std::make_unique<Answer>()) {}
    DeviceRequest Request(bool) override {
        // A request that is run again starts from an empty answer.
        *m_answer = Answer{};
        // The request points into m_answer, so this object has to outlive it. Clearing the answer
        // in place keeps its address the same from one run to the next.
        return DeviceRequest{m_code, 0, nullptr, sizeof(Answer), m_answer.get(), nullptr, Marshaller(Marshal),
                             nullptr, nullptr};
    }
    void WriteRecords(CLogData &log) override { m_write(log, *m_answer, m_status, m_names); }

private:
    uint32_t m_code;
    Writer m_write;
    std::unique_ptr<Answer> m_answer;
};

// The TQ-251's answer keeps its lists in an area of its own.
struct Tq251Answer {
    tq251_log_t log;
    tq251_log_area_t area;
};
int marshal_tq251_answer(bbuf_t *s, marshal_mode_t mode, Tq251Answer *a) {
    // Request resets the whole answer and with it this pointer, so it is set again at each
    // marshalling, before the lists are handled. It points into the same object; a copied
    // Tq251Answer would still refer to the area of its source.
    a->log.area = &a->area;
    return marshal_tq251_log_records(s, mode, &a->log);
}

}  // namespace

std::unique_ptr<LogReadout> MakeTq231Readout(CDeviceMeter &device, const MeterStatus &status) {
    constexpr MeterReadoutInfo info{.title = kTq231ReadoutTitle, .type = "QELTRO TQ231%c",
                                    .precise_type = "QELTRO TQ231%cP", .file_type = "QELTRO TQ231"};
    // The status is ignored here because the samples of the TQ-231 carry their own resolution; the
    // TQ-241's and TQ-251's writers take it from the status.
    return std::make_unique<RecordReadout<tq231_log_t, marshal_tq231_log_records>>(
        device, status, info, 8, [](CLogData &log, const tq231_log_t &a, const MeterStatus &, const MeterAlarmNames &n) {
            Tq231WriteRecords(log, a, n);
        });
}

std::unique_ptr<LogReadout> MakeTq241Readout(CDeviceMeter &device, const MeterStatus &status) {
    constexpr MeterReadoutInfo info{.title = kTq241ReadoutTitle, .type = "QELTRO TQ241%c", .file_type = "QELTRO TQ241"};
    return std::make_unique<RecordReadout<tq241_log_t, marshal_tq241_log_records>>(
        device, status, info, 8, [](CLogData &log, const tq241_log_t &a, const MeterStatus &s, const MeterAlarmNames &n) {
            Tq241WriteRecords(log, a, s.high_resolution, n);
        });
}

std::unique_ptr<LogReadout> MakeTq251Readout(CDeviceMeter &device, const MeterStatus &status) {
    constexpr MeterReadoutInfo info{.title = kTq251ReadoutTitle, .type = "QELTRO TQ251%c", .file_type = "QELTRO TQ251"};
    // The record and its area are one answer type, so RecordReadout allocates and clears both
    // together.
    return std::make_unique<RecordReadout<Tq251Answer, marshal_tq251_answer>>(
        device, status, info, 7, [](CLogData &log, const Tq251Answer &a, const MeterStatus &s, const MeterAlarmNames &n) {
            Tq251WriteRecords(log, a.log, s.high_resolution, n);
        });
}

namespace {

// The TQ-246's and TQ-251v2's answers own their lists: made owning before
// the request and disposed with the answer.
template <typename Log>
struct ListAnswer {
    Log log{};
    ListAnswer() { init(); }
    ~ListAnswer() { dispose(); }
    // A copy would hold the same nodes, and both destructors would dispose of them.
    ListAnswer(const ListAnswer &) = delete;
    ListAnswer &operator=(const ListAnswer &) = delete;
    void init() {
        for (list_t &l : log.channels) list_init(&l, 1);
        list_init(&events(), 1);
    }
    void dispose() {
        for (list_t &l : log.channels) list_dispose(&l);
        list_dispose(&events());
    }
    list_t &events() {
        // The list of events is called events in one log and records in the other; the choice is
        // made at compile time, so init and dispose can serve both.
        if constexpr (requires { log.events; })
            return log.events;
        else
            return log.records;
    }
};

template <typename Log, int (*Marshal)(bbuf_t *, marshal_mode_t, Log *),
          void (*Write)(CLogData &, const Log &, bool, const MeterAlarmNames &)>
class ListReadout : public MeterLogReadout {
public:
    ListReadout(CDeviceMeter &device, const MeterStatus &status, const MeterReadoutInfo &info)
        : MeterLogReadout(device, status, info) {}
    DeviceRequest Request(bool) override {
        // A request that is run again starts from empty lists.
        m_answer = std::make_unique<ListAnswer<Log>>();
        // Just the inner log is handed over, with its own size; the wrapper around it stays in
        // charge of the lists.
        return DeviceRequest{6, 0, nullptr, sizeof(Log), &m_answer->log, nullptr, Marshaller(Marshal), nullptr,
                             nullptr};
    }
    void WriteRecords(CLogData &log) override {
        // Until the first Request there is no answer, and nothing is written.
        if (m_answer) Write(log, m_answer->log, m_status.high_resolution, m_names);
    }

private:
    std::unique_ptr<ListAnswer<Log>> m_answer;
};

}  // namespace

std::unique_ptr<LogReadout> MakeTq246Readout(CDeviceMeter &device, const MeterStatus &status) {
    constexpr MeterReadoutInfo info{.title = kTq246ReadoutTitle, .file_type = "QELTRO TQ246", .option_model = "TQ-246"};
    return std::make_unique<ListReadout<tq246_log_t, marshal_tq246_log_records, Tq246WriteRecords>>(device, status,
                                                                                                    info);
}

// This model shares the title and the option model of the TQ-251, so with Bluetooth its type reads
// "TQ-251B"; the file type is what tells the two apart by name.
std::unique_ptr<LogReadout> MakeTq251v2Readout(CDeviceMeter &device, const MeterStatus &status) {
    constexpr MeterReadoutInfo info{.title = kTq251ReadoutTitle, .file_type = "QELTRO TQ251v2",
                                    .option_model = "TQ-251"};
    return std::make_unique<ListReadout<tq251v2_log_t, marshal_tq251v2_log_records, Tq251v2WriteRecords>>(
        device, status, info);
}
