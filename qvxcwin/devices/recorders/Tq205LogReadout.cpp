/*
 * Turns the stored log of a TQ-205 or TQ-226 into the series, alarm episodes and header texts of a
 * log document. Tq205Readout owns the answer: Request hands out a command that fills it, and
 * WriteRecords may run only after that command has completed. The header comes from the status
 * alone and needs no answer. The writing itself is done by free functions that take the status and
 * the answer, so they also work without a read-out object.
 */
#include "qvxcwin/devices/recorders/Tq205LogReadout.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/logdata/ReadoutEpisodes.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The description text starts at this field and may run to the end of the settings block.
constexpr size_t k_description = offsetof(tq205_settings_t, w64);
// The status is read by byte offset, so the place of the memory summary and that of the field
// within it are added up.
constexpr size_t k_first_time = offsetof(tq205_status_t, memory) + offsetof(tq205_memory_summary_t, first_time);
constexpr size_t k_last_time = offsetof(tq205_status_t, memory) + offsetof(tq205_memory_summary_t, last_time);

// A kind outside the table gets a default row, which spares the callers below a null test. They
// use the TQ-205 table without asking for the model; the TQ-226 rows have the same decode and
// level functions.
const ChannelKind &tq205_kind(uint8_t kind) {
    static const ChannelKind none{};
    const ChannelKind *k = k_tq205_kinds.Find(kind);
    return k != nullptr ? *k : none;
}

}  // namespace

// The texts begin with a dash because they are appended to a series name, and they are converted
// to CP1250 as that name is.
Tq205EventNames Tq205EventNames::Load() {
    return {" - " + Cp1250Bytes(LoadString(kRecorderLowAlarmEvent)), " - " + Cp1250Bytes(LoadString(kRecorderHighAlarmEvent)), " - " + Cp1250Bytes(LoadString(kRecorderNoDataEvent))};
}

// Null means either an unknown kind or one without a descriptor.
const char *Tq205ChannelDescriptor(const Tq205Model &model, uint8_t kind) {
    const ChannelKind *k = model.kinds->Find(kind);
    return k != nullptr ? k->descriptor : nullptr;
}

Tq205SampleValue Tq205ValueOf(uint8_t kind, uint16_t raw) { return tq205_kind(kind).decode(raw); }

int32_t Tq205ThresholdOf(uint8_t kind, int16_t setting) { return KindLevel(tq205_kind(kind), setting); }

std::string Tq205ThresholdText(uint8_t kind, bool low, int32_t threshold) {
    return KindThresholdText(tq205_kind(kind), low, threshold);
}

void Tq205WriteSamples(CLogData &log, const Tq205Status &status, const tq205_log_t &answer) {
    Tq205WriteSamples(log, status, answer, Tq205EventNames::Load());
}

// Sets up one ReadoutChannel per usable channel, passes every sample through them in list order,
// then closes them and writes their episodes.
void Tq205WriteSamples(CLogData &log, const Tq205Status &status, const tq205_log_t &answer,
                       const Tq205EventNames &events) {
    const KindTable &kinds = *status.Model().kinds;
    // Both vectors are indexed by channel, and a channel that is skipped below stays null in them,
    // which the later loops test for.
    std::vector<std::unique_ptr<ReadoutChannel>> channels(k_tq205_channels);
    std::vector<const ChannelKind *> channel_kinds(k_tq205_channels);
    for (size_t c = 0; c < k_tq205_channels; ++c) {
        const ChannelKind *kind = kinds.Find(status.Kinds()[c]);
        if (kind == nullptr || kind->descriptor == nullptr) continue;
        channel_kinds[c] = kind;
        auto threshold = [&](size_t base) {
            // The thresholds are consecutive 16-bit words, so channel 3 lies 6 bytes after the
            // base. The cast restores the sign: 0xFFF6 is -10.
            return KindLevel(*kind, static_cast<int16_t>(status.U16(k_tq205_settings_offset + base + 2 * c)));
        };
        ReadoutChannelSetup setup;
        setup.series = Cp1250Bytes(status.GetChannelName(static_cast<int>(c), true, false));
        setup.descriptor = kind->descriptor;
        // The enable flags are single bytes, low ones from 7 and high ones from 15; channel 2 uses
        // bytes 9 and 17.
        setup.thresholds.low_enabled = status.Setting(7 + c) != 0;
        setup.thresholds.low = threshold(offsetof(tq205_settings_t, channel_w14));
        setup.thresholds.high_enabled = status.Setting(15 + c) != 0;
        setup.thresholds.high = threshold(offsetof(tq205_settings_t, channel_w16));
        setup.low_name = setup.series + events.low;
        setup.high_name = setup.series + events.high;
        setup.gap_name = setup.series + events.gap;
        setup.low_text = KindThresholdText(*kind, true, setup.thresholds.low);
        setup.high_text = KindThresholdText(*kind, false, setup.thresholds.high);
        setup.lines = kind->lines;
        // A line holds the threshold in the width of the channel's values.
        const uint32_t mask = kind->wide ? 0xFFFFFFFFu : 0xFFFFu;
        // A threshold of -100 becomes 0xFF9C on a 16-bit channel; unmasked it would be 0xFFFFFF9C,
        // outside the width of the samples.
        setup.low_line = static_cast<uint32_t>(setup.thresholds.low) & mask;
        setup.high_line = static_cast<uint32_t>(setup.thresholds.high) & mask;
        channels[c] = std::make_unique<ReadoutChannel>(std::move(setup), answer.interval_s);
    }
    list_node_t *cursor = list_begin(&answer.samples);
    while (const auto *sample = static_cast<const tq205_sample_t *>(list_next_data(&answer.samples, &cursor))) {
        for (size_t c = 0; c < k_tq205_channels; ++c) {
            // A channel absent from a record is passed over, whereas a value that is present but
            // bad still goes to its channel with the flag set.
            if (channels[c] == nullptr || sample->present[c] == 0) continue;
            const ChannelSample v = channel_kinds[c]->decode(static_cast<uint16_t>(sample->value[c]));
            channels[c]->Sample(log, sample->time, v.cell, v.value, v.bad);
        }
    }
    // Finish must follow the last sample, and no episode is written until every channel is
    // finished.
    for (auto &channel : channels)
        if (channel != nullptr) channel->Finish();
    for (auto &channel : channels)
        if (channel != nullptr) channel->WriteEpisodes(log);
}

