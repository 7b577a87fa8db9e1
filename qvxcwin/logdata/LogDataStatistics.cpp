/*
 * Computes minimum, maximum, mean and mean kinetic temperature (MKT) of a record series within a
 * time range, formats them, and derives new series with one point per calendar period. One
 * template does the statistics for records scanned from a log and for cells handed over in chunks,
 * so both follow the same rules. Integer channels are summed in raw units and scaled only where a
 * result needs it. The period pass scans a series once, closes a period when a record of another
 * one arrives, and writes its points after the scan.
 */
#include "qvxcwin/logdata/LogDataStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <vector>

#include "common/err.h"
#include "common/units.h"
#include "qvxcwin/logdata/LocalCalendar.h"
#include "qvxcwin/logdata/qdm_decode.h"
#include "qvxcwin/logdata/qdm_scan.h"

namespace {

// Half away from zero, the direction taken from the sign of x.
int64_t round_half_away(double x) { return static_cast<int64_t>(x > 0 ? x + 0.5 : x - 0.5); }

// Takes the offset from converting 0 degrees, so the same conversion code serves the way to kelvin
// and the way back.
double kelvin_offset() {
    double k = 0;
    int8_t decimals = 0;
    units_convert(0.0, UNITS_DEG_C, UNITS_KELVIN, 2, &k, &decimals);
    return k;
}

// Compares local calendar fields, not elapsed seconds: with 6-hour periods 05:59 and 06:00 fall
// apart, as 5 / 6 = 0 and 6 / 6 = 1. The hour blocks also need the same date; a month needs month
// and year, since the same month returns every year.
bool same_period(const struct tm &a, const struct tm &b, int period) {
    bool same_date = a.tm_mday == b.tm_mday && a.tm_mon == b.tm_mon && a.tm_year == b.tm_year;
    switch (period) {
    case kPeriodHour:
        return same_date && a.tm_hour == b.tm_hour;
    case kPeriod6Hours:
        return same_date && a.tm_hour / 6 == b.tm_hour / 6;
    case kPeriod12Hours:
        return same_date && a.tm_hour / 12 == b.tm_hour / 12;
    case kPeriodDay:
        return same_date;
    default:
        return a.tm_mon == b.tm_mon && a.tm_year == b.tm_year;
    }
}

// The time of a period's point, made from the fields of its last record,
// kept within [from, to]. That record's daylight-saving flag decides a
// local time that occurs twice; where the flag does not hold at the point
// (a day or month that changes to or from summer time), the system decides.
int64_t period_time(LocalCalendar &calendar, const struct tm &p, int period, int64_t from, int64_t to) {
    struct tm m = {};
    m.tm_year = p.tm_year;
    m.tm_mon = p.tm_mon;
    m.tm_mday = p.tm_mday;
    switch (period) {
    case kPeriodHour:
        m.tm_hour = p.tm_hour;
        m.tm_min = 30;
        break;
    case kPeriod6Hours:
        // The middle of the block: hour 14 gives 14 / 6 * 6 + 3 = 15.
        m.tm_hour = p.tm_hour / 6 * 6 + 3;
        break;
    case kPeriod12Hours:
        m.tm_hour = p.tm_hour / 12 * 12 + 6;
        break;
    case kPeriodDay:
        m.tm_hour = 12;
        break;
    default:
        // The hour stays 0, so a month's point is the 15th at midnight whatever the month's
        // length.
        m.tm_mday = 15;
        break;
    }
    int64_t t = calendar.Make(m, p.tm_isdst);
    // A range that starts inside a period can begin after its middle: an hourly point at 10:30
    // moves to 10:40 when from is 10:40.
    if (t < from) t = from;
    if (t > to) t = to;
    return t;
}

// Figures of one period in the channel's raw integers, not yet divided by its scale.
struct Period {
    int64_t minimum = 0;
    int64_t maximum = 0;
    int64_t sum = 0;
    int64_t count = 0;
};

// Rows are indexed by the period number and columns by the figure, in the order of chosen and
// points in ComputePeriodStatistics; all of them must change together.
const char *const kSuffixes[5][4] = {
    {" 1h ampl", " 1h min", " 1h max", " 1h avg"}, {" 6h ampl", " 6h min", " 6h max", " 6h avg"},
    {" 12h ampl", " 12h min", " 12h max", " 12h avg"}, {" d ampl", " d min", " d max", " d avg"},
    {" m ampl", " m min", " m max", " m avg"},
};

}  // namespace

