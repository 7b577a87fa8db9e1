/*
 * Turns a TQ-217's memory answer into the series, episodes and header texts of a log. Request
 * fills the exchange from the status record and allocates one of two answer buffers by the
 * variant's request code; WriteRecords later chooses the writer by which buffer exists, so it
 * depends on Request having run. Both writers walk the samples once, appending each to its series
 * and feeding the same cells to episode trackers, which are finished and written out after the
 * last sample. Thresholds are compared in tenths of a degree even when the temperature is stored
 * in hundredths.
 */
#include "qvxcwin/devices/loggers/Tq217Readout.h"

#include <cstdio>
#include <cstdlib>

#include "common/err.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/devices/loggers/LoggerEpisodes.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/logdata/ReadoutEpisodes.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The device's 32-bit no-value; the writers translate it per channel, since a 16-bit cell cannot
// hold it.
constexpr int32_t k_device_missing = 0x7FFFFFFF;
constexpr uint32_t k_word_missing = 0x7FFF;
// An alarm ends an interval before the first sample back inside; a gap
// reaches the valid sample that ends it.
constexpr ReadoutPolicy k_policy{.gap_factor = 2, .close_offset = 1, .gap_end_offset = 0};

// The degree byte and the C are separate literals because a hex escape takes every hex digit that
// follows: "\xB0C" would be read as one oversized character.
constexpr const char *k_t_tenths = "x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7";
constexpr const char *k_t_hundredths = "x3.2|\xB0" "C|888.88|6|4|f060|2134|7fff|7";
constexpr const char *k_rh = "w3.1|%|888.8|5|4|0000|03e8|7fff|7";
constexpr const char *k_dp = "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7";
constexpr const char *k_wm = "u3.2|g/kg|888.88|22|4|00000000|00989680|FFFFFFFF|7";
constexpr const char *k_ent = "s3.1|kJ/kg|888.8|23|4|FFF0BDC0|000F4240|7FFFFFFF|7";
constexpr const char *k_t34_tenths = "x3.1|\xB0" "C|888.8|6|4|fc18|07d0|7fff|7";
constexpr const char *k_t34_hundredths = "x3.2|\xB0" "C|888.88|6|4|d8f0|4e20|7fff|7";

// Names go into the log as CP1250 bytes, while the string table yields wide text.
std::string cp1250(unsigned id) { return Cp1250Bytes(LoadString(id)); }

// A 16-bit channel's cell: the device's no-value as the word's.
uint32_t word_cell(int32_t value) {
    // The no-value has to be caught before the cast: cut to 16 bits, 0x7FFFFFFF becomes 0xFFFF,
    // which reads back as a valid -1. Negative values keep their two's complement word, so -5 is
    // stored as 0xFFFB.
    return value == k_device_missing ? k_word_missing : static_cast<uint16_t>(value);
}

// High-resolution hundredths compared in tenths, rounded half away from 0.
int32_t to_tenths(int32_t hundredths) { return hundredths > 0 ? (hundredths + 5) / 10 : (hundredths - 5) / 10; }

// A series appended sample by sample under one entry handle.
struct Series {
    std::string name;
    const char *descriptor;
    // Null until the first sample; its address goes into each AppendRecord call, so a handle left
    // there is passed again with the next sample.
    qdb_entry_t *entry = nullptr;
    void Append(CLogData &log, uint32_t time, uint32_t cell) {
        log.AppendRecord(&entry, name.c_str(), descriptor, qdm_cell_t{time, cell});
    }
};

// The temperature's episodes, or the humidity's.
struct Watched {
    ReadoutEpisodeTracker tracker;
    // Signed copies of the limits, for the episode texts and, for the temperature, also for the
    // constant threshold series.
    int16_t low;
    int16_t high;
    unsigned low_name, high_name, gap_name;

