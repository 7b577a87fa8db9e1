// The TQ-212 log read-out over the shared read-out: request 7 (or 20, the
// log kept over a power loss) answers up to 36000 records, which become
// eleven series (T, RH and the values derived from them, the two AC
// counters, the four threshold lines), the threshold and gap episodes of
// T and RH, the gap episodes of DP, WM and ENT, and the header texts. The
// conversion takes no window and no device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/records/tq212_records.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/recorders/Tq212Status.h"
#include "qvxcwin/logdata/CLogData.h"

// The series of a read-out, in the order they are written per record.
enum Tq212Series {
    k_tq212_t, k_tq212_rh, k_tq212_dp, k_tq212_wm, k_tq212_ent, k_tq212_ac_t, k_tq212_ac_rh,
    k_tq212_t_high, k_tq212_t_low, k_tq212_rh_high, k_tq212_rh_low, k_tq212_series_count
};
// The channels that make episodes: T and RH (thresholds and gaps), DP, WM
// and ENT (gaps only).
constexpr int k_tq212_episode_channels = 5;

// The descriptor of a series; the AC T counter's depends on the device.
const char *Tq212Descriptor(int series, bool ac_signed);

// Names and texts of the series and episodes in CP1250, loaded on the GUI
// thread for a read-out that may run on a worker.
struct Tq212LogNames {
    std::string series[k_tq212_series_count];
    std::string low[2], high[2];  // "T - dolny", "RH - górny" ...
    std::string gap[k_tq212_episode_channels];  // "T - brak danych" ... "ENT - brak danych"
    static Tq212LogNames Load();
};

// What the conversion takes of the status: the four thresholds in tenths
// and whether the AC T counter is signed.
struct Tq212LogSetup {
    int16_t low[2] = {};
    int16_t high[2] = {};
    bool ac_signed = false;
    static Tq212LogSetup Of(const Tq212Status &status);
};

// "< -2.5", "> 30.0": an episode's text for a threshold in tenths.
std::string Tq212ThresholdText(bool low, int16_t threshold);

// The records of an answer into the log: the series, then the episodes.
void Tq212WriteRecords(CLogData &log, const tq212_log_t &answer, const Tq212LogSetup &setup,
                       const Tq212LogNames &names);
// The header texts; site and device names in CP1250.
void Tq212WriteLogHeader(CLogData &log, const Tq212Status &status, const std::string &site_name,
                         const std::string &device_name);
// "QELTRO_TQ212-nr<serial>-<time>.qdm": the first record's time, or the
// device clock while the log's is not known, in the fixed form.
std::string Tq212DefaultFileName(const Tq212Status &status);
// "TQ-212_<serial>": the embedded log.
std::string Tq212EmbeddedName(uint16_t serial);

// One read-out of the log, made from a status copy; it owns the room for
// the records (36000 of them, 864000 bytes), so an answer with more fails
// as a request.
class Tq212Readout : public LogReadout {
public:
    Tq212Readout(const Tq212Status &status, std::string site_name, std::string device_name,
                 bool after_power_loss = false);
    ~Tq212Readout() override;

    std::string DocumentName() const override;
    std::string FileName() const override;
    DeviceRequest Request(bool emergency) override;
    void WriteRecords(CLogData &log) override;
    void WriteHeader(CLogData &log) override;
    // Behind the progress dialog, which can cancel it.
    ReadoutRun Run(bool) const override { return ReadoutRun::kProgressCancellable; }

    const tq212_log_t &Answer() const { return m_answer; }

private:
    Tq212Status m_status;
    std::string m_site, m_device;
    bool m_afterPowerLoss;
    Tq212LogNames m_names;
    std::vector<tq212_log_entry_t> m_room;
    tq212_log_t m_answer{};
};
