// The log read-out of the TQ-237 and of its twin the TQ-423 over the shared
// read-out: the records that request 5 returns from the server's copy of
// the memory become one series per channel name with its descriptor, the
// measurement group, and the header texts. The conversion (records in, log
// entries out) takes no window and no device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/list.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/recorders/Tq237Status.h"
#include "qvxcwin/logdata/CLogData.h"

// One log record of either model, as the read-out uses it. The TQ-237's
// channels are their own codes and it has no inputs.
struct Tq237LogRecord {
    uint32_t time = 0;
    uint8_t group = 0;
    bool hi = false;  // TQ-237: temperatures in hundredths
    uint32_t types[3] = {};
    uint16_t serials[3] = {};
    std::array<int32_t, 24> values{};
    std::array<uint8_t, 24> present{};
    std::array<uint32_t, 24> codes{};
};

// One element of each model's answer list as a record.
void Tq237ReadRecord(const void *element, Tq237LogRecord &record);
void Tq423ReadRecord(const void *element, Tq237LogRecord &record);

// The records of a request 5 answer (a list of the model's records).
std::vector<Tq237LogRecord> Tq237LogRecords(const Tq237Model &model, const list_t &answer);

// A channel's entry name in a record; with_devices: the hub's input
// caption with model and serial number ("Wejście 1 (TQ-404 nr 1234)
// Temperatura 1"), else its short name with the input ("Wejście 1, T1");
// hi: the name's high-resolution variant.
std::string Tq237LogChannelName(const Tq237Model &model, const Tq237LogRecord &record, int channel,
                                bool with_devices, bool hi);

// Names loaded on the GUI thread for a read-out that may run on a worker.
struct Tq237LogNames {
    // Per record in list order: the 24 names of the channels, with the
    // high-resolution variant where two descriptors met under one name.
    std::vector<std::array<std::string, 24>> names;
    std::string group;  // "Grupa pomiaru"
};
Tq237LogNames Tq237NameRecords(const Tq237Model &model, const std::vector<Tq237LogRecord> &records,
                               bool with_devices);

// The records into the log: the group entry, then a series per channel
// name with its descriptor and the value in the descriptor's width.
void Tq237WriteRecords(CLogData &log, const Tq237Model &model, const std::vector<Tq237LogRecord> &records,
                       const Tq237LogNames &names);
// The header texts; site and device names in CP1250.
void Tq237WriteLogHeader(CLogData &log, const Tq237Status &status, const std::string &site_name,
                         const std::string &device_name);
// "QELTRO_TQ237_<serial>_<time>.qdm" with the time in the fixed form.
std::string Tq237DefaultFileName(const Tq237Model &model, uint16_t serial, int64_t now);
// "TQ-237_<serial>": the embedded log's name.
std::string Tq237EmbeddedName(const Tq237Model &model, uint16_t serial);

class Tq237Readout : public LogReadout {
public:
    Tq237Readout(const Tq237Status &status, std::string site_name, std::string device_name, bool with_devices);
    ~Tq237Readout() override;

    unsigned EmptyMessage() const override;
    std::string DocumentName() const override;
    std::string FileName() const override;
    DeviceRequest Request(bool emergency) override;
    void WriteRecords(CLogData &log) override;
    void WriteHeader(CLogData &log) override;

private:
    Tq237Status m_status;
    std::string m_site, m_device;
    bool m_withDevices;
    // Names are made on the worker too: texts loaded up front.
    std::string m_group;
    list_t m_answer{};
};
