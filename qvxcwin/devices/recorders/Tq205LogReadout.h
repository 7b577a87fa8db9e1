// The log read-out of the TQ-205 and its sibling TQ-226 over the shared
// read-out: the samples of request 5 become a log (one series per channel
// with its descriptor, threshold lines, software-alarm episodes of the low
// and high alarms and of the gaps, header texts). The conversion itself
// (records in, log entries out) takes no window and no device.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/records/tq205_records.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/recorders/Tq205Status.h"
#include "qvxcwin/logdata/CLogData.h"


// Descriptor string of a channel kind, nullptr for a kind the model does
// not read out.
const char *Tq205ChannelDescriptor(const Tq205Model &model, uint8_t kind);

// A TQ-205 sample's value: the cell stored in the series, the value
// compared with the thresholds, and whether it is a measurement at all.
using Tq205SampleValue = ChannelSample;
Tq205SampleValue Tq205ValueOf(uint8_t kind, uint16_t raw);
// A threshold of the settings in the channel's stored units.
int32_t Tq205ThresholdOf(uint8_t kind, int16_t setting);
// The episode text of a threshold: "< 10.0", "> -1.25", "< 3.600".
std::string Tq205ThresholdText(uint8_t kind, bool low, int32_t threshold);

// " - alarm dolny", " - alarm górny", " - brak danych" (CP1250): loaded on
// the GUI thread, for a read-out that may run on a worker.
struct Tq205EventNames {
    std::string low, high, gap;
    static Tq205EventNames Load();
};

// The samples of an answer into the log, with lines and episodes; the
// names come from the status (its channel kinds and settings).
void Tq205WriteSamples(CLogData &log, const Tq205Status &status, const tq205_log_t &answer);
void Tq205WriteSamples(CLogData &log, const Tq205Status &status, const tq205_log_t &answer,
                       const Tq205EventNames &events);
// The header texts; site and device names in CP1250.
void Tq205WriteLogHeader(CLogData &log, const Tq205Status &status, const std::string &site_name,
                         const std::string &device_name);
// "QELTRO TQ205_<serial>_<first sample>.qdm" with the time in the fixed
// form, made safe for a file name.
std::string Tq205DefaultFileName(const Tq205Model &model, uint16_t serial, int64_t first_time);

// One read-out of request 5, made from a status copy: the read-out the
// shared layer runs into a document, a file or the live log.
class Tq205Readout : public LogReadout {
public:
    Tq205Readout(const Tq205Status &status, std::string site_name, std::string device_name);
    ~Tq205Readout() override;

    unsigned EmptyMessage() const override;
    std::string DocumentName() const override;
    std::string FileName() const override;
    DeviceRequest Request(bool emergency) override;
    void WriteRecords(CLogData &log) override;
    void WriteHeader(CLogData &log) override;

private:
    Tq205Status m_status;
    std::string m_site, m_device;
    Tq205EventNames m_events;
    tq205_log_request_t m_input{};
    tq205_log_t m_answer{};
};

// The name of the device object's embedded log, and such a log opened
// afresh and empty.
std::string Tq205EmbeddedName(const Tq205Model &model, uint16_t serial);
void Tq205OpenEmbeddedLog(CLogDataNoFile &log, const Tq205Model &model, uint16_t serial);