namespace {

// Statistics over the records that each(body) hands to body as runs
// (QdmRecordRun or QdmCellRun), in stored order.
template <class EachRun>
bool series_statistics(EachRun each, const qdm_descriptor_t &d, int64_t from, int64_t to, SeriesStatistics *out,
                       bool with_mkt, const LogDataOptions &options) {
    // The gas constant goes from J to kJ, which leaves kelvins: the defaults give 83.144621 /
    // 0.0083144621 = 10000.
    const double energy = options.mkt_activation_energy / (options.mkt_gas_constant / 1000);
    const double kelvin = kelvin_offset();
    // The Arrhenius factor as the program always computed it: a power of
    // 2.71828183, not of e.
    const double ln_base = std::log(2.71828183);
    const bool is_float = d.type[0] == 'f';
    int64_t count = 0;
    int64_t sum = 0;
    int64_t minimum = 0;
    int64_t maximum = 0;
    double fsum = 0;
    float fmin = 0;
    float fmax = 0;
    double sum_e = 0;
    const QdmValues values(d);
    // The value in its unit (degrees for a temperature).
    auto scaled = [&](uint32_t v, int64_t integer) {
        // A float channel already holds the value in its unit; raw 215 of an integer channel with
        // scale 10 becomes 21.5.
        return is_float ? static_cast<double>(qdm_bits_float(v)) : static_cast<double>(integer) / values.Scale();
    };
    // The Arrhenius factor is taken once per distinct raw value: counted per
    // value for 8- and 16-bit channels, and for wider ones once per run of
    // equal values.
    const int size = qdm_value_size(d.type);
    const bool narrow = !is_float && (size == 1 || size == 2);
    std::vector<uint32_t> occurrences;
    // One counter for each possible raw value, so the exponential is taken at most 256 or 65536
    // times however long the series is.
    if (with_mkt && narrow) occurrences.assign(size == 1 ? 0x100 : 0x10000, 0);
    const uint32_t narrow_mask = size == 1 ? 0xFFu : 0xFFFFu;
    bool have_last = false;
    uint32_t last_raw = 0;
    double last_e = 0;
    auto arrhenius = [&](uint32_t raw, int64_t v) { return std::exp(-energy / (scaled(raw, v) + kelvin) * ln_base); };
    with_decoder(d.type, [&](auto decode) {
        each([&](const auto &run) {
            const uint32_t n = run.size();
            // Integer channels come here unless MKT is wanted for a wide one; floats and wide
            // channels with MKT take the general loop below. Both loops must apply the same filter
            // and the same rules.
            if (!is_float && (!with_mkt || narrow)) {
                // The usual channel: its figures in locals, which the
                // compiler keeps in registers (the counts written through
                // a pointer could alias the captured ones).
                int64_t l_count = count, l_sum = sum, l_min = minimum, l_max = maximum;
                // In this branch MKT implies a narrow channel, so the table has been allocated
                // whenever the pointer is set.
                uint32_t *counts = with_mkt ? occurrences.data() : nullptr;
                const uint32_t mask = narrow_mask;
                const int64_t lo = from, hi = to;
                const QdmValues valid = values;
                for (uint32_t i = 0; i < n; i++) {
                    const int64_t t = qdm_time(run.time(i));
                    const uint32_t raw = run.value(i);
                    // Both bounds belong to the range, and an invalid value adds to no figure, not
                    // even to the count.
                    if (t < lo || t > hi || !valid.Valid(raw)) continue;
                    const int64_t v = decode(raw);
                    l_sum += v;
                    // The count of 0 makes the first accepted record set both extremes; otherwise
                    // the initial 0 would pass for a minimum of positive values.
                    if (l_count == 0 || v < l_min) l_min = v;
                    if (l_count == 0 || v > l_max) l_max = v;
                    l_count++;
                    // The mask keeps the index inside the table whatever the upper bits of raw
                    // hold.
                    if (counts != nullptr) counts[raw & mask]++;
                }
                // The totals go back after each run because the next run continues from them.
                count = l_count;
                sum = l_sum;
                minimum = l_min;
                maximum = l_max;
                return 0;
            }
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t raw = run.value(i);
                int64_t t = qdm_time(run.time(i));
                if (t < from || t > to || !values.Valid(raw)) continue;
                int64_t v = decode(raw);
                if (is_float) {
                    float f = qdm_bits_float(raw);
                    fsum += f;
                    if (count == 0 || f < fmin) fmin = f;
                    if (count == 0 || f > fmax) fmax = f;
                } else {
                    sum += v;
                    if (count == 0 || v < minimum) minimum = v;
                    if (count == 0 || v > maximum) maximum = v;
                }
                count++;
                if (!with_mkt) continue;
                if (narrow) {
                    occurrences[raw & narrow_mask]++;
                    continue;
                }
                // have_last is needed because a first raw value of 0 would otherwise match the
                // initial last_raw and add a factor of 0.
                if (!have_last || raw != last_raw) {
                    last_e = arrhenius(raw, v);
                    last_raw = raw;
                    have_last = true;
                }
                sum_e += last_e;
            }
            return 0;
        });
        // Each factor is weighted by its number of records. The table is empty unless MKT was
        // asked for a narrow channel, so otherwise this loop adds nothing to the sum gathered
        // above.
        for (uint32_t raw = 0; raw < occurrences.size(); raw++)
            if (occurrences[raw] != 0) sum_e += occurrences[raw] * arrhenius(raw, decode(raw));
    });
    // Nothing accepted: *out stays untouched, and the divisions by count below are not reached.
    if (count == 0) return false;
    double mkt = 0;
    if (with_mkt) {
        // Solves the mean factor for the temperature: the factor was a power of -energy / T, so T
        // is -energy over its logarithm, in kelvin.
        double k = -energy / std::log(sum_e / static_cast<double>(count));
        int8_t decimals = 0;
        units_convert(k, UNITS_KELVIN, UNITS_DEG_C, 2, &mkt, &decimals);
        const double nudge = static_cast<double>(0.0001f);
        // Moves the result away from zero before it is rounded: with scale 10, 21.54995 becomes
        // 21.55005 and rounds to 216 instead of 215.
        mkt += mkt >= 0 ? nudge : -nudge;
    }
    if (is_float) {
        out->mean = qdm_float_bits(static_cast<float>(fsum / static_cast<double>(count)));
        out->minimum = qdm_float_bits(fmin);
        out->maximum = qdm_float_bits(fmax);
        out->mkt = qdm_float_bits(static_cast<float>(mkt));
        return true;
    }
    // The mean stays in raw units, so no scale is applied: 215 and 216 average 215.5 and give 216,
    // while -215.5 gives -216.
    int64_t mean = round_half_away(static_cast<double>(sum) / static_cast<double>(count));
    qdm_value_from_int64(mean, d.type, &out->mean);
    qdm_value_from_int64(minimum, d.type, &out->minimum);
    qdm_value_from_int64(maximum, d.type, &out->maximum);
    // MKT was computed in degrees and has to return to the channel's raw units. Without MKT it is
    // still 0 here, so the field then holds 0 and not a measured figure.
    qdm_value_from_int64(round_half_away(mkt * d.scale), d.type, &out->mkt);
    return true;
}

}  // namespace

