/*
 * Turns one log answer of the logger into series, episodes and header texts. Tq414WriteLog builds
 * one Channel for humidity and one for temperature, feeds both from each record in turn, and
 * closes and writes their episodes after the last record. The Tq414Readout methods add little
 * themselves: they name the request and pass the stored answer, status and names to the free
 * functions.
 */
#include "qvxcwin/devices/loggers/Tq414Readout.h"

#include <algorithm>

#include "qvxcwin/devices/loggers/LoggerEpisodes.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The logger samples once an hour.
constexpr int64_t k_interval_s = 60 * 60;
// The same value stands in both channel descriptors as 7fff, so the series and the episodes agree
// on what a gap is; change them together.
constexpr int16_t k_no_value = 0x7FFF;
constexpr const char *k_humidity_descriptor = "x3.1|%|888.8|5|4|0000|03e8|7fff|7";
// The literal is split after \xB0 because C is a hex digit too and would otherwise be read as part
// of the escape.
constexpr const char *k_temperature_descriptor = "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7";
// The counter's no-value marker is the device's own 0x7FFFFFFF.
constexpr const char *k_counter_descriptor = "s3|h|8888|15|4|00000000|0000270f|7fffffff|7";

// One measured channel: its series and its episodes against its limits.
struct Channel {
    Channel(unsigned name, const char *descriptor, int16_t low, int16_t high)
        : series(Cp1250Bytes(LoadString(name))), descriptor(descriptor), low(low), high(high), episodes(k_interval_s) {
        labels.below_name = series + " " + Cp1250Bytes(LoadString(kTq414EpisodeLow));
        labels.below_text = LoggerLimitText('<', low);
        labels.below_value = low;
        labels.above_name = series + " " + Cp1250Bytes(LoadString(kTq414EpisodeHigh));
        labels.above_text = LoggerLimitText('>', high);
        labels.above_value = high;
        labels.no_data_text = Cp1250Bytes(LoadString(kTq414EpisodeGap));
        // Reads no_data_text, so it has to follow the line that sets it.
        labels.no_data_name = series + " " + labels.no_data_text;
    }
    void Sample(CLogData &log, uint32_t time, int16_t value) {
        // The cast keeps the plain 16 bits: -50 goes in as 0xFFCE and is not sign-extended. The
        // entry pointer is null before the first sample and belongs to this channel alone.
        log.AppendRecord(&entry, series.c_str(), descriptor, qdm_cell_t{time, static_cast<uint16_t>(value)});
        // A gap's 0x7FFF also compares as above an ordinary high limit, so the no-data flag has to
        // go along to tell the two apart. A value equal to a limit is within it.
        episodes.Sample(labels, time, value == k_no_value, value < low, value > high);
    }

    std::string series;
    const char *descriptor;
    int16_t low;
    int16_t high;
    LoggerEpisodeLabels labels;
    LoggerChannelEpisodes episodes;
    qdb_entry_t *entry = nullptr;
};

}  // namespace

void Tq414WriteLog(CLogData &log, const tq414_log_t &answer) {
    // The limits come with the answer, not from the status: temperature low and high in a[0] and
    // a[1], humidity in a[2] and a[3].
    Channel humidity(168, k_humidity_descriptor, answer.a[2], answer.a[3]);
    Channel temperature(167, k_temperature_descriptor, answer.a[0], answer.a[1]);
    const std::string counter = Cp1250Bytes(LoadString(169));
    qdb_entry_t *counter_entry = nullptr;
    // The unmarshalling refuses a longer answer; the record holds no more.
    const uint32_t count = std::min<uint32_t>(answer.count, TQ414_LOG_MAX);
    for (uint32_t i = 0; i < count; i++) {
        const tq414_log_entry_t &e = answer.records[i];
        humidity.Sample(log, e.time, e.humidity);
        temperature.Sample(log, e.time, e.temperature);
        log.AppendRecord(&counter_entry, counter.c_str(), k_counter_descriptor, qdm_cell_t{e.time, e.counter});
    }
    // No later sample can end an episode that runs up to the last record, so Finish comes after
    // the loop and before Write.
    for (Channel *channel : {&humidity, &temperature}) channel->episodes.Finish(channel->labels);
    for (const Channel *channel : {&humidity, &temperature}) channel->episodes.Write(log);
}

void Tq414WriteHeader(CLogData &log, const Tq414Status &status, const std::string &site_name,
                      const std::string &device_name) {
    // Names are passed as arguments and not as the format, so a percent sign in a name stays plain
    // text.
    log.WriteText("domain", "%s - %s", site_name.c_str(), device_name.c_str());
    log.WriteText("type", "%s", "QELTRO TQ414");
    log.WriteText("version", "%d.%d.%d", status.r.major, status.r.minor, status.r.build);
    log.WriteText("name", "%s", status.Name().c_str());
}

namespace {

const LoggerReadoutTexts k_texts{
    .empty_message = kTq414EmptyMemory, .document_name = kTq414DocumentName, .file_type = "QELTRO TQ414"};

}  // namespace

Tq414Readout::Tq414Readout(const Tq414Status &status, std::string site_name, std::string device_name, int64_t now)
    : LoggerReadout(k_texts, status, std::move(site_name), std::move(device_name), now) {}

// The emergency flag makes no difference here; the request is the same either way.
DeviceRequest Tq414Readout::Request(bool) { return AnswerRequest(8, marshal_tq414_log_records); }

void Tq414Readout::WriteRecords(CLogData &log) {
    // Without an answer no series and no episodes are written.
    if (m_answer != nullptr) Tq414WriteLog(log, *m_answer);
}

void Tq414Readout::WriteHeader(CLogData &log) { Tq414WriteHeader(log, m_status, m_site, m_device); }

bool Tq414Readout::OnProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data) {
    return LoggerReadoutProgress(dialog, value, length, data);
}
