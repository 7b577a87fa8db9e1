/*
 * Turns the samples of a read-out into log series and alarm episodes, and writes the log's header
 * texts. Request has to come first, as it provides the array that the answer's samples go into;
 * WriteRecords then passes the answer to Tq421aWriteLog. There each sample is appended to the
 * series of its name and fed to the episode tracker of its alarm slot. The trackers are finished
 * and written only after the last sample.
 */
#include "qvxcwin/devices/loggers/Tq421aReadout.h"

#include <cstring>
#include <map>
#include <optional>

#include "qvxcwin/devices/loggers/LoggerEpisodes.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/Tq421aKinds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using V = Tq421aValueClass;

// A raw sample in its kind's class: the stored cell, the value compared
// with the limits, and whether it is no measurement. Every marker of the
// device (no data, measurement and calibration errors) is no value.
struct Converted {
    // The cell keeps the bits unsigned while the value has the sign: a word of 0xFFF6 is stored as
    // 65526 and compared as -10.
    uint32_t cell;
    int32_t value;
    bool no_value;
};

Converted convert(V value_class, int32_t raw) {
    // Tested on all 32 bits before anything is cut off. The low word of the no-data marker
    // 0x7FFFFFFC is 0xFFFC, which would otherwise pass for a reading of -4.
    const bool marker = Tq421aIsMarker(raw);
    switch (value_class) {
    case V::kSwitch: {
        const uint8_t b = marker ? 0xFF : static_cast<uint8_t>(raw & 0xFF);
        return {b, b, b == 0xFF};
    }
    case V::kLong: {
        // The four markers become one, so a single comparison finds them and the log holds one
        // kind of gap.
        const int32_t v = marker ? k_tq421a_measure_error2 : raw;
        return {static_cast<uint32_t>(v), v, v == k_tq421a_measure_error2};
    }
    case V::kWord:
        break;
    }
    // A plain 0x7FFF from the device counts as no value too, not only the 32-bit markers.
    const uint16_t w = marker ? 0x7FFF : static_cast<uint16_t>(raw & 0xFFFF);
    return {w, static_cast<int16_t>(w), w == 0x7FFF};
}

// The texts a read-out loads once.
struct Words {
    std::string prefix[2];  // channel A, channel B, each with its blank
    std::string below, above, no_data, open, closed;
    std::vector<std::string> names;  // per kind
};

Words load_words() {
    Words w;
    w.prefix[0] = Cp1250Bytes(LoadString(kTq421aChannelA)) + " ";
    w.prefix[1] = Cp1250Bytes(LoadString(kTq421aChannelB)) + " ";
    w.below = Cp1250Bytes(LoadString(kTq421aEpisodeLow));
    w.above = Cp1250Bytes(LoadString(kTq421aEpisodeHigh));
    w.no_data = Cp1250Bytes(LoadString(kTq421aEpisodeGap));
    w.open = Cp1250Bytes(LoadString(kTq421aReadoutOpen));
    w.closed = Cp1250Bytes(LoadString(kTq421aReadoutClosed));
    // Pushed in code order, so a name's index is its kind code. Every code below the count has a
    // row, hence no test for null.
    for (int code = 0; code < k_tq421a_kind_count; code++)
        w.names.push_back(Cp1250Bytes(LoadString(Tq421aFindKind(code)->name)));
    return w;
}

// How a slot's episodes are named for a kind of it.
LoggerEpisodeLabels labels(const Words &w, int slot, int code, const tq421a_log_channel_t &limit) {
    // The code must have a row; Tq421aWriteLog skips samples without one before it gets here.
    const Tq421aKind &kind = *Tq421aFindKind(code);
    const std::string series = w.prefix[slot < 8 ? 0 : 1] + w.names[static_cast<size_t>(code)];
    LoggerEpisodeLabels l;
    const bool whole = Tq421aWholeLimits(code);
    // A switch has one alarm, carried in the "below" labels. With a slot value of 1, a sample of 0
    // is in alarm and gets the word for open; with 0 the word is that for closed.
    if (kind.value_class == V::kSwitch) {
        // The state alarm: the contact that differs from the slot's value.
        const std::string &word = limit.alarm_low != 0 ? w.open : w.closed;
        l.below_name = series + " " + word;
        l.below_text = word;
        l.state = 1;
    } else {
        l.below_name = series + " " + w.below;
        l.below_text = whole ? LoggerWholeLimitText('<', limit.alarm_low) : LoggerLimitText('<', limit.alarm_low);
    }
    l.below_value = limit.alarm_low;
    // Filled for switches as well, though their samples never set the "above" state.
    l.above_name = series + " " + w.above;
    l.above_text = whole ? LoggerWholeLimitText('>', limit.alarm_high) : LoggerLimitText('>', limit.alarm_high);
    l.above_value = limit.alarm_high;
    l.no_data_name = series + " " + w.no_data;
    l.no_data_text = w.no_data;
    return l;
}

}  // namespace