bool ComputeSeriesStatistics(CLogData &log, const qdb_entry_t *entry, const qdm_descriptor_t &d, int64_t from,
                             int64_t to, SeriesStatistics *out, bool with_mkt, const LogDataOptions &options) {
    // Check must not return for a null entry, as entry->count is read next.
    if (entry == nullptr) log.Check(ERR_INVALID_PARAMETER);
    return series_statistics(
        [&](const auto &body) { log.Check(qdm_scan_runs(&log, entry, 0, entry->count, body)); }, d, from, to, out,
        with_mkt, options);
}

// Keeps the series name, range and MKT constants beside the figures, so that a holder can tell
// what they were counted for. The figures are meaningful only when counted is true.
CountedSeriesStatistics CountSeriesStatistics(CLogData &log, const qdb_entry_t *entry, const qdm_descriptor_t &d,
                                              int64_t from, int64_t to, bool with_mkt, const LogDataOptions &options) {
    CountedSeriesStatistics c;
    if (entry != nullptr) c.name = entry->name;
    c.from = from;
    c.to = to;
    c.with_mkt = with_mkt;
    c.energy = options.mkt_activation_energy;
    c.gas = options.mkt_gas_constant;
    c.counted = ComputeSeriesStatistics(log, entry, d, from, to, &c.figures, with_mkt, options);
    return c;
}