    // Reads the tracker's results, so Finish has to be called on the tracker before this.
    void Write(CLogData &log) const {
        WriteReadoutEpisodes(log, cp1250(low_name), LoggerLimitText('<', low), tracker.Low());
        WriteReadoutEpisodes(log, cp1250(high_name), LoggerLimitText('>', high), tracker.High());
        // A gap has no limit to print, so its name serves as its text as well.
        const std::string gap = cp1250(gap_name);
        WriteReadoutEpisodes(log, gap, gap, tracker.Gaps());
    }
};

// The limits are in tenths for either resolution, which is why temperature_sample scales the value
// and not the limits. The interval is in seconds.
Watched temperature_watch(const Tq217Status &s, int64_t interval) {
    const auto low = static_cast<int16_t>(s.r.block.t_low), high = static_cast<int16_t>(s.r.block.t_high);
    return {ReadoutEpisodeTracker(interval, {true, low, true, high}, k_policy),
            low,
            high,
            kTq217EpisodeTLow,
            kTq217EpisodeTHigh,
            kTq217EpisodeTGap};
}

// One temperature sample: its cell and its value in tenths for the
// thresholds (signed 16-bit).
void temperature_sample(Watched &t, bool hi_res, uint32_t time, uint32_t cell) {
    // The cell is an unsigned word; the cast brings the sign back, so 0xFF9C is -100 again.
    const auto v = static_cast<int16_t>(cell);
    // Missing is judged by the raw cell, because scaling hides the marker: 32767 would become
    // 3277. A valid 2346 hundredths becomes 235 tenths.
    t.tracker.Sample(time, hi_res ? to_tenths(v) : v, cell == k_word_missing);
}

}  // namespace

// Writes a humidity variant's nine series, then the episodes of temperature and humidity.
void Tq217WriteLogRH(CLogData &log, const Tq217Status &s, const tq217_log_samples_ext_t &answer) {
    // Minutes to seconds, widened first so that the product cannot overflow 32 bits.
    const int64_t interval = int64_t{answer.rate_min} * 60;
    const bool hi_res = s.r.block.high_resolution != 0;
    const tq217_status_block_t &b = s.r.block;
    // The loop below addresses these by position, so the order here and the indices there have to
    // change together. High resolution alters the descriptor of the measured temperature only; its
    // threshold series stay in tenths.
    Series series[] = {
        {cp1250(kTq217SeriesT), hi_res ? k_t_hundredths : k_t_tenths},
        {cp1250(kTq217SeriesRh), k_rh},
        {cp1250(kTq217SeriesDewPoint), k_dp},
        {cp1250(kTq217SeriesMixing), k_wm},
        {cp1250(kTq217SeriesEnthalpy), k_ent},
        {cp1250(kTq217SeriesTHigh), k_t_tenths},
        {cp1250(kTq217SeriesTLow), k_t_tenths},
        {cp1250(kTq217SeriesRhHigh), k_rh},
        {cp1250(kTq217SeriesRhLow), k_rh},
    };
    Watched t = temperature_watch(s, interval);
    const auto rh_low = static_cast<int16_t>(b.rh_low), rh_high = static_cast<int16_t>(b.rh_high);
    // Humidity compares as unsigned words.
    Watched rh{ReadoutEpisodeTracker(
                   interval, {true, static_cast<uint16_t>(rh_low), true, static_cast<uint16_t>(rh_high)}, k_policy),
               rh_low,
               rh_high,
               kTq217EpisodeRhLow,
               kTq217EpisodeRhHigh,
               kTq217EpisodeRhGap};
    // The count comes with the answer, so it is limited before it is used as an index into the
    // samples.
    const uint32_t count = std::min<uint32_t>(answer.count, TQ217_EXT_SAMPLES_MAX);
    for (uint32_t i = 0; i < count; i++) {
        const tq217_sample_ext_t &e = answer.samples[i];
        const uint32_t t_cell = word_cell(e.temperature), rh_cell = word_cell(e.humidity);
        series[0].Append(log, e.time, t_cell);
        temperature_sample(t, hi_res, e.time, t_cell);
        series[1].Append(log, e.time, rh_cell);
        // A missing cell would compare as 32767, far above a usual limit; the flag tells the
        // tracker that it is a gap.
        rh.tracker.Sample(e.time, static_cast<int32_t>(rh_cell), rh_cell == k_word_missing);
        series[2].Append(log, e.time, word_cell(e.dew_point));
        // This channel is a full 32-bit unsigned value, so its no-value becomes the FFFFFFFF named
        // in k_wm.
        series[3].Append(log, e.time, e.mixing_ratio == static_cast<uint32_t>(k_device_missing) ? 0xFFFFFFFFu : e.mixing_ratio);
        // Stored unchanged: k_ent already names the device's own no-value, 7FFFFFFF.
        series[4].Append(log, e.time, static_cast<uint32_t>(e.enthalpy));
        // The limits are repeated at each sample's time, which draws them as constant series
        // beside the measurements.
        series[5].Append(log, e.time, static_cast<uint16_t>(t.high));
        series[6].Append(log, e.time, static_cast<uint16_t>(t.low));
        series[7].Append(log, e.time, static_cast<uint16_t>(rh_high));
        series[8].Append(log, e.time, static_cast<uint16_t>(rh_low));
    }
    // Dew point, mixing ratio and enthalpy have no texts for their gaps:
    // those are not stored.
    t.tracker.Finish();
    // Both trackers are finished before either is written, so an interval still open at the last
    // sample is settled first.
    rh.tracker.Finish();
    t.Write(log);
    rh.Write(log);
}