void Tq421aWriteLog(CLogData &log, const tq421a_log_records_t &answer) {
    const Words words = load_words();
    // Minutes to seconds, widened first so that the product is formed in 64 bits.
    const int64_t interval = int64_t{answer.interval_min} * 60;
    std::vector<LoggerChannelEpisodes> slots(k_tq421a_slots, LoggerChannelEpisodes(interval));
    // Stays empty for a slot that gets no sample, which keeps it out of the final pass.
    std::optional<int> last_kind[k_tq421a_slots];
    // A new name starts with a null entry pointer. Map elements do not move when others are added,
    // so the address given to AppendRecord stays good.
    std::map<std::string, qdb_entry_t *> series;
    // The count is held to the array's capacity, and a missing array counts as no samples.
    const uint32_t count = answer.records != nullptr ? std::min(answer.count, answer.capacity) : 0;
    for (uint32_t i = 0; i < count; i++) {
        const tq421a_log_record_t &s = answer.records[i];
        const Tq421aKind *kind = Tq421aFindKind(s.channel);
        // Also protects the name lookup below, which uses the code as an index.
        if (kind == nullptr) continue;
        const bool channel_a = s.probe_a != 0;
        const std::string name = words.prefix[channel_a ? 0 : 1] + words.names[s.channel];
        const Converted v = convert(kind->value_class, s.value);
        log.AppendRecord(&series[name], name.c_str(), kind->descriptor, qdm_cell_t{s.time, v.cell});
        const int slot = Tq421aSlot(channel_a, kind->sub_channel);
        const tq421a_log_channel_t &limit = answer.channels[slot];
        bool below = false, above = false;
        switch (kind->value_class) {
        case V::kWord:
            // The limits themselves are not in alarm: with 50 and 250, a value of 49 is below and
            // 251 above, but 50 and 250 are neither. Unset thresholds leave both states false.
            if (!Tq421aThresholdsSet(limit.alarm_low, limit.alarm_high)) break;
            below = v.value < limit.alarm_low;
            above = v.value > limit.alarm_high;
            break;
        case V::kSwitch:
            // The slot's value is compared in 16 bits: one outside 0-255
            // never equals a sample.
            below = limit.alarm_flag != 0 && v.value != limit.alarm_low;
            break;
        // Long kinds are logged but not compared with limits; the last argument of Sample is false
        // for them.
        case V::kLong:
            break;
        }
        // The labels are made anew for each sample because a slot can carry different kinds in one
        // log. The comparisons take no notice of missing values, so that mark is passed beside
        // them.
        slots[static_cast<size_t>(slot)].Sample(labels(words, slot, s.channel, limit), qdm_time(s.time), v.no_value, below,
                                                above, kind->value_class != V::kLong);
        last_kind[slot] = s.channel;
    }
    for (int slot = 0; slot < k_tq421a_slots; slot++) {
        if (!last_kind[slot]) continue;
        LoggerChannelEpisodes &episodes = slots[static_cast<size_t>(slot)];
        // Finish comes before Write and uses the labels of the last kind seen in the slot.
        episodes.Finish(labels(words, slot, *last_kind[slot], answer.channels[slot]));
        episodes.Write(log);
    }
}

void Tq421aWriteHeader(CLogData &log, const Tq421aStatus &status, const std::string &site_name,
                       const std::string &device_name) {
    const uint8_t *v = status.r.head.version;
    // The names are passed as arguments and not as the format, so a percent sign in them is plain
    // text.
    log.WriteText("domain", "%s - %s", site_name.c_str(), device_name.c_str());
    log.WriteText("type", "%s", "QELTRO TQ421A");
    log.WriteText("sn", "%u", status.Serial());
    // The bytes are printed from the last to the first: 3, 1, 2 in memory reads 2.1.3.
    log.WriteText("version", "%d.%d.%d", v[2], v[1], v[0]);
    log.WriteText("name", "%s", status.Name().c_str());
    log.WriteText("description", "%s", status.Description().c_str());
}

namespace {

const LoggerReadoutTexts k_texts{
    .empty_message = kTq421aEmptyMemory, .document_name = kTq421aDocumentName, .file_type = "QELTRO TQ421A"};

}  // namespace

Tq421aReadout::Tq421aReadout(const Tq421aStatus &status, std::string site_name, std::string device_name, int64_t now)
    : LoggerReadout(k_texts, status, std::move(site_name), std::move(device_name), now) {}

DeviceRequest Tq421aReadout::Request(bool) {
    // Has to precede the lines that set the array and its capacity, as they write through
    // m_answer.
    const DeviceRequest request = AnswerRequest(8, marshal_tq421a_log_records);
    // The samples start empty too; the marshaller refuses a count beyond
    // the array's room.
    m_samples.assign(k_tq421a_log_capacity, tq421a_log_record_t{});
    // The address is taken after assign, which may move the storage. The vector must keep its size
    // as long as the answer points into it.
    m_answer->records = m_samples.data();
    m_answer->capacity = k_tq421a_log_capacity;
    return request;
}

void Tq421aReadout::WriteRecords(CLogData &log) {
    // Without an answer no samples are written.
    if (m_answer != nullptr) Tq421aWriteLog(log, *m_answer);
}

void Tq421aReadout::WriteHeader(CLogData &log) { Tq421aWriteHeader(log, m_status, m_site, m_device); }

bool Tq421aReadout::OnProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data) {
    return LoggerReadoutProgress(dialog, value, length, data);
}
