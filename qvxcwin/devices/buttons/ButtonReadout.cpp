/*
 * Turns what a button logger answered into records of a CLogData: series with their alarm
 * episodes, the device's own alarm periods, or a histogram. ButtonReadout::Make fixes the part
 * and, for history and histogram, picks an answer object for the model. Request lets that object
 * build the device request, whose answer is unmarshalled into it; WriteRecords then fetches the
 * data as a ButtonHistory or ButtonHistogram, so it has to run after the request. Alarms need no
 * request, as their periods are already in the status. TypedAnswer hides the record types, which
 * keeps the writing functions free of them.
 */
#include "qvxcwin/devices/buttons/ButtonReadout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/string.h>

#include "common/records/kapsel_ds1921_records.h"
#include "common/records/kapsel_ds1922_records.h"
#include "common/records/kapsel_ds1923_records.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/buttons/ButtonIds.h"
#include "qvxcwin/logdata/ReadoutEpisodes.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Bounds are inclusive and a sample of the no-value marker opens, ends and
// extends nothing.
bool no_value(int32_t value) { return value == k_button_no_value; }
constexpr ReadoutPolicy k_policy{.inclusive = true, .no_value = no_value};

void write_quantity(CLogData &log, const ButtonQuantityNames &names, const ButtonQuantity &status,
                    const ButtonSeries &series, uint32_t interval_s) {
    // Thresholds are kept in tenths; high-resolution samples compare with
    // them in hundredths.
    const int32_t scale = status.hi_res ? 10 : 1;
    ReadoutChannelSetup setup;
    setup.series = names.series;
    setup.descriptor = series.hi_res && names.hi_descriptor != nullptr ? names.hi_descriptor : names.descriptor;
    setup.line_descriptor = names.descriptor;
    // Samples in hundredths need limits in hundredths: 25.5 is kept as 255 and becomes 2550. The
    // enable flags come with the log answer, the limits from the status.
    setup.thresholds = {series.low_enabled, status.low * scale, series.high_enabled, status.high * scale};
    setup.low_name = Cp1250Bytes(LoadString(names.low_name));
    setup.high_name = Cp1250Bytes(LoadString(names.high_name));
    setup.gap_name = Cp1250Bytes(LoadString(names.gap_name));
    setup.low_text = ButtonThresholdText("", true, status.low, "");
    setup.high_text = ButtonThresholdText("", false, status.high, "");
    setup.lines = true;
    // The threshold lines stay in tenths whatever the resolution of the samples, so they are not
    // scaled and go with line_descriptor.
    setup.low_line = static_cast<uint32_t>(status.low) & names.line_mask;
    setup.high_line = static_cast<uint32_t>(status.high) & names.line_mask;
    setup.low_line_name = names.low_line;
    setup.high_line_name = names.high_line;
    const uint32_t mask = series.hi_res && names.hi_descriptor != nullptr ? 0xFFFFFFFFu : names.line_mask;
    ReadoutChannel channel(std::move(setup), interval_s, k_policy);
    // Each sample goes in twice, as a masked pattern and as the signed value: under a 16-bit mask
    // -15 is passed as 0xFFF1 and as -15.
    for (const auto &[time, value] : series.samples)
        channel.Sample(log, time, static_cast<uint32_t>(value) & mask, value, false);
    // Has to come after the last sample and before the episodes are written.
    channel.Finish();
    channel.WriteEpisodes(log);
}

template <typename Out>
ButtonHistory history_of_minutes(const Out &answer) {
    ButtonHistory h;
    // Minutes to seconds, the unit of interval_s: 10 becomes 600.
    h.interval_s = static_cast<uint32_t>(answer.sample_rate_min) * 60;
    // The flag is set by hand for these answers; without it WriteButtonHistory would skip the
    // series.
    h.t.logged = true;
    // The count comes with the answer and is cut to the array size, so a larger number cannot lead
    // the loop past the end.
    const uint32_t n = std::min<uint32_t>(answer.count, static_cast<uint32_t>(std::size(answer.samples)));
    for (uint32_t i = 0; i < n; i++) h.t.samples.emplace_back(answer.samples[i].time, answer.samples[i].value);
    return h;
}

ButtonHistory history_of(const tq211_log_samples_t &a) { return history_of_minutes(a); }
ButtonHistory history_of(const kapsel_ds1921_log_samples_t &a) { return history_of_minutes(a); }