void Tq205WriteLogHeader(CLogData &log, const Tq205Status &status, const std::string &site_name,
                         const std::string &device_name) {
    const auto *description = reinterpret_cast<const char *>(status.Settings() + k_description);
    log.WriteText("domain", "%s - %s", site_name.c_str(), device_name.c_str());
    log.WriteText("type", "%s", status.Model().log_type);
    log.WriteText("sn", "%u", unsigned{status.SerialNumber()});
    // The length is bounded because a description that fills its room has no terminating zero.
    log.WriteText("description", "%.*s",
                  static_cast<int>(strnlen(description, k_tq205_settings_size - k_description)), description);
    // Read as signed, so a zero or negative first time leaves out both time texts.
    if (status.S32(k_first_time) > 0) {
        log.WriteText("time_start", "%lu", static_cast<unsigned long>(status.U32(k_first_time)));
        log.WriteText("time_stop", "%lu", static_cast<unsigned long>(status.U32(k_last_time)));
    }
    log.WriteText("sample_rate", "%u min", unsigned{status.Setting(offsetof(tq205_settings_t, interval_min))});
}

std::string Tq205DefaultFileName(const Tq205Model &model, uint16_t serial, int64_t first_time) {
    return ReadoutFileName(model.log_type, serial, first_time);
}

Tq205Readout::Tq205Readout(const Tq205Status &status, std::string site_name, std::string device_name)
    : m_status(status), m_site(std::move(site_name)), m_device(std::move(device_name)),
      m_events(Tq205EventNames::Load()) {
    // Puts the answer in a state that can be freed, since Request and the destructor free it even
    // if no command ever ran.
    tq205_log_init(&m_answer);
}

Tq205Readout::~Tq205Readout() { tq205_log_free(&m_answer); }

// Zero lets the read-out go ahead; a mission that is still recording can be read as well as a
// stopped one.
unsigned Tq205Readout::EmptyMessage() const {
    const int state = m_status.GetMemoryState();
    return state == k_tq205_stopped || state == k_tq205_recording ? 0u : unsigned{kRecorderMemoryEmpty};
}

std::string Tq205Readout::DocumentName() const {
    return Cp1250Bytes(wxString::Format(LoadString(m_status.Model().log_name), unsigned{m_status.SerialNumber()}));
}

std::string Tq205Readout::FileName() const {
    return Tq205DefaultFileName(m_status.Model(), m_status.SerialNumber(), m_status.S32(k_first_time));
}

// Each call discards the samples read before, so they must be written out first.
DeviceRequest Tq205Readout::Request(bool emergency) {
    // A request that is run again starts from an empty answer.
    tq205_log_free(&m_answer);
    tq205_log_init(&m_answer);
    m_input.read_all = emergency ? 1 : 0;
    const Tq205Model &model = m_status.Model();
    // The request points into this object, which must therefore stay alive and in place until the
    // command is done.
    return DeviceRequest{5,       sizeof m_input,           &m_input, sizeof m_answer, &m_answer,
                         model.marshal_log_request, model.marshal_log_records, nullptr, nullptr};
}

void Tq205Readout::WriteRecords(CLogData &log) { Tq205WriteSamples(log, m_status, m_answer, m_events); }

void Tq205Readout::WriteHeader(CLogData &log) { Tq205WriteLogHeader(log, m_status, m_site, m_device); }

std::string Tq205EmbeddedName(const Tq205Model &model, uint16_t serial) {
    char name[64];
    // The format comes from the model and has to take one unsigned long; a name longer than 63
    // characters is cut.
    snprintf(name, sizeof name, model.embedded_name, static_cast<unsigned long>(serial));
    return name;
}

// Closes the log before opening it anew, so the same object can serve one read after another.
void Tq205OpenEmbeddedLog(CLogDataNoFile &log, const Tq205Model &model, uint16_t serial) {
    log.Close();
    log.OpenNoFile();
    log.m_name = Tq205EmbeddedName(model, serial);
    log.m_captionsFromProducer = false;
}
