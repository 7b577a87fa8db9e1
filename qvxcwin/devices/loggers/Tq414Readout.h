// The TQ-414's log read-out: request 8, its samples into three series
// (humidity, temperature, hour counter), the alarm and no-data episodes of
// humidity and temperature at the logger's hourly interval, and the header
// texts.
#pragma once

#include <memory>
#include <string>

#include "common/records/tq414_records.h"
#include "qvxcwin/devices/loggers/LoggerReadout.h"
#include "qvxcwin/devices/loggers/Tq414Status.h"

// The TQ-414 read-out's texts.
enum Tq414ReadoutText : unsigned {
    kTq414EpisodeLow = 1686,      // "Alarm dolny"
    kTq414EpisodeHigh = 1687,     // "Alarm górny"
    kTq414EpisodeGap = 1688,      // "Brak danych"
    kTq414DocumentName = 1691,    // "Bezpośredni odczyt z pamięci TQ-414 nr %u"
    kTq414EmptyMemory = 5257,     // "Pamięć rejestracji jest pusta !"
};

// The samples of an answer into the log: series, then episodes.
void Tq414WriteLog(CLogData &log, const tq414_log_t &answer);
// The header texts of a read-out.
void Tq414WriteHeader(CLogData &log, const Tq414Status &status, const std::string &site_name,
                      const std::string &device_name);

class Tq414Readout : public LoggerReadout<Tq414Status, tq414_log_t> {
public:
    // The file's default name takes the moment given (the save's).
    Tq414Readout(const Tq414Status &status, std::string site_name, std::string device_name, int64_t now);
    DeviceRequest Request(bool emergency) override;
    void WriteRecords(CLogData &log) override;
    void WriteHeader(CLogData &log) override;
    bool OnProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data) override;
};