ButtonHistory history_of(const kapsel_ds1922_log_samples_t &a) {
    ButtonHistory h;
    h.interval_s = a.interval_s;
    h.t = {a.temperature_logging != 0, a.format16 != 0, a.low_alarm_enable != 0, a.high_alarm_enable != 0, {}};
    const uint32_t n = std::min<uint32_t>(a.count, KAPSEL_DS1922_SAMPLES_MAX);
    for (uint32_t i = 0; i < n; i++) h.t.samples.emplace_back(a.samples[i].time, a.samples[i].value);
    return h;
}

ButtonHistory history_of(const kapsel_ds1923_log_samples_t &a) {
    ButtonHistory h;
    h.interval_s = a.interval_s;
    h.t = {a.temperature_logging != 0, a.temperature_format16 != 0, a.low_temperature_enable != 0,
           a.high_temperature_enable != 0, {}};
    h.rh = {a.humidity_logging != 0, a.humidity_format16 != 0, a.low_humidity_enable != 0,
            a.high_humidity_enable != 0, {}};
    // Both quantities share one count and one time per sample. A quantity that was not logged gets
    // its pairs too, and WriteButtonHistory leaves it out by its flag.
    const uint32_t n = std::min<uint32_t>(a.count, KAPSEL_DS1923_SAMPLES_MAX);
    for (uint32_t i = 0; i < n; i++) {
        h.t.samples.emplace_back(a.samples[i].time, a.samples[i].temperature);
        h.rh.samples.emplace_back(a.samples[i].time, a.samples[i].humidity);
    }
    return h;
}

// Only the counters are taken from this answer, so width and bounds keep the defaults of
// ButtonHistogram.
ButtonHistogram histogram_of(const tq211_histogram_t &a) {
    ButtonHistogram h;
    std::copy(std::begin(a.counters), std::end(a.counters), h.counts.begin());
    return h;
}

ButtonHistogram histogram_of(const kapsel_ds1921_histogram_t &a) {
    ButtonHistogram h;
    std::copy(std::begin(a.counters), std::end(a.counters), h.counts.begin());
    h.width = a.bin_width;
    h.low = a.low_bound;
    h.high = a.high_bound;
    return h;
}

struct NoInput {};

// A request of the model with its typed input and answer.
template <typename In, auto MarshalIn, typename Out, auto MarshalOut>
class TypedAnswer final : public ButtonAnswer {
public:
    explicit TypedAnswer(In in = {}) : m_in(in) {}
    // The returned request points into this object, at m_in and the record behind m_out, so the
    // object has to live until the answer has been unmarshalled. History and Histogram have data
    // only after that.
    DeviceRequest Request(uint32_t code) override {
        // A request run again starts from an empty answer.
        *m_out = Out{};
        DeviceRequest r{};
        r.code = code;
        if constexpr (!std::is_same_v<In, NoInput>) {
            r.request_size = sizeof m_in;
            r.request = &m_in;
            r.marshal_request = Marshaller(MarshalIn);
        }
        r.answer_size = sizeof(Out);
        r.answer = m_out.get();
        r.unmarshal_answer = Marshaller(MarshalOut);
        return r;
    }
    ButtonHistory History() const override {
        // Decided at compile time: a record type with no history_of yields an empty history
        // instead of a build error. A new log record therefore needs its own overload, or its
        // samples would be missing without notice.
        if constexpr (requires { history_of(std::declval<const Out &>()); }) return history_of(*m_out);
        return {};
    }
    ButtonHistogram Histogram() const override {
        if constexpr (requires { histogram_of(std::declval<const Out &>()); }) return histogram_of(*m_out);
        return {};
    }

private:
    In m_in;
    std::unique_ptr<Out> m_out = std::make_unique<Out>();
};

// The whole history: from the first sample to the largest time.
constexpr tq211_log_range_t k_all_tq211{0, INT32_MAX};
constexpr kapsel_ds1921_log_range_t k_all_ds1921{0, INT32_MAX};

}  // namespace

