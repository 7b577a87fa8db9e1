// The TQ-224's log read-out: request 10, its events into eight series (four
// temperatures, four inputs) with their alarm and missing-data episodes,
// the "log_alarm" marker and the header texts.
#pragma once

#include <memory>
#include <string>

#include "common/records/tq224_records.h"
#include "qvxcwin/devices/loggers/LoggerReadout.h"
#include "qvxcwin/devices/loggers/Tq224Status.h"

// The TQ-224 read-out's texts.
enum Tq224ReadoutText : unsigned {
    kTq224EpisodeLow = 1622,      // "Alarm dolny"
    kTq224EpisodeHigh = 1623,     // "Alarm górny"
    kTq224EpisodeGap = 1624,      // "Brak danych"
    kTq224DocumentName = 1627,    // "Bezpośredni odczyt z pamięci TQ-224 nr %u"
    kTq224EmptyMemory = 5243,     // "Pamięć rejestracji jest pusta !"
};

// The events of an answer into the log: series, episodes and "log_alarm".
void Tq224WriteLog(CLogData &log, const tq224_log_t &answer);
// The header texts of a read-out.
void Tq224WriteHeader(CLogData &log, const Tq224Status &status, const std::string &site_name,
                      const std::string &device_name);

class Tq224Readout : public LoggerReadout<Tq224Status, tq224_log_t> {
public:
    // The file's default name takes the moment given (the save's).
    Tq224Readout(const Tq224Status &status, std::string site_name, std::string device_name, int64_t now);
    DeviceRequest Request(bool emergency) override;
    void WriteRecords(CLogData &log) override;
    void WriteHeader(CLogData &log) override;
};
