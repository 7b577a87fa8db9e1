/*
 * Turns one TQ-212 log answer into the series, episodes and header texts of a CLogData.
 * Tq212Readout takes a status copy and loads the names when it is made, Request lends the device
 * layer a buffer inside the object, and WriteRecords hands the filled answer to Tq212WriteRecords.
 * There each record passes through the episode channels and the append lambda, and the episodes
 * are written after the last record. The thresholds come from the status copy, not from the
 * answer.
 */
#include "qvxcwin/devices/recorders/Tq212LogReadout.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/logdata/ReadoutEpisodes.h"
#include "qvxcwin/logdata/qdm.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// "°C" in CP1250.
#define QVX_DEGREES "\xB0" "C"
// Indexed by Tq212Series up to k_tq212_ac_rh, so the order must follow the enum. The next to last
// field of each text equals the cell that Tq212WriteRecords stores for a missing value, such as
// 7fff for T and FFFFFFFF for WM. The degree literal is in two pieces because a hex escape would
// take the C as a further digit.
const char *const k_descriptors[] = {
    "x3.1|" QVX_DEGREES "|888.8|6|4|fe70|0352|7fff|7",      // T
    "w3.1|%|888.8|5|4|0000|03e8|7fff|7",                    // RH
    "x3.1|" QVX_DEGREES "|888.8|6|4|f830|157c|7fff|7",      // DP
    "u3.2|g/kg|888.88|22|4|00000000|00989680|FFFFFFFF|7",   // WM
    "s3.1|kJ/kg|888.8|23|4|FFF0BDC0|000F4240|7FFFFFFF|7",   // ENT
    "u3||888|24|4|0|7FFFFFFF|FFFFFFFF|7",                   // AC T, unsigned
    "u3||888|25|4|0|7FFFFFFF|FFFFFFFF|7",                   // AC RH
};
constexpr const char *k_ac_signed = "s3.2||888.88|24|4|80000000|7ffffffe|7fffffff|7";
#undef QVX_DEGREES

constexpr unsigned k_series_names[k_tq212_series_count] = {
    kTq212TName,          kTq212RhName,         kTq212DpName,          kTq212WmName,
    kTq212EntName,        kTq212AcTName,        kTq212AcRhName,        kTq212THighAlarmName,
    kTq212TLowAlarmName,  kTq212RhHighAlarmName, kTq212RhLowAlarmName};

// The missing values of a record and what the series store for them.
constexpr int16_t k_no_value = 0x7FFF;
constexpr uint16_t k_no_counter = 0xFFFF;
// Compared as 32 bits, so a dew point of -1, which converts to 0xFFFFFFFF, does not count as
// missing.
constexpr uint32_t k_no_derived = 0x0000FFFF;

// The low 16 bits with zeros above them: -25 becomes 0x0000FFE7, not 0xFFFFFFE7.
uint32_t cell16(int32_t value) { return static_cast<uint16_t>(value); }

// A measured channel: its series, thresholds and episodes.
std::unique_ptr<ReadoutChannel> measured(const Tq212LogNames &names, const Tq212LogSetup &setup, int ch,
                                         uint32_t interval) {
    ReadoutChannelSetup s;
    s.series = names.series[ch == 0 ? k_tq212_t : k_tq212_rh];
    s.descriptor = Tq212Descriptor(ch == 0 ? k_tq212_t : k_tq212_rh, false);
    s.thresholds = {.low_enabled = true, .low = setup.low[ch], .high_enabled = true, .high = setup.high[ch]};
    s.low_name = names.low[ch];
    s.high_name = names.high[ch];
    s.gap_name = names.gap[ch];
    s.low_text = Tq212ThresholdText(true, setup.low[ch]);
    s.high_text = Tq212ThresholdText(false, setup.high[ch]);
    return std::make_unique<ReadoutChannel>(std::move(s), interval);
}

// A derived channel: its series and its gaps only.
std::unique_ptr<ReadoutChannel> derived(const Tq212LogNames &names, int series, int episodes, uint32_t interval,
                                        bool last_valid_always) {
    ReadoutChannelSetup s;
    s.series = names.series[series];
    s.descriptor = Tq212Descriptor(series, false);
    s.gap_name = names.gap[episodes];
    ReadoutPolicy policy;
    policy.last_valid_always = last_valid_always;
    return std::make_unique<ReadoutChannel>(std::move(s), interval, policy);
}

}  // namespace

// A threshold line borrows the descriptor of its channel, so that curve and line are read on one
// scale. The range check keeps the table from being indexed past AC RH; a number outside the
// series gives null.
const char *Tq212Descriptor(int series, bool ac_signed) {
    switch (series) {
    case k_tq212_ac_t: return ac_signed ? k_ac_signed : k_descriptors[k_tq212_ac_t];
    case k_tq212_t_high:
    case k_tq212_t_low: return k_descriptors[k_tq212_t];
    case k_tq212_rh_high:
    case k_tq212_rh_low: return k_descriptors[k_tq212_rh];
    default: return series >= 0 && series < k_tq212_t_high ? k_descriptors[series] : nullptr;
    }
}