// Writes a temperature variant's three series and the temperature's episodes. Here the thresholds
// come first and the measurement last, unlike in Tq217WriteLogRH.
void Tq217WriteLogT(CLogData &log, const Tq217Status &s, const tq217_log_samples_t &answer) {
    const int64_t interval = int64_t{answer.rate_min} * 60;
    const bool hi_res = s.r.block.high_resolution != 0;
    // Variants 5 and 6 share the dew point's descriptor for all three series; the others use the
    // k_t34 pair.
    const bool wide = s.Variant() == 5 || s.Variant() == 6;
    const char *lines = wide ? k_dp : k_t34_tenths;
    Series series[] = {
        {cp1250(kTq217SeriesTLow), lines},
        {cp1250(kTq217SeriesTHigh), lines},
        {cp1250(kTq217SeriesT), wide     ? k_dp
                                : hi_res ? k_t34_hundredths
                                         : k_t34_tenths},
    };
    Watched t = temperature_watch(s, interval);
    const uint32_t count = std::min<uint32_t>(answer.count, TQ217_SAMPLES_MAX);
    for (uint32_t i = 0; i < count; i++) {
        const tq217_sample_t &e = answer.samples[i];
        const uint32_t cell = word_cell(e.value);
        series[0].Append(log, e.time, static_cast<uint16_t>(t.low));
        series[1].Append(log, e.time, static_cast<uint16_t>(t.high));
        series[2].Append(log, e.time, cell);
        temperature_sample(t, hi_res, e.time, cell);
    }
    t.tracker.Finish();
    t.Write(log);
}

void Tq217WriteHeader(CLogData &log, const Tq217Status &s, const std::string &site_name,
                      const std::string &device_name) {
    const tq217_status_block_t &b = s.r.block;
    log.WriteText("domain", "%s - %s", site_name.c_str(), device_name.c_str());
    log.WriteText("type", "%s", s.VariantRow().type);
    log.WriteText("sn", "%u", s.Serial());
    log.WriteText("version", "H%uS%u", s.r.head.hardware_version, s.r.head.software_version);
    log.WriteText("name", "%s", s.Name().c_str());
    log.WriteText("description", "%s", s.Description().c_str());
    // A start of 0xFFFFFFFF means there is no date, so both times are left out while the sample
    // rate is still written. The stop counts intervals and not samples: 3 records at 10 min end
    // 1200 s after the start.
    if (b.mission_start != 0xFFFFFFFFu) {
        log.WriteText("time_start", "%lu", static_cast<unsigned long>(b.mission_start));
        // Without a record there is no last sample to date.
        if (const uint32_t n = s.Records(); n > 0)
            log.WriteText("time_stop", "%lu",
                          static_cast<unsigned long>(b.mission_start +
                                                     uint64_t{n - 1} * static_cast<uint32_t>(b.rate_min) * 60));
    }
    log.WriteText("sample_rate", "%u min", static_cast<unsigned>(b.rate_min));
}