std::string ButtonThresholdText(const char *prefix, bool low, int32_t tenths, const char *unit) {
    // Widened before taking the absolute value, as INT32_MIN has no positive int32_t. The sign is
    // printed separately because -5 / 10 is 0 and would lose it: -5 has to give -0.5.
    const uint32_t magnitude = static_cast<uint32_t>(std::llabs(static_cast<int64_t>(tenths)));
    char text[64];
    snprintf(text, sizeof text, "%s%s %s%u.%u%s", prefix, low ? "<=" : ">=", tenths < 0 ? "-" : "", magnitude / 10,
             magnitude % 10, unit);
    return text;
}

void WriteButtonHistory(CLogData &log, const ButtonModel &model, const ButtonStatus &status,
                        const ButtonHistory &history) {
    if (history.t.logged) write_quantity(log, model.t, status.t, history.t, history.interval_s);
    if (model.kind == ButtonKind::kDs1923 && history.rh.logged)
        write_quantity(log, model.rh, status.rh, history.rh, history.interval_s);
}

void WriteButtonAlarms(CLogData &log, const ButtonModel &model, const ButtonStatus &status) {
    const struct {
        const tq211_period_list_t &list;
        unsigned name;
        bool low;
        int32_t threshold;
    } lists[] = {{status.periods.low, model.alarm_low_name, true, status.t.low},
                 {status.periods.high, model.alarm_high_name, false, status.t.high}};
    for (const auto &l : lists) {
        const std::string name = Cp1250Bytes(LoadString(l.name));
        const std::string text = ButtonThresholdText("t ", l.low, l.threshold, " \xB0" "C");
        qdm_alarm_t alarm{};
        snprintf(alarm.text, sizeof alarm.text, "%s", text.c_str());
        // Starts null for each list; the periods of one list then pass the same pointer to
        // AppendElement.
        qdb_entry_t *entry = nullptr;
        const uint32_t n = std::min<uint32_t>(l.list.count, TQ211_PERIODS_MAX);
        for (uint32_t i = 0; i < n; i++) {
            alarm.start = l.list.pairs[i].start;
            // Minutes to seconds, so 15 becomes 900; start is taken as it is.
            alarm.duration = l.list.pairs[i].duration * 60;
            log.AppendElement(&entry, name.c_str(), alarm, false);
        }
    }
}

CLogDataHistogram MakeButtonHistogram(const ButtonModel &model, const ButtonStatus &status,
                                      const ButtonHistogram &answer) {
    CLogDataHistogram h(answer.counts.size());
    qdm_histogram_header_t &head = h.m_header;
    snprintf(head.type, sizeof head.type, "s3.1");
    snprintf(head.unit, sizeof head.unit, "\xB0" "C");
    snprintf(head.mask, sizeof head.mask, "88888");
    // The header field is unsigned, so a negative bound keeps its two's complement pattern: -400
    // is stored as 0xFFFFFE70.
    head.minimum = static_cast<uint32_t>(answer.low);
    head.maximum = static_cast<uint32_t>(answer.high);
    head.invalid = INT32_MAX;
    snprintf(head.amount_unit, sizeof head.amount_unit, "min");
    head.flags = 7;
    head.start = static_cast<uint32_t>(status.mission_start);
    head.stop = static_cast<uint32_t>(ButtonStopTime(model, status, false));
    for (size_t i = 0; i < answer.counts.size(); i++) {
        // Bins follow one another without a gap: with low -400 and width 20, bin 3 starts at -340.
        h.m_bins[i].lower = answer.low + answer.width * static_cast<int32_t>(i);
        h.m_bins[i].width = answer.width;
        // Count times sample rate gives minutes, matching amount_unit: 12 samples at 5 minutes
        // make 60. This holds because the two models with a histogram keep sample_rate in minutes.
        h.m_bins[i].amount = answer.counts[i] * status.sample_rate;
    }
    return h;
}

ButtonAnswer::~ButtonAnswer() = default;

// Keeps the model by reference, so the model has to outlive the readout; status, site and device
// are the readout's own.
ButtonReadout::ButtonReadout(const ButtonModel &model, ButtonStatus status, std::string site, std::string device)
    : m_model(model), m_status(std::move(status)), m_site(std::move(site)), m_device(std::move(device)) {}

std::unique_ptr<ButtonReadout> ButtonReadout::Make(Part part, const ButtonModel &model, const ButtonStatus &status,
                                                   const std::string &site, const std::string &device) {
    auto readout = std::make_unique<ButtonReadout>(model, status, site, device);
    readout->m_part = part;
    // kAlarms gets no answer object. A histogram asked of a kind that has none leaves m_answer
    // null as well.
    if (part == Part::kHistory) readout->m_answer = MakeButtonLogAnswer(model.kind);
    if (part == Part::kHistogram) readout->m_answer = MakeButtonHistogramAnswer(model.kind);
    return readout;
}