Tq212LogNames Tq212LogNames::Load() {
    Tq212LogNames names;
    // Has to run first: the gap names of DP, WM and ENT below are built from these entries.
    for (int s = 0; s < k_tq212_series_count; s++) names.series[s] = Cp1250Bytes(LoadString(k_series_names[s]));
    names.low[0] = Cp1250Bytes(LoadString(kTq212TLowName));
    names.high[0] = Cp1250Bytes(LoadString(kTq212THighName));
    names.low[1] = Cp1250Bytes(LoadString(kTq212RhLowName));
    names.high[1] = Cp1250Bytes(LoadString(kTq212RhHighName));
    names.gap[0] = Cp1250Bytes(LoadString(kTq212TGapName));
    names.gap[1] = Cp1250Bytes(LoadString(kTq212RhGapName));
    // The derived values' gaps are named like those of T and RH.
    const std::string no_data = " - " + Cp1250Bytes(LoadString(kRecorderNoDataEvent));
    names.gap[2] = names.series[k_tq212_dp] + no_data;
    names.gap[3] = names.series[k_tq212_wm] + no_data;
    names.gap[4] = names.series[k_tq212_ent] + no_data;
    return names;
}

Tq212LogSetup Tq212LogSetup::Of(const Tq212Status &status) {
    Tq212LogSetup setup;
    for (int ch = 0; ch < 2; ch++) {
        setup.low[ch] = status.LowThreshold(ch);
        setup.high[ch] = status.HighThreshold(ch);
    }
    setup.ac_signed = status.AcVariant() == 2;
    return setup;
}

std::string Tq212ThresholdText(bool low, int16_t threshold) {
    // The sign is printed apart from the digits because -5 / 10 is 0 and would lose it: -5 gives
    // magnitude 5 and "-0.5". Widening to int before abs keeps the magnitude of -32768
    // representable.
    const unsigned magnitude = static_cast<unsigned>(std::abs(int{threshold}));
    char text[32];
    snprintf(text, sizeof text, "%s %s%u.%u", low ? "<" : ">", threshold < 0 ? "-" : "", magnitude / 10,
             magnitude % 10);
    return text;
}

void Tq212WriteRecords(CLogData &log, const tq212_log_t &answer, const Tq212LogSetup &setup,
                       const Tq212LogNames &names) {
    const uint32_t interval = answer.period;
    // The position here is also the index into names.gap. RH and the derived channels are made
    // even for a log without humidity; they then get no samples but are still finished below.
    std::unique_ptr<ReadoutChannel> channels[k_tq212_episode_channels] = {
        measured(names, setup, 0, interval),
        measured(names, setup, 1, interval),
        derived(names, k_tq212_dp, 2, interval, false),
        derived(names, k_tq212_wm, 3, interval, true),
        derived(names, k_tq212_ent, 4, interval, true),
    };
    qdb_entry_t *entries[k_tq212_series_count] = {};
    auto append = [&](int series, uint32_t time, uint32_t cell) {
        log.AppendRecord(&entries[series], names.series[series].c_str(), Tq212Descriptor(series, setup.ac_signed),
                         qdm_cell_t{time, cell});
    };
    const bool humidity = answer.humidity != 0, ac = answer.extra != 0;
    // A null record pointer counts as an empty log, whatever count says.
    for (uint32_t i = 0; i < answer.count && answer.records != nullptr; i++) {
        const tq212_log_entry_t &r = answer.records[i];
        const uint32_t t = r.time;
        // The raw value goes in beside the cell for the threshold comparison; the derived channels
        // have no thresholds and pass 0.
        channels[0]->Sample(log, t, cell16(r.temperature), r.temperature, r.temperature == k_no_value);
        if (humidity) {
            channels[1]->Sample(log, t, cell16(r.humidity), r.humidity, r.humidity == k_no_value);
            const bool no_dp = static_cast<uint32_t>(r.dew_point) == k_no_derived;
            // The marker is replaced because cell16 would turn it into 0xFFFF, the same cell as a
            // real dew point of -1.
            channels[2]->Sample(log, t, no_dp ? 0x7FFFu : cell16(r.dew_point), 0, no_dp);
            const bool no_wm = r.mixing_ratio == k_no_derived;
            channels[3]->Sample(log, t, no_wm ? 0xFFFFFFFFu : r.mixing_ratio, 0, no_wm);
            const bool no_ent = static_cast<uint32_t>(r.enthalpy) == k_no_derived;
            channels[4]->Sample(log, t, no_ent ? 0x7FFFFFFFu : static_cast<uint32_t>(r.enthalpy), 0, no_ent);
        }
        if (ac) {
            const uint16_t ac_t = r.extra[0];
            uint32_t cell = ac_t;
            // The marker is tested before the sign extension, so 0xFFFF is missing in both modes
            // and does not become -1. 0xFFFE is stored as 0xFFFFFFFE when signed and as 65534 when
            // not.
            if (setup.ac_signed) cell = ac_t == k_no_counter ? 0x7FFFFFFFu : static_cast<uint32_t>(int32_t{int16_t(ac_t)});
            else if (ac_t == k_no_counter) cell = 0xFFFFFFFFu;
            append(k_tq212_ac_t, t, cell);
            if (humidity) append(k_tq212_ac_rh, t, r.extra[1] == k_no_counter ? 0xFFFFFFFFu : r.extra[1]);
        }
        // The thresholds with every record, so that a graph draws lines.
        append(k_tq212_t_high, t, cell16(setup.high[0]));
        append(k_tq212_t_low, t, cell16(setup.low[0]));
        if (humidity) {
            append(k_tq212_rh_high, t, cell16(setup.high[1]));
            append(k_tq212_rh_low, t, cell16(setup.low[1]));
        }
    }
    // Finish tells every channel that the samples have ended before any episodes are written, so
    // no Sample call may follow it.
    for (auto &channel : channels) channel->Finish();
    for (auto &channel : channels) channel->WriteEpisodes(log);
}

