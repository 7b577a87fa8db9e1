// The log read-out of the TQ-205 and its sibling TQ-226: the samples of
// request 5 become a log (one series per channel with its descriptor,
// threshold lines, software-alarm episodes of the low and high alarms and
// of the gaps, header texts), opened as a log-data document, saved as a new
// ".qdm" file, or kept as the device object's embedded log.
//
// The conversion itself (records in, log entries out) takes no window and
// no device; the commands around it run the request and the dialogs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/records/tq205_records.h"
#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/logdata/CLogData.h"

class CDeviceGeneric;
class LogDataOpener;

// The fields of a status record that the read-out reads (the TQ-226 record
// differs from the TQ-205 one only in fields it does not read).
struct Tq205ReadoutStatus {
    uint16_t serial = 0;
    std::array<uint8_t, TQ205_CHANNELS> kinds{};
    uint8_t memory_empty = 0;
    uint8_t mission_active = 0;
    uint8_t valid = 0;
    tq205_settings_t settings{};
    tq205_memory_summary_t memory{};
};
// What differs between the two models.
struct Tq205Model {
    const char *type;           // header "type" and file-name prefix
    const char *embedded_name;  // name of the embedded log, with the serial
    unsigned log_name_id;       // name of a read-out's log, with the serial
    uint8_t max_kind;           // channel kinds the model knows: 1..max_kind
    qvxc_marshal_fn log_request;
    qvxc_marshal_fn log_records;
    // The read-out's fields of the model's status record.
    Tq205ReadoutStatus (*status_of)(const void *status);
};
extern const Tq205Model kTq205Model;
extern const Tq205Model kTq226Model;

Tq205ReadoutStatus Tq205ReadoutStatusOf(const tq205_status_t &status);
Tq205ReadoutStatus Tq205ReadoutStatusOf(const tq226_status_t &status);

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
void Tq205WriteSamples(CLogData &log, const Tq205Model &model, const Tq205ReadoutStatus &status,
                       const tq205_log_t &answer);
// The header texts; site and device names in CP1250.
void Tq205WriteLogHeader(CLogData &log, const Tq205Model &model, const Tq205ReadoutStatus &status,
                         const std::string &site_name, const std::string &device_name);
// "QELTRO TQ205_<serial>_<first sample>.qdm" with the time in the fixed
// form, made safe for a file name.
std::string Tq205DefaultFileName(const Tq205Model &model, uint16_t serial, int64_t first_time);

// The memory state 1..5: off, stopped with data, recording, waiting for
// the start key, planned start.
int Tq205MemoryStateOf(const Tq205ReadoutStatus &status);

// ---- The commands, on a device object of the model ----

// The live status, copied under the device lock; false when it cannot be
// locked (shown).
bool Tq205CopyStatus(CDeviceGeneric &device, const Tq205Model &model, Tq205ReadoutStatus *out);
// Request 5 into the log: 0, or non-zero when the request failed or was
// cancelled (nothing written). With emergency the server reads the whole
// memory again behind a cancellable progress dialog; without, the request
// runs on the calling thread. A failure's message is left to the caller.
int Tq205ReadLogRecords(CDeviceGeneric &device, const Tq205Model &model, CLogData &log, bool emergency);
// "Historia pomiarów" and "Awaryjny odczyt historii pomiarów": the log
// opened as a log-data document. Every failure is shown and leaves the
// data set as it was. The opener is the application's unless one is given.
bool Tq205ReadLogToDocument(CDeviceGeneric &device, const Tq205Model &model, bool emergency,
                            LogDataOpener *opener = nullptr);
// "Zapis danych do pliku".
bool Tq205SaveLog(CDeviceGeneric &device, const Tq205Model &model);

// The device object's embedded log, kept in step with the device memory.
struct Tq205EmbeddedLog {
    CLogDataNoFile log;
    int64_t last_sample = 0;  // last sample time the log was built for
};
void Tq205OpenEmbeddedLog(Tq205EmbeddedLog &embedded, const Tq205Model &model, uint16_t serial);
// Rebuilds the log when the status's last sample time changed or the
// memory range went invalid. A failure leaves the log empty.
void Tq205UpdateEmbeddedLog(CDeviceGeneric &device, const Tq205Model &model, Tq205EmbeddedLog &embedded,
                            const Tq205ReadoutStatus &status);
