// The TQ-217's log read-out: request 9 (humidity variants, nine series) or
// 10 (temperature variants, three series), the thresholds as constant
// series, the alarm and missing-data episodes and the header texts.
#pragma once

#include <memory>
#include <string>

#include "common/records/tq217_records.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/loggers/Tq217LogRestore.h"
#include "qvxcwin/devices/loggers/Tq217Status.h"

// The TQ-217 read-out's texts: series and episode names, messages.
enum Tq217ReadoutText : unsigned {
    kTq217SeriesT = 1319, kTq217SeriesRh = 1320, kTq217SeriesTLow = 1321, kTq217SeriesTHigh = 1322,
    kTq217SeriesRhLow = 1323, kTq217SeriesRhHigh = 1324, kTq217SeriesMixing = 1789, kTq217SeriesDewPoint = 1790,
    kTq217SeriesEnthalpy = 1791,
    kTq217EpisodeTLow = 1184, kTq217EpisodeTHigh = 1185, kTq217EpisodeTGap = 1558,  // "T - dolny", ...
    kTq217EpisodeRhLow = 1187, kTq217EpisodeRhHigh = 1188, kTq217EpisodeRhGap = 1559,
    kTq217DocumentName = 1274,  // "Bezpośredni odczyt z pamięci TQ217 nr %u"
    kTq217EmptyMemory = 5215,   // "Pamięć rejestracji jest pusta !"
};

// The answers into the log, with the thresholds and resolution of the
// status record.
void Tq217WriteLogRH(CLogData &log, const Tq217Status &status, const tq217_log_samples_ext_t &answer);
void Tq217WriteLogT(CLogData &log, const Tq217Status &status, const tq217_log_samples_t &answer);
void Tq217WriteHeader(CLogData &log, const Tq217Status &status, const std::string &site_name,
                      const std::string &device_name);

class Tq217Readout : public LogReadout {
public:
    Tq217Readout(const Tq217Status &status, std::string site_name, std::string device_name);
    // An emergency read-out's values, asked before it.
    void SetRestore(const Tq217RestoreValues &values) { m_restore = values; }
    unsigned EmptyMessage() const override;
    std::string DocumentName() const override;
    std::string FileName() const override;
    DeviceRequest Request(bool emergency) override;
    void WriteRecords(CLogData &log) override;
    void WriteHeader(CLogData &log) override;
    ReadoutRun Run(bool) const override { return ReadoutRun::kProgressCancellable; }
    bool OnProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data) override;
    // A variant without a read-out sends nothing.
    bool NeedsRequest() const override { return m_status.VariantRow().request != 0; }

private:
    Tq217Status m_status;
    std::string m_site;
    std::string m_device;
    tq217_log_info_t m_info{};
    Tq217RestoreValues m_restore{};
    std::unique_ptr<tq217_log_samples_ext_t> m_rh;
    std::unique_ptr<tq217_log_samples_t> m_t;
};
