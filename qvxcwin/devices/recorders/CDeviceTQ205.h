// The TQ-205 device object: its commands (mission start and stop, clock,
// erase, alarms, read-out, saving, report sheet, firmware update), the
// windows of its device window, and the texts its pages and the mission
// dialog take from the live status record. The TQ-226 is the same class
// over the other model's data (Tq205Model).
#pragma once

#include <optional>

#include "qvxcwin/app/CDeviceGeneric.h"
#include "qvxcwin/devices/recorders/Tq205Status.h"
#include "qvxcwin/logdata/CLogData.h"

class Tq205MissionForm;
struct FirmwareImage;

// The command table on a base: 20500 for the TQ-205, 22600 for the TQ-226.
const DeviceCommandRow *Tq205CommandTable(int32_t base);

class CDeviceTQ205 : public CDeviceGeneric {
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

    CDeviceTQ205(qvxc_device_t *context, CSite *site);
    ~CDeviceTQ205() override;

    const DeviceCommandRow *GetCommandTable() override;
    bool IsCommandEnabled(int32_t command) override;
    bool OnCommand(int32_t command) override;
    const DeviceWindowRow *GetWindowTable() override;
    wxString GetWindowText(uint32_t window) override;
    bool IsWindowPresent(uint32_t window, int mode) override;

    const Tq205Model &Model() const { return m_model; }
    // A copy of the live status record, taken under the device lock;
    // nothing when the lock fails or the device has no record.
    std::optional<Tq205Status> CopyStatus();

    // Read from the live record.
    int GetMemoryState();
    bool IsRecording();
    bool HasAlarmsOrErrors();
    bool IsFirmwareCurrent();
    // "T1 - alarm dolny": the short channel name and the event.
    wxString GetChannelEventText(int channel, bool low, bool high, bool no_data);

    // Read from a copy.
    static wxString GetMemoryStateText(const Tq205Status &status) { return status.GetMemoryStateText(); }
    static wxString GetMissionStartText(const Tq205Status &status) { return status.GetMissionStartText(); }
    static wxString GetMissionStopText(const Tq205Status &status) { return status.GetMissionStopText(); }
    static wxString GetLogRangeText(const Tq205Status &status) { return status.GetLogRangeText(); }
    static int GetStatusMessages(const Tq205Status &status, wxString &out) { return status.GetStatusMessages(out); }
    static bool HasAccelerometer(const Tq205Status &status) { return status.HasAccelerometer(); }
    static int GetAlarmState(const Tq205Status &status) { return status.GetAlarmState(); }
    wxString GetChannelName(const uint8_t kinds[8], const uint8_t settings[132], int channel, bool short_form,
                            bool lower_first) const {
        return Tq205ChannelName(m_model, kinds, settings, channel, short_form, lower_first);
    }
    static int32_t DecodeLightLevel(uint16_t code) { return Tq205DecodeLightLevel(code); }
    static uint16_t EncodeLightLevel(int32_t level) { return Tq205EncodeLightLevel(level); }

    // The commands.
    bool EraseMemory(bool confirmed);
    bool ClearAlarms();
    bool SynchronizeClock();
    // Request 4 with the computer's time when the request is sent, after
    // delay_ms.
    bool SetClock(int delay_ms);
    bool StopMission();
    bool StartMission();
    bool ShowReport();
    bool UpdateFirmware();
    // The log read-out and saving, and the embedded log that mirrors the
    // device memory for the device window and the report sheet.
    bool ReadLog();
    bool EmergencyReadLog();
    bool SaveLog();
    void UpdateEmbeddedLog(const Tq205Status &status);

    CLogDataNoFile &EmbeddedLog() { return m_embeddedLog; }
    int m_lastSampleTime = 0;

protected:
    CDeviceTQ205(qvxc_device_t *context, CSite *site, const Tq205Model &model);
    // The mission dialog; true on OK. Tests replace it.
    virtual bool RunMissionDialog(Tq205MissionForm &form);
    // The model's firmware image.
    virtual FirmwareImage GetFirmwareImage();

private:
    bool Ask(unsigned id, long icon, bool no_default = false);
    bool Tell(unsigned id, long icon = wxICON_ERROR);
    // A request without input.
    bool Send(uint32_t code, unsigned caption);
    int64_t ComputerTime();

    const Tq205Model &m_model;
    CLogDataNoFile m_embeddedLog;
};
