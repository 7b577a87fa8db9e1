// The TQ-237 recorder and the TQ-423 hub: one device class over each
// model's table (Tq237Model). Their command rules (read-out, saving, the
// report sheet, erasing, the clock, factory settings, the firmware
// update), the windows of their device window, and the embedded log that
// mirrors the server's copy of their memory.
//
// The two recorders are one class (CDeviceTQ237) over one record per model
// (Tq237Model in Tq237Status.cpp): the places of the status record's fields,
// the string numbers, the channel and alarm kind tables (Tq237Kinds.cpp), the
// log record's reader, and the few functions where the hub's channels follow
// the devices on its inputs. Their pages (Tq237ValuePage.cpp,
// Tq237TreeRows.cpp), read-out (Tq237LogReadout.cpp) and alarm forms
// (Tq237AlarmForm.cpp) read only that record; no code tests which model it
// runs for.
#pragma once

#include <memory>
#include <optional>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/recorders/RecorderReport.h"
#include "qvxcwin/devices/recorders/Tq237Status.h"
#include "qvxcwin/logdata/CLogData.h"

class LogDataOpener;
class wxView;

class CDeviceTQ237 : public CDeviceModel {
public:
    // Command offsets in the block kTq237CommandBase.
    enum Command {
        kStatus = 1,
        kEditAlarms = 2,
        kConfigureWindows = 3,
        kReadLog = 4,
        kSaveLog = 5,
        kReport = 6,
        kSetClock = 7,
        kEditSettings = 8,
        kAlarmMemory = 9,
        kEraseMemory = 11,
        kUpdateFirmware = 12,
        kFactorySettings = 13,
    };

    CDeviceTQ237(qvxc_device_t *context, CSite *site, const Tq237Model &model = k_tq237_model);
    ~CDeviceTQ237() override;

    wxString GetWindowText(uint32_t window) override;
    bool IsWindowPresent(uint32_t window, int mode) override;

    const Tq237Model &Recorder() const { return m_model; }
    // A copy of the live status record, taken under the device lock;
    // nothing when the lock fails or the device has no record.
    std::optional<Tq237Status> CopyStatus();

    int GetMemoryState();
    bool HasLogData();
    // Firmware 1.890 or older has no alarm commands (the TQ-423's).
    bool IsAlarmFirmwareOld();
    bool IsFirmwareCurrent();

    // The commands.
    bool SetDeviceClock();
    // The clock request goes after delay_ms (a device restarting).
    bool SetDeviceClockAfter(int delay_ms);
    // "Ustawienia alarmów": the list dialog over a copy of the settings,
    // then request 10 with the alarm block.
    bool EditAlarms();
    // "Ustawienia": the settings dialog, request 3; on the hub, after a
    // change of an input's mode, the offer to set the thresholds.
    bool EditSettings();
    // "Pamięć alarmów": request 11, then the history dialog.
    bool ShowAlarmMemory();
    bool EraseMemory();
    bool ShowReport();
    // The dialogs its shared commands open: the program's, or a test's.
    RecorderDialogs &Dialogs() { return m_dialogs; }
    // The model's image loaded through request 13; then the clock, and
    // the TQ-237's warning or the hub's alarm rows cleared (that request's
    // result).
    bool UpdateFirmware();
    std::unique_ptr<LogReadout> MakeReadout(bool with_devices = true);
    bool ReadLog(LogDataOpener *opener = nullptr);
    bool SaveLog();

    // The embedded log follows the server's copy of the memory: a new last
    // record starts its fetch on a worker, a copy gone invalid empties it.
    void UpdateEmbeddedLog(const Tq237Status &status);
    void OnRefresh() override;
    LiveLog &Live() { return m_live; }
    // The newest record time the embedded log was asked for.
    int64_t m_lastRecordTime = 0;

private:
    const Tq237Model &m_model;
    RecorderDialogs m_dialogs;
    // Last: it ends the workers whose fetches use the rest.
    LiveLog m_live;
};

// The window ids of a channel's gauge, row and graph series; -1 for a
// window of no channel.
int Tq237WindowChannel(const Tq237Model &model, uint32_t window);
// The read-out is up to date: the remembered time not later than the last
// record, within 10 s of the device clock, and an interval under 10 s.
bool Tq237LogUpToDate(const Tq237Status &status, int64_t remembered);

// The device windows of the two models (CViewTQ237DataPP.cpp).
wxView *MakeTq237View();
wxView *MakeTq423View();
