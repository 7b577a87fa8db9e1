// The log read-out of the TQ-205 and its sibling TQ-226: the samples of
// request 5 become a log (one series per channel with its descriptor,
// threshold lines, software-alarm episodes of the low and high alarms and
// of the gaps, header texts), opened as a log-data document, saved as a new
// ".qdm" file, or kept as the device object's embedded log.
//
// The conversion itself (records in, log entries out) takes no window and
// no device; the commands around it run the request and the dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "common/records/tq205_records.h"
#include "qvxcwin/devices/recorders/Tq205Status.h"
#include "qvxcwin/logdata/CLogData.h"

class CDeviceTQ205;
class LogDataOpener;

// Descriptor string of a channel kind, nullptr for a kind the model does
// not read out.
const char *Tq205ChannelDescriptor(const Tq205Model &model, uint8_t kind);

// A sample's value: the cell stored in the series, the value compared with
// the thresholds, and whether it is a measurement at all.
struct Tq205SampleValue {
    uint32_t cell;
    int32_t value;
    bool bad;
};
Tq205SampleValue Tq205ValueOf(uint8_t kind, uint16_t raw);
// A threshold of the settings in the channel's stored units.
int32_t Tq205ThresholdOf(uint8_t kind, int16_t setting);
// The episode text of a threshold: "< 10.0", "> -1.25", "< 3.600".
std::string Tq205ThresholdText(uint8_t kind, bool low, int32_t threshold);

// The samples of an answer into the log, with lines and episodes; the
// names come from the status (its channel kinds and settings).
void Tq205WriteSamples(CLogData &log, const Tq205Status &status, const tq205_log_t &answer);
// The header texts; site and device names in CP1250.
void Tq205WriteLogHeader(CLogData &log, const Tq205Status &status, const std::string &site_name,
                         const std::string &device_name);
// "QELTRO TQ205_<serial>_<first sample>.qdm" with the time in the fixed
// form, made safe for a file name.
std::string Tq205DefaultFileName(const Tq205Model &model, uint16_t serial, int64_t first_time);

// ---- The commands, on a device object of the model ----

// Request 5 into the log: 0, or non-zero when the request failed or was
// cancelled (nothing written; a failure is shown). With emergency the
// server reads the whole memory again behind a cancellable progress
// dialog; without, the request runs on the calling thread.
int Tq205ReadLogRecords(CDeviceTQ205 &device, CLogData &log, bool emergency);
// "Historia pomiarów" and "Awaryjny odczyt historii pomiarów": the log
// opened as a log-data document. Every failure is shown and leaves the
// data set as it was. The opener is the application's unless one is given.
bool Tq205ReadLogToDocument(CDeviceTQ205 &device, bool emergency, LogDataOpener *opener = nullptr);
// "Zapis danych do pliku".
bool Tq205SaveLog(CDeviceTQ205 &device);

// The device object's embedded log, opened afresh and empty.
void Tq205OpenEmbeddedLog(CLogDataNoFile &log, const Tq205Model &model, uint16_t serial);
// Rebuilds the embedded log when the status's last sample time differs
// from the one it was built for, or the memory range went invalid. A
// failure leaves the log empty and shows nothing (it runs at every
// refresh).
void Tq205UpdateEmbeddedLog(CDeviceTQ205 &device, const Tq205Status &status);