// Wraps each chunk of cells as a run; the totals carry over from chunk to chunk, so how the cells
// are divided does not change which records count.
bool ComputeSeriesStatistics(const SeriesCellChunks &chunks, const qdm_descriptor_t &d, int64_t from, int64_t to,
                             SeriesStatistics *out, bool with_mkt, const LogDataOptions &options) {
    return series_statistics(
        [&](const auto &body) { chunks([&](const qdm_cell_t *cells, uint32_t n) { body(QdmCellRun{cells, n}); }); }, d,
        from, to, out, with_mkt, options);
}

std::string FormatSeriesStatistics(const char *type, const char *unit, const SeriesStatistics &s, bool with_mkt,
                                   const LogDataOptions &options) {
    auto text = [&](uint32_t value) {
        // The formatter takes a whole cell, so the value gets one with a time of 0.
        qdm_cell_t cell{0, value};
        return qdm_format_value(&cell, type, options.decimal_separator);
    };
    std::string mn = text(s.minimum);
    std::string mx = text(s.maximum);
    std::string mean = text(s.mean);
    // The arguments fill the "%s" of the text in order, so a replaced text must keep minimum,
    // maximum, mean, MKT, unit; text 19 is the same without MKT.
    if (with_mkt) return FillText(options.Text(206), {mn, mx, mean, text(s.mkt), unit});
    return FillText(options.Text(19), {mn, mx, mean, unit});
}

// Places the separator by text alone, so no binary fraction can alter a digit. With two decimals,
// -5 is padded to "-005" behind its sign and becomes "-0,05"; 1234 becomes "12,34".
std::string FormatFixedDecimals(int32_t value, int decimals, char separator) {
    std::string s = std::to_string(value);
    if (decimals <= 0) return s;
    size_t sign = value < 0 ? 1 : 0;
    while (s.size() - sign < static_cast<size_t>(decimals) + 1) s.insert(sign, 1, '0');
    s.insert(s.size() - static_cast<size_t>(decimals), 1, separator);
    return s;
}

// Describes a derived series: means are floats in the channel's unit, the other figures signed
// integers in raw units. The limits follow suit: a maximum of 800 with scale 10 becomes 80.0 for
// means and stays 800 otherwise.
qdm_descriptor_t DerivedDescriptor(const qdm_descriptor_t &source, bool mean) {
    qdm_descriptor_t d = source;
    int64_t lo = 0;
    int64_t hi = 0;
    qdm_value_to_int(source.minimum, source.type, &lo);
    qdm_value_to_int(source.maximum, source.type, &hi);
    d.type[0] = mean ? 'f' : 's';
    // As a signed integer this is the largest 32-bit value and as a float it is a NaN, so no
    // finite mean can equal it.
    d.invalid = 0x7FFFFFFFu;
    if (mean) {
        d.minimum = qdm_float_bits(static_cast<float>(static_cast<double>(lo) / source.scale));
        d.maximum = qdm_float_bits(static_cast<float>(static_cast<double>(hi) / source.scale));
    } else {
        d.minimum = static_cast<uint32_t>(lo);
        d.maximum = static_cast<uint32_t>(hi);
    }
    return d;
}

