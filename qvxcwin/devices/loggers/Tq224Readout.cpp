/*
 * Turns one answer of logged events into eight series with their episodes, then adds header texts
 * taken from the status record. Tq224WriteLog sets up one ReadoutChannel per series, feeds it the
 * records in the order of the answer, finishes all the channels, and after that writes the
 * episodes and the log_alarm marker. Tq224Readout plugs these functions into the generic logger
 * read-out, which holds the answer and the status copy.
 */
#include "qvxcwin/devices/loggers/Tq224Readout.h"

#include <cstdlib>
#include <vector>

#include "qvxcwin/devices/loggers/LoggerEpisodes.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/logdata/ReadoutEpisodes.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

constexpr int k_channels = 8;
constexpr int k_temperatures = 4;
constexpr int16_t k_no_value = 0x7FFF;
// The literal is split after \xB0 because a hex escape takes in all the hex digits that follow it,
// and C is one.
constexpr const char *k_temperature_descriptor = "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7";
constexpr const char *k_input_descriptor = "b3| |888|12|4|00|64|ff|7";
// A gap ends an interval before the sample that ends it; an alarm ends at
// the first sample back inside.
constexpr ReadoutPolicy k_policy{.gap_factor = 2, .close_offset = 0, .gap_end_offset = 1};

}  // namespace

void Tq224WriteLog(CLogData &log, const tq224_log_t &answer) {
    const std::string low = Cp1250Bytes(LoadString(kTq224EpisodeLow)),
                      high = Cp1250Bytes(LoadString(kTq224EpisodeHigh)),
                      gap = Cp1250Bytes(LoadString(kTq224EpisodeGap));
    // Minutes times 60, widened first so the product is formed in 64 bits: 15 becomes 900.
    const int64_t interval = int64_t{answer.interval} * 60;
    std::vector<ReadoutChannel> channels;
    channels.reserve(k_channels);
    for (int c = 0; c < k_channels; c++) {
        ReadoutChannelSetup setup;
        setup.series = Cp1250Bytes(LoadString(154 + static_cast<unsigned>(c)));
        const bool temperature = c < k_temperatures;
        setup.descriptor = temperature ? k_temperature_descriptor : k_input_descriptor;
        if (temperature) {
            // Every temperature is watched against the answer's thresholds,
            // whether its alarm is on or not.
            setup.thresholds = {true, answer.lower[c], true, answer.upper[c]};
            setup.low_text = LoggerLimitText('<', answer.lower[c]);
            setup.high_text = LoggerLimitText('>', answer.upper[c]);
        }
        setup.low_name = setup.series + " " + low;
        setup.high_name = setup.series + " " + high;
        setup.gap_name = setup.series + " " + gap;
        setup.gap_text = gap;
        channels.emplace_back(std::move(setup), interval, k_policy);
    }
    // The count comes from the answer itself, so it is capped before it drives the index into
    // records.
    const uint32_t count = std::min<uint32_t>(answer.count, TQ224_LOG_MAX);
    for (uint32_t i = 0; i < count; i++) {
        const tq224_log_entry_t &e = answer.records[i];
        // A record naming channel 8 or above is dropped, as there is no entry in channels for it.
        if (e.channel >= k_channels) continue;
        if (e.channel < k_temperatures) {
            const int16_t v = e.value;
            // The same 16 bits go in twice, unsigned and signed: -5 is passed as 65531 and as -5.
            channels[e.channel].Sample(log, e.time, static_cast<uint16_t>(v), v, v == k_no_value);
        } else {
            // An input's byte; 0xFF (or the no-value word) is no data.
            const uint8_t b = e.value == k_no_value ? 0xFF : static_cast<uint8_t>(e.value & 0xFF);
            channels[e.channel].Sample(log, e.time, b, b, b == 0xFF);
        }
    }
    // Gaps count as well as alarms, so log_alarm can be 1 although no threshold was crossed.
    bool any = false;
    for (ReadoutChannel &channel : channels) {
        channel.Finish();
        const ReadoutEpisodeTracker &t = channel.Tracker();
        any = any || !t.Low().empty() || !t.High().empty() || !t.Gaps().empty();
    }
    for (const ReadoutChannel &channel : channels) channel.WriteEpisodes(log);
    log.WriteText("log_alarm", "%d", any ? 1 : 0);
}

void Tq224WriteHeader(CLogData &log, const Tq224Status &status, const std::string &site_name,
                      const std::string &device_name) {
    log.WriteText("domain", "%s - %s", site_name.c_str(), device_name.c_str());
    log.WriteText("type", "%s", "QELTRO TQ224");
    log.WriteText("sn", "%u", status.Serial());
    log.WriteText("version", "%d.%d.%d", status.r.major, status.r.minor, status.r.build);
    log.WriteText("name", "%s", status.Name().c_str());
    log.WriteText("sample_rate", "%u min", unsigned{status.Config().interval});
}

namespace {

const LoggerReadoutTexts k_texts{
    .empty_message = kTq224EmptyMemory, .document_name = kTq224DocumentName, .file_type = "QELTRO TQ224"};

}  // namespace

Tq224Readout::Tq224Readout(const Tq224Status &status, std::string site_name, std::string device_name, int64_t now)
    : LoggerReadout(k_texts, status, std::move(site_name), std::move(device_name), now) {}

// The emergency flag is ignored; request 10 is sent either way.
DeviceRequest Tq224Readout::Request(bool) { return AnswerRequest(10, marshal_tq224_log_records); }

void Tq224Readout::WriteRecords(CLogData &log) {
    // Without an answer nothing is written, not even a log_alarm of 0.
    if (m_answer != nullptr) Tq224WriteLog(log, *m_answer);
}

void Tq224Readout::WriteHeader(CLogData &log) { Tq224WriteHeader(log, m_status, m_site, m_device); }