void Tq212WriteLogHeader(CLogData &log, const Tq212Status &status, const std::string &site_name,
                         const std::string &device_name) {
    log.WriteText("domain", "%s - %s", site_name.c_str(), device_name.c_str());
    log.WriteText("type", "%s", "QELTRO TQ212");
    log.WriteText("sn", "%u", unsigned{status.SerialNumber()});
    // A time of -1 means there is none, and the entry is left out. Going through uint32_t keeps a
    // time with the top bit set positive: 0x80000000 is written as 2147483648.
    if (status.FirstRecordTime() != -1)
        log.WriteText("time_start", "%lu", static_cast<unsigned long>(static_cast<uint32_t>(status.FirstRecordTime())));
    if (status.LastRecordTime() != -1)
        log.WriteText("time_stop", "%lu", static_cast<unsigned long>(static_cast<uint32_t>(status.LastRecordTime())));
    log.WriteText("sample_rate", "%u min", unsigned{status.Interval()});
    log.WriteText("name", "%s", status.DeviceNameBytes().c_str());
    log.WriteText("description", "%s", status.DescriptionBytes().c_str());
}

std::string Tq212DefaultFileName(const Tq212Status &status) {
    const bool known = status.LogWord() != -1 && status.FirstRecordTime() != -1;
    const int64_t time = known ? int64_t{static_cast<uint32_t>(status.FirstRecordTime())} : int64_t{status.DeviceClock()};
    char name[64];
    snprintf(name, sizeof name, "QELTRO TQ212-nr%u-", unsigned{status.SerialNumber()});
    return SafeFileName(name + qdm_format_time(time) + ".qdm");
}

std::string Tq212EmbeddedName(uint16_t serial) {
    char name[32];
    snprintf(name, sizeof name, "TQ-212_%lu", static_cast<unsigned long>(serial));
    return name;
}

// The names are loaded here, so the object has to be made on the GUI thread. Later changes of the
// device's status do not reach the thresholds, the file name or the header.
Tq212Readout::Tq212Readout(const Tq212Status &status, std::string site_name, std::string device_name,
                           bool after_power_loss)
    : m_status(status), m_site(std::move(site_name)), m_device(std::move(device_name)),
      m_afterPowerLoss(after_power_loss), m_names(Tq212LogNames::Load()) {}

Tq212Readout::~Tq212Readout() = default;

std::string Tq212Readout::DocumentName() const { return Cp1250Bytes(LoadString(kTq212ReadoutTitle)); }

std::string Tq212Readout::FileName() const { return Tq212DefaultFileName(m_status); }

DeviceRequest Tq212Readout::Request(bool emergency) {
    // Room for the most the memory holds, once per read-out; a request run
    // again starts from an empty answer.
    m_room.assign(TQ212_LOG_ROOM, tq212_log_entry_t{});
    // Built after the assign, because data() may have changed. The request points at m_answer,
    // which points into m_room, so this object has to stay alive and in place until the answer is
    // in. The count starts at 0, so an answer that was not filled writes no records.
    m_answer = tq212_log_t{0, 0, 0, 0, m_room.data(), TQ212_LOG_ROOM};
    DeviceRequest request{};
    request.code = m_afterPowerLoss || emergency ? 20 : 7;
    request.answer_size = sizeof m_answer;
    request.answer = &m_answer;
    request.unmarshal_answer = Marshaller(marshal_tq212_log_records);
    return request;
}

void Tq212Readout::WriteRecords(CLogData &log) {
    Tq212WriteRecords(log, m_answer, Tq212LogSetup::Of(m_status), m_names);
}

void Tq212Readout::WriteHeader(CLogData &log) { Tq212WriteLogHeader(log, m_status, m_site, m_device); }