void ComputePeriodStatistics(CLogData &log, const PeriodStatisticsRequest &request) {
    // Another period number falls back to hours, which also keeps the index into kSuffixes within
    // its rows.
    const int period = request.period >= kPeriodHour && request.period <= kPeriodMonth ? request.period : kPeriodHour;
    const bool chosen[4] = {request.amplitude, request.minimum, request.maximum, request.average};
    LocalCalendar calendar;
    LocalCalendar maker;  // apart, so that making a point keeps the other's day
    for (const std::string &name : request.series) {
        qdb_entry_t *entry = log.FindEntry(QDM_RECORDS, name.c_str());
        // A name without a record series is passed over and the remaining ones are still worked
        // through.
        if (entry == nullptr) continue;
        qdm_descriptor_t d;
        log.Check(qdm_descriptor_parse(&d, entry->text));
        // Points gather in memory and are written after the scan, so the log does not grow while
        // it is being read. All four figures are kept; the choice among them is made at the end.
        std::vector<qdm_cell_t> points[4];
        Period p;
        struct tm previous = {};
        uint64_t previous_serial = 0;
        bool started = false;
        int64_t last_output = 0;
        // Turns the finished figures into one point of each kind. It dates them by previous, so it
        // has to run before previous takes over the new record's fields. False means that the time
        // equals the last point's and nothing was added.
        auto close = [&](const Period &done) {
            int64_t t = period_time(maker, previous, period, request.from, request.to);
            if (t == last_output) return false;
            last_output = t;
            const uint32_t time = static_cast<uint32_t>(t);
            float mean =
                static_cast<float>(static_cast<double>(done.sum) / static_cast<double>(done.count) / d.scale);
            // Amplitude and extremes stay raw while the mean is in the unit: a sum of 645 over 3
            // records with scale 10 gives 21.5.
            points[0].push_back({time, static_cast<uint32_t>(done.maximum - done.minimum)});
            points[1].push_back({time, static_cast<uint32_t>(done.minimum)});
            points[2].push_back({time, static_cast<uint32_t>(done.maximum)});
            points[3].push_back({time, qdm_float_bits(mean)});
            return true;
        };
        // The times that lie in the local hour of `previous`: a record there
        // adds to the period without a look at the calendar.
        int64_t hour_first = 1, hour_last = 0;
        const QdmValues values(d);
        with_decoder(d.type, [&](auto decode) {
            log.Check(qdm_scan_runs(&log, entry, 0, entry->count, [&](const auto &run) {
                const QdmValues valid = values;
                const int64_t lo = request.from, hi = request.to;
                // The period's figures and the hour's times in locals for
                // the run, which the compiler keeps in registers.
                int64_t mn = p.minimum, mx = p.maximum, sum = p.sum, n = p.count;
                int64_t first = hour_first, last = hour_last;
                for (uint32_t i = 0; i < run.size(); i++) {
                    const uint32_t raw = run.value(i);
                    const int64_t t = qdm_time(run.time(i));
                    if (!valid.Valid(raw) || t < lo || t > hi) continue;
                    const int64_t v = decode(raw);
                    // The span starts as 1 to 0, which holds no time, so the first accepted record
                    // goes to the calendar.
                    if (t < first || t > last) {
                        uint64_t serial = 0;
                        const struct tm *c = calendar.Hour(t, &serial);
                        // A time without calendar fields belongs to no period, so its record is
                        // left out.
                        if (c == nullptr) continue;
                        bool start = false;
                        if (!started) {
                            start = true;
                            previous = *c;
                            previous_serial = serial;
                            started = true;
                        } else if (serial != previous_serial) {
                            if (!same_period(*c, previous, period)) {
                                // A period that would land on the last
                                // point's time is not closed: this record is
                                // left out.
                                if (!close(Period{mn, mx, sum, n})) continue;
                                start = true;
                            }
                            // Also done when only the hour changed within a longer period, so that
                            // close dates the point by the period's last record and its
                            // daylight-saving flag.
                            previous = *c;
                            previous_serial = serial;
                        }
                        if (start) {
                            // Sum and count start at 0 because the record itself is added below,
                            // like any other.
                            mn = mx = v;
                            sum = n = 0;
                        }
                        // The span is taken over only for an accepted record. One left out above
                        // keeps the old span, so the next record of its hour is looked up again
                        // instead of slipping into the open period.
                        const LocalCalendar::Span span = calendar.HourSpan();
                        first = span.first;
                        last = span.last;
                    }
                    if (v < mn) mn = v;
                    if (v > mx) mx = v;
                    sum += v;
                    n++;
                }
                // Hands the open period to the next run, since a period may reach across runs;
                // after the last run p holds the figures still to be closed.
                p = Period{mn, mx, sum, n};
                hour_first = first;
                hour_last = last;
                return 0;
            }));
        });
        // The last period is closed here, whatever the records after it.
        if (started && p.count > 0) close(p);
        for (int q = 0; q < 4; q++) {
            if (!chosen[q]) continue;
            // Only column 3, the mean, holds floats, so its descriptor differs from the other
            // three.
            qdm_descriptor_t derived = DerivedDescriptor(d, q == 3);
            std::string derived_name = name + kSuffixes[period][q];
            qdb_entry_t *out = nullptr;
            // The series has to exist before its cells are appended. It is created even when no
            // point came out. A source "T1" with hourly means gives "T1 1h avg".
            log.Check(qdm_record_create(&log, &out, derived_name.c_str(), &derived));
            log.Check(qdm_record_append_cells(&log, out, points[q].data(), points[q].size()));
        }
    }
}