std::string ButtonReadout::DocumentName() const {
    return Cp1250Bytes(FormatWithName(LoadString(m_model.title), FromCp1250(m_status.name)));
}

wxString ButtonReadout::NothingAddedText() const {
    if (m_part != Part::kAlarms) return {};
    // The window "Zbiór danych" and its tabs "Alarmy" and
    // "Alarmy wg historii pomiarów": an empty alarm list is no
    // repeat, and the alarms drawn from the history are elsewhere.
    if (m_status.periods.low.count == 0 && m_status.periods.high.count == 0)
        return wxString::Format(LoadString(k_string_no_device_alarms), LoadString(kButtonDataSetWindow),
                                LoadString(kButtonHistoryAlarmsTab));
    return wxString::Format(LoadString(k_string_alarms_in_data_set), LoadString(kButtonDataSetWindow),
                            LoadString(kButtonAlarmsTab));
}

std::string ButtonReadout::FileName() const { return ButtonFileName(m_model, m_status); }

DeviceRequest ButtonReadout::Request(bool) {
    // Needs a part with an answer object, so it must not be called for kAlarms. The code is chosen
    // by part and has to fit the answer type that Make picked for the same part.
    return m_answer->Request(m_part == Part::kHistory ? m_model.request_log : m_model.request_histogram);
}

ReadoutRun ButtonReadout::Run(bool) const {
    // Only the history offers Cancel.
    return m_part == Part::kHistory ? ReadoutRun::kProgressCancellable : ReadoutRun::kProgress;
}

// Converts the record at the time of the call, so for history and histogram the answer must be
// complete. The converted copy lasts just long enough to be written.
void ButtonReadout::WriteRecords(CLogData &log) {
    switch (m_part) {
    case Part::kAlarms: WriteButtonAlarms(log, m_model, m_status); break;
    case Part::kHistogram: log.WriteHistogram("t", MakeButtonHistogram(m_model, m_status, m_answer->Histogram())); break;
    case Part::kHistory: WriteButtonHistory(log, m_model, m_status, m_answer->History()); break;
    }
}

void ButtonReadout::WriteHeader(CLogData &log) { WriteButtonHeader(log, m_model, m_status, m_site, m_device); }

std::unique_ptr<ButtonAnswer> MakeButtonLogAnswer(ButtonKind kind) {
    // The first two kinds send a time range, here the full one, while the requests of the DS1922
    // and DS1923 carry no input.
    switch (kind) {
    case ButtonKind::kTq211:
        return std::make_unique<TypedAnswer<tq211_log_range_t, marshal_tq211_log_range, tq211_log_samples_t,
                                            marshal_tq211_log_samples>>(k_all_tq211);
    case ButtonKind::kDs1921:
        return std::make_unique<TypedAnswer<kapsel_ds1921_log_range_t, marshal_kapsel_ds1921_log_range,
                                            kapsel_ds1921_log_samples_t, marshal_kapsel_ds1921_log_samples>>(
            k_all_ds1921);
    case ButtonKind::kDs1922:
        return std::make_unique<
            TypedAnswer<NoInput, nullptr, kapsel_ds1922_log_samples_t, marshal_kapsel_ds1922_log_samples>>();
    case ButtonKind::kDs1923:
        return std::make_unique<
            TypedAnswer<NoInput, nullptr, kapsel_ds1923_log_samples_t, marshal_kapsel_ds1923_log_samples>>();
    }
    return nullptr;
}

std::unique_ptr<ButtonAnswer> MakeButtonHistogramAnswer(ButtonKind kind) {
    switch (kind) {
    case ButtonKind::kTq211:
        return std::make_unique<TypedAnswer<NoInput, nullptr, tq211_histogram_t, marshal_tq211_histogram>>();
    case ButtonKind::kDs1921:
        return std::make_unique<
            TypedAnswer<NoInput, nullptr, kapsel_ds1921_histogram_t, marshal_kapsel_ds1921_histogram>>();
    // Null for the DS1922 and DS1923, whose rules have no histogram command.
    default: return nullptr;
    }
}
