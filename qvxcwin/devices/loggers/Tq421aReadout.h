// The ZO-421V's log read-out: request 8, its samples into one series per
// channel and kind, the below-limit, above-limit, switch and no-data
// episodes of its 16 alarm slots, and the header texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/records/tq421a_records.h"
#include "qvxcwin/devices/loggers/LoggerReadout.h"
#include "qvxcwin/devices/loggers/Tq421aStatus.h"

// The ZO-421V read-out's texts.
enum Tq421aReadoutText : unsigned {
    kTq421aReadoutOpen = 1469,    // "Otwarty"
    kTq421aReadoutClosed = 1471,  // "Zamknięty"
    kTq421aEpisodeLow = 1472,     // "Alarm dolny"
    kTq421aEpisodeHigh = 1494,    // "Alarm górny"
    kTq421aEpisodeGap = 1495,     // "Brak danych"
    kTq421aChannelA = 1498, kTq421aChannelB = 1499,
    kTq421aDocumentName = 1485,   // "Bezpośredni odczyt z pamięci ZO-421V nr %u"
    kTq421aEmptyMemory = 5231,    // "Pamięć rejestratora jest pusta !"
};

// The samples the read-out takes at most; an answer announcing more is
// refused whole.
constexpr uint32_t k_tq421a_log_capacity = 101800;

// The samples of an answer into the log: series, then the episodes slot
// by slot.
void Tq421aWriteLog(CLogData &log, const tq421a_log_records_t &answer);
// The header texts of a read-out.
void Tq421aWriteHeader(CLogData &log, const Tq421aStatus &status, const std::string &site_name,
                       const std::string &device_name);

class Tq421aReadout : public LoggerReadout<Tq421aStatus, tq421a_log_records_t> {
public:
    // The file's default name takes the moment given (the save's).
    Tq421aReadout(const Tq421aStatus &status, std::string site_name, std::string device_name, int64_t now);
    DeviceRequest Request(bool emergency) override;
    void WriteRecords(CLogData &log) override;
    void WriteHeader(CLogData &log) override;
    bool OnProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data) override;

private:
    std::vector<tq421a_log_record_t> m_samples;
};
