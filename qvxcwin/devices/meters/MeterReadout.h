// The log read-out of the meters over the shared read-out: each model turns
// its answer (one sample list per logged quantity, the events, the
// thresholds the meter held for its log) into channels; a channel writes
// its samples as a record series and the periods below its lower and above
// its upper threshold as alarm series. The conversion takes no window and
// no device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/records/tq231_records.h"
#include "common/records/tq241_records.h"
#include "common/records/tq246_records.h"
#include "common/records/tq251_records.h"
#include "common/records/tq251v2_records.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/logdata/ReadoutEpisodes.h"

// "< -1.50", "> 25.5": a threshold held with unit_decimals decimals shown
// with shown decimals (the lower digits cut off).
std::string MeterThresholdText(bool low, int32_t threshold, int unit_decimals, int shown_decimals);

// A channel of a meter's read-out. Thresholds are in the unit the samples
// are compared in, and are shown in the unit the samples are stored in.
struct MeterChannelSetup {
    std::string name = "";                 // the series (CP1250)
    const char *descriptor = nullptr;      // of its samples
    const char *precise_descriptor = nullptr;  // of precise samples, in "<name> (prec)"
    bool alarms = false;                   // whether periods are found at all
    int32_t low = 0, high = 0;
    int unit_decimals = 1;  // of the thresholds as compared
    int shown_decimals = 1;
};

// The names of the two alarm series of a channel: its name, a blank and
// "Alarm dolny" / "Alarm górny" (CP1250), loaded once per read-out.
struct MeterAlarmNames {
    std::string low, high;
    static MeterAlarmNames Load();
};

class MeterChannel {
public:
    MeterChannel(MeterChannelSetup setup, const MeterAlarmNames &names);

    // One sample in list order: its stored cell, the value compared with
    // the thresholds, whether it has no value, whether it is precise.
    void Sample(CLogData &log, uint32_t time, uint32_t cell, int32_t compared, bool bad, bool precise = false);
    // Closes the open periods at the last sample with a value and writes
    // every lower period, then every upper one.
    void Finish(CLogData &log);

private:
    MeterChannelSetup m_setup;
    std::string m_preciseName, m_lowName, m_highName;
    ReadoutEpisodeTracker m_tracker;
    qdb_entry_t *m_series = nullptr;
    qdb_entry_t *m_precise = nullptr;
};

// The answers into a log: the channels, their periods and the two event
// series. The TQ-241 and TQ-251 store their temperatures by the panel's
// resolution at the time of the read-out.
void Tq231WriteRecords(CLogData &log, const tq231_log_t &answer, const MeterAlarmNames &names);
void Tq241WriteRecords(CLogData &log, const tq241_log_t &answer, bool high_resolution, const MeterAlarmNames &names);
void Tq251WriteRecords(CLogData &log, const tq251_log_t &answer, bool high_resolution, const MeterAlarmNames &names);
// The TQ-246 and TQ-251v2: one sample list per channel; the temperatures
// by the panel's resolution when the read-out starts.
void Tq246WriteRecords(CLogData &log, const tq246_log_t &answer, bool high_resolution, const MeterAlarmNames &names);
void Tq251v2WriteRecords(CLogData &log, const tq251v2_log_t &answer, bool high_resolution,
                         const MeterAlarmNames &names);

// The header texts of a meter's log; "type" is the model's type text.
struct MeterHeader {
    std::string site = "", device = "";  // CP1250; the site may be empty
    std::string type = "";
    uint16_t serial = 0;
    uint8_t fw_major = 0, fw_minor = 0;
    std::string version = "";  // the "version" text in place of major.minor
};
void WriteMeterHeader(CLogData &log, const MeterHeader &header);

// A model's names of its read-out.
struct MeterReadoutInfo {
    unsigned title = 0;                  // the log's name with the serial number
    const char *type = nullptr;          // the "type" text with the panel version
    const char *precise_type = nullptr;  // the same for a precision panel (null: type)
    const char *file_type = nullptr;     // the default file name's start
    // A panel with options: "type" is "QELTRO " and its type text of this
    // model (MeterOptionTypeText), "version" the firmware as "%d.%03d".
    const char *option_model = nullptr;
};

// What a meter's read-out shares: the empty-memory message, the names, the
// header, the progress dialog with Cancel and its percentage reports.
class MeterLogReadout : public LogReadout {
public:
    MeterLogReadout(CDeviceMeter &device, const MeterStatus &status, const MeterReadoutInfo &info);

    unsigned EmptyMessage() const override;
    std::string DocumentName() const override;
    std::string FileName() const override;
    void WriteHeader(CLogData &log) override;
    ReadoutRun Run(bool) const override { return ReadoutRun::kProgressCancellable; }
    bool OnProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data) override;

protected:
    MeterStatus m_status;
    MeterAlarmNames m_names;

private:
    MeterReadoutInfo m_info;
    MeterHeader m_header;
};

// The models' read-outs, made from a status copy.
std::unique_ptr<LogReadout> MakeTq231Readout(CDeviceMeter &device, const MeterStatus &status);
std::unique_ptr<LogReadout> MakeTq241Readout(CDeviceMeter &device, const MeterStatus &status);
std::unique_ptr<LogReadout> MakeTq251Readout(CDeviceMeter &device, const MeterStatus &status);
std::unique_ptr<LogReadout> MakeTq246Readout(CDeviceMeter &device, const MeterStatus &status);
std::unique_ptr<LogReadout> MakeTq251v2Readout(CDeviceMeter &device, const MeterStatus &status);
