// The TQ-212 device object: its command rules (read-out, saving, report
// sheet, mission stop, erase, clock, name, password, the service reset),
// the windows of its device window, the device password asked before a
// command, and the embedded log that mirrors the device memory.
//
// The TQ-212 (CDeviceTQ212.cpp) writes no window class: its property-sheet
// window is k_tq212_sheet (Tq212Pages.cpp, a SheetWindow over Tq212Status
// with its kinds, value cells, graph plan, state-line note and tree rows) and
// its status form is k_tq212_form (Tq212StatusForm.cpp, a FormWindow). Its
// own code is the device class (commands, the advisory device password of
// Tq212Password.cpp), the read-out (Tq212LogReadout.cpp) and three forms with
// thin windows: the mission settings on the shared mission timing
// (Tq212MissionForm.cpp) and the two service blocks as record forms
// (Tq212ServiceForms.cpp).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/recorders/RecorderReport.h"
#include "qvxcwin/devices/recorders/Tq212Status.h"

class LogDataOpener;
class Tq212ConfigForm;
class Tq212MissionForm;
class Tq212ServiceForm;

extern const DeviceModelInfo k_tq212_device;

class CDeviceTQ212 : public CDeviceModel {
public:
    // Command offsets in the model's block (kTq212CommandBase).
    enum Command {
        kForm = 1,
        kSetName = 2,
        kService = 3,
        kReadLog = 4,
        kSaveLog = 5,
        kConfig = 6,
        kSetTime = 7,
        kSetPassword = 8,
        kStartMission = 9,
        kStopMission = 10,
        kEraseMemory = 11,
        kClearName = 12,
        kReadLogAfterPowerLoss = 13,
        kServiceReset = 14,
        kConfigureWindows = 15,
        kStatus = 16,
        kReport = 17,
    };

    CDeviceTQ212(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model = k_tq212_device);
    ~CDeviceTQ212() override;

    wxString GetWindowText(uint32_t window) override;
    bool IsWindowPresent(uint32_t window, int mode) override;

    // A copy of the live status record, taken under the device lock;
    // nothing when the lock fails or the device has no record.
    std::optional<Tq212Status> CopyStatus();

    // Read from the live record.
    int GetState();
    bool IsMissionActive();
    bool IsMemoryErased();
    // Stopped or logging with data, and the embedded log holds some.
    bool HasLogData();

    // The device password before a command: true when the device has none,
    // when the configuration remembers it for this device (unless
    // ask_always), or when the user types it; a wrong one is refused with
    // message 1.
    bool CheckPassword(bool ask_always);

    // The commands.
    bool StartMission();
    bool StopMission();
    bool EraseMemory(bool confirmed);
    bool AskAndEraseMemory() { return EraseMemory(false); }
    bool SetTime();
    bool SetName();
    bool ClearName();
    bool SetPassword();
    bool ServiceReset();
    // The status form window: the command has no menu row, yet is served
    // with or without the link.
    bool OpenForm();
    // "Serwis - Dane konfiguracyjne" and "Serwis - Dane kalibracyjne": the
    // block read, edited and written back.
    bool Config();
    bool Service();
    bool ShowReport();
    // The dialogs its shared commands open: the program's, or a test's.
    RecorderDialogs &Dialogs() { return m_dialogs; }
    bool ReadLog() { return ReadLogTo(nullptr, false); }
    bool ReadLogAfterPowerLoss() { return ReadLogTo(nullptr, true); }
    // Into a log-data document of the opener (null: the application's).
    bool ReadLogTo(LogDataOpener *opener, bool after_power_loss);
    bool SaveLog();
    std::unique_ptr<LogReadout> MakeReadout(bool after_power_loss = false);

    // The embedded log follows the device memory: a new last record starts
    // its fetch on a worker, a memory without records empties it.
    void UpdateEmbeddedLog(const Tq212Status &status);
    void OnRefresh() override;
    LiveLog &Live() { return m_live; }

protected:
    // The user's answers; tests replace them. Each true on OK.
    virtual bool AskPassword(std::string &password, bool &remember);
    virtual bool AskName(wxString &name, int maximum);
    virtual bool AskNewPassword(uint16_t serial, std::string &password);
    virtual bool RunConfigDialog(Tq212ConfigForm &form);
    virtual bool RunMissionDialog(Tq212MissionForm &form);
    virtual bool RunServiceDialog(Tq212ServiceForm &form);

private:
    // Link check and password, the start of nearly every command.
    bool Ready() { return CheckCommunication() && CheckPassword(false); }
    // Request 3: the recorder's clock to the computer's time.
    bool SendClock();
    // A request whose answer is a record.
    template <typename T>
    bool Read(uint32_t code, unsigned caption, T &record, int (*marshal)(bbuf_t *, marshal_mode_t, T *));
    // The service dialogs' refusals while a mission runs or data remain.
    bool ServiceAllowed(unsigned active_message);

    uint32_t m_lastRecordTime = 0;
    RecorderDialogs m_dialogs;
    // Last: it ends the workers whose fetches use the rest.
    LiveLog m_live;
};
