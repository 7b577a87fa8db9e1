// The TQ-205 and TQ-226 device object: their command rules (mission start
// and stop, clock, erase, alarms, read-out, saving, report sheet, firmware
// update), the windows of their device window, and the texts their pages
// and the mission dialog take from the live status record. The two models
// are this one class over each model's tables (Tq205Model).
//
// The two recorders are one class over one table per model (Tq205Model in
// Tq205Status.cpp: strings, flag places, firmware, marshallers, the model row
// and the mission dialog).
//
// - Model rows and rules (CDeviceTQ205.cpp): the command table on each
//   model's base, k_rules (read-out, saving and the report sheet only with
//   data in memory states 2 and 3 and a non-empty live log; mission start in
//   states 1 and 2; stop in 3 to 5; erase in 2; alarms only when there are
//   some; the firmware update only for old firmware), the value windows, the
//   memory state as the command state and request 4 as the clock. The
//   handlers are what is truly the TQ-205's own: the mission start (its
//   warning, the ±59 s clock check, the dialog, erase before write), the
//   firmware update.
// - Kinds (Tq205Kinds.cpp): kinds 1..10 of the TQ-205, kinds 1..8 of the
//   TQ-226 with their own names and threshold messages.
// - Read-out (Tq205LogReadout.cpp): Tq205Readout is request 5 and its samples
//   into one series per channel with threshold lines and episodes; the
//   device's live log fetches it whenever the last sample changes.
// - Pages (Tq205TreeRows.cpp, Tq205ValuePage.cpp): the tree's row list over
//   Tq205Status (the TQ-226's display switch is a row its record has), the
//   values page's cells and graph plan under each model's page rules;
//   CViewTQ205DataPP is the sheet window over the two.
// - Mission dialog (Tq205MissionForm.cpp, CDialogTQ205Settings.cpp): the form
//   over the 132-byte settings block with the shared mission timing; the
//   dialog is a CFormDialog whose commit is the form's Apply; the TQ-226's
//   dialog is the same over its own control numbers.
#pragma once

#include <optional>

#include <memory>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/recorders/RecorderReport.h"
#include "qvxcwin/devices/recorders/Tq205Status.h"
#include "qvxcwin/logdata/CLogData.h"

class LogDataOpener;
class Tq205MissionForm;
struct FirmwareImage;

// The command table on a base: kTq205CommandBase or kTq226CommandBase.
const DeviceCommandRow *Tq205CommandTable(int32_t base);

class CDeviceTQ205 : public CDeviceModel {
public:
    // Command offsets in the model's block.
    enum Command {
        kStatus = 1,
        kReadLog = 2,
        kSaveLog = 3,
        kSetClock = 4,
        kStartMission = 5,
        kStopMission = 6,
        kEraseMemory = 7,
        kEmergencyReadLog = 8,
        kConfigureWindows = 9,
        kClearAlarms = 10,
        kReport = 11,
        kUpdateFirmware = 12,
    };

    CDeviceTQ205(qvxc_device_t *context, CSite *site, const Tq205Model &model = k_tq205_model);
    ~CDeviceTQ205() override;

    wxString GetWindowText(uint32_t window) override;
    bool IsWindowPresent(uint32_t window, int mode) override;

    const Tq205Model &Recorder() const { return m_model; }
    // A copy of the live status record, taken under the device lock;
    // nothing when the lock fails or the device has no record.
    std::optional<Tq205Status> CopyStatus();

    // Read from the live record.
    int GetMemoryState();
    bool IsRecording();
    bool HasAlarmsOrErrors();
    bool IsFirmwareCurrent();
    bool HasLogData();
    // "T1 - alarm dolny": the short channel name and the event.
    wxString GetChannelEventText(int channel, bool low, bool high, bool no_data);

    // The commands.
    bool EraseMemory(bool confirmed);
    bool AskAndEraseMemory() { return EraseMemory(false); }
    bool ClearAlarms();
    bool SynchronizeClock();
    bool StopMission();
    bool StartMission();
    bool ShowReport();
    // The dialogs its shared commands open: the program's, or a test's.
    RecorderDialogs &Dialogs() { return m_dialogs; }
    bool UpdateFirmware();
    // The log read-out and saving, over a read-out of the live status
    // (null without one).
    std::unique_ptr<LogReadout> MakeReadout();
    bool ReadLog();
    bool EmergencyReadLog();
    bool SaveLog();
    // The embedded log mirrors the device memory for the device window and
    // the report sheet: a new last sample starts its fetch on a worker, a
    // memory range gone invalid empties it.
    void UpdateEmbeddedLog(const Tq205Status &status);
    // A finished fetch is taken in, then the embedded log follows the
    // device memory.
    void OnRefresh() override;

    CLogDataNoFile &EmbeddedLog() { return m_live.Log(); }
    LiveLog &Live() { return m_live; }
    // The last sample time the embedded log was asked for.
    int m_lastSampleTime = 0;

protected:
    // The mission dialog; true on OK. Tests replace it.
    virtual bool RunMissionDialog(Tq205MissionForm &form);

private:
    const Tq205Model &m_model;
    RecorderDialogs m_dialogs;
    // Last: it ends the workers whose fetches use the rest.
    LiveLog m_live;
};

// The read-out commands over the shared read-out.
// Request 5 into the log: 0, or non-zero when the request failed or was
// cancelled (nothing written; a failure is shown). With emergency the
// server reads the whole memory again behind a cancellable progress
// dialog; without, the request runs on the calling thread.
int Tq205ReadLogRecords(CDeviceTQ205 &device, CLogData &log, bool emergency);
// "Historia pomiarów" and "Awaryjny odczyt historii pomiarów".
bool Tq205ReadLogToDocument(CDeviceTQ205 &device, bool emergency, LogDataOpener *opener = nullptr);
// "Zapis danych do pliku".
bool Tq205SaveLog(CDeviceTQ205 &device);