Tq217Readout::Tq217Readout(const Tq217Status &status, std::string site_name, std::string device_name)
    : m_status(status), m_site(std::move(site_name)), m_device(std::move(device_name)) {}

// Gives 0 when the memory is kept or being recorded; an empty memory, a wait for the key and a
// running start delay all give the message's id.
unsigned Tq217Readout::EmptyMessage() const {
    const int state = m_status.MemoryState();
    return state == k_logger_kept || state == k_logger_recording ? 0u : unsigned{kTq217EmptyMemory};
}

std::string Tq217Readout::DocumentName() const {
    return Cp1250Bytes(wxString::Format(LoadString(kTq217DocumentName), m_status.Serial()));
}

std::string Tq217Readout::FileName() const {
    return ReadoutFileName("QELTRO TQ217", m_status.Serial(), m_status.r.block.mission_start);
}

// The returned request points into this object, at m_info and at the answer buffer, so the object
// has to outlive the exchange and a second call invalidates the first request.
DeviceRequest Tq217Readout::Request(bool emergency) {
    // Cleared each time, so that a normal read-out after an emergency one carries no old index
    // fields.
    m_info = {};
    m_info.from = 0;
    m_info.to = 0x7FFFFFFF;
    m_info.by_index = emergency ? 1 : 0;
    // These values are whatever SetRestore stored last, so it has to be called before an emergency
    // request.
    if (emergency) {
        m_info.rate_min = m_restore.interval;
        m_info.first_index = m_restore.first;
        m_info.last_index = m_restore.last;
        m_info.end_time = m_restore.end_time;
    }
    DeviceRequest request{};
    request.code = m_status.VariantRow().request;
    request.request = &m_info;
    request.request_size = sizeof m_info;
    request.marshal_request = Marshaller(marshal_tq217_log_info);
    // A request that is run again starts from an empty answer.
    m_rh.reset();
    // Dropping both buffers keeps at most one of them set, which WriteRecords relies on to choose
    // the writer.
    m_t.reset();
    // Code 9 is answered with the extended samples that include humidity; any other code gets the
    // plain temperature samples.
    if (request.code == 9) {
        m_rh = std::make_unique<tq217_log_samples_ext_t>();
        request.answer = m_rh.get();
        request.answer_size = sizeof *m_rh;
        request.unmarshal_answer = Marshaller(marshal_tq217_log_samples_ext);
    } else {
        m_t = std::make_unique<tq217_log_samples_t>();
        request.answer = m_t.get();
        request.answer_size = sizeof *m_t;
        request.unmarshal_answer = Marshaller(marshal_tq217_log_samples);
    }
    return request;
}

void Tq217Readout::WriteRecords(CLogData &log) {
    if (m_rh != nullptr) {
        Tq217WriteLogRH(log, m_status, *m_rh);
    } else if (m_t != nullptr) {
        Tq217WriteLogT(log, m_status, *m_t);
    } else {
        // No read-out for this variant: the half-made file goes.
        ShowErrorMessage(0x20000002, kLoggerInternalError);
        throw CLogDataException(ERR_OPERATION_ABORTED, std::string());
    }
}

void Tq217Readout::WriteHeader(CLogData &log) { Tq217WriteHeader(log, m_status, m_site, m_device); }

bool Tq217Readout::OnProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data) {
    // The memory transfer reports its start (1) and its percent (2).
    if (value == 1) return true;
    // Other values are reported as not handled here.
    if (value != 2) return false;
    int32_t percent = 0;
    // Copied bytewise because the data pointer need not be aligned for an int32_t; a null or short
    // payload leaves 0 percent.
    if (data != nullptr && length >= sizeof percent) memcpy(&percent, data, sizeof percent);
    const wxString wait = ConnectionProgressTexts::Load().wait;
    dialog.SetStatus(nullptr, &wait, nullptr, percent);
    return true;
}
