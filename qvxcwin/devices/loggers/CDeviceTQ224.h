// The TQ-224 logger: its command table and rules over the logger family's
// memory states, and the commands that are its own (mission start and
// stop, the read-outs, the clock, memory and name erasing, its windows).
//
// The TQ-224 (CDeviceTQ224.cpp) is the family's worked example: its rules
// over the memory states, its status and information windows as FormWindows
// (Tq224Status.cpp), its read-out (Tq224Readout.cpp, the loggers'
// ReadoutPolicy: gaps end an interval before their sample, alarms at the
// sample back inside), its mission form (Tq224MissionForm.cpp) and its value
// dialogs (Tq224Forms.cpp: the thresholds as a RecordForm, the descriptions,
// the settings with their chain rule).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/records/tq224_records.h"
#include "qvxcwin/devices/loggers/LoggerModel.h"
#include "qvxcwin/devices/loggers/Tq224Readout.h"
#include "qvxcwin/devices/loggers/Tq224Status.h"

struct tq224_mission_start_t;
struct tq224_alarms_t;
struct tq224_desc_t;
struct tq224_settings_t;

// The TQ-224's texts: its commands, progress captions and messages.
enum Tq224Text : unsigned {
    kTq224StartMissionCommand = 1354, kTq224ReadLogCommand = 1621, kTq224StopMissionCommand = 1628,
    kTq224EraseMemoryCommand = 1629, kTq224NameCommand = 1635, kTq224SetClockCommand = 1639,
    kTq224SaveLogCommand = 1641, kTq224SettingsCommand = 1643, kTq224AlarmsCommand = 1644,
    kTq224EraseNameCommand = 1645, kTq224DescriptionsCommand = 1661, kTq224InfoCommand = 1668,
    kTq224ErasingMemory = 1633, kTq224WritingIdent = 1636, kTq224StartingMission = 1637,
    kTq224StoppingMission = 1638, kTq224ReadingIdent = 1646, kTq224WritingSettings = 1648,
    kTq224WritingDescriptions = 1663,
    kTq224StartErasesQuestion = 1634,      // "Uruchomienie misji spowoduje nieodwracalne usunięcie ..."
    kTq224ClockNeedsEmpty = 1640,          // "Aby ustawić czas, skasuj pamięć rejestratora"
    kTq224SettingsEraseQuestion = 1647,    // "Zmiana ustawień spowoduje nieodwracalne usunięcie ..."
    kTq224AlarmsEraseQuestion = 1649,      // "Zmiana progów alarmowych spowoduje nieodwracalne usunięcie ..."
    kTq224DescriptionsEraseQuestion = 1662,
    kTq224StopBeforeStart = 5247,          // "W celu wystartowania nowej rejestracji należy najpierw ..."
    kTq224ClockDiffersQuestion = 5248,     // "Różnica czasu wskazań zegara w rejestratorze i komputerze ..."
    kTq224NoMission = 5249,                // "Aktualnie brak trwającej rejestracji"
    kTq224StopQuestion = 5250,             // "Czy na pewno chcesz zatrzymać rejestrację danych ?..."
    kTq224SetClockQuestion = 5251,         // "Synchronizacja zegara spowoduje ustawienie czasu ..."
    kTq224EraseNameQuestion = 5252,        // "Czy na pewno skasować nazwę rejestratora TQ-224 ?"
    kTq224NameNeedsEmpty = 5253,           // "Zmiana nazwy rejestratora przy zapisanej pamięci nie jest możliwa..."
};

// The TQ-224's value dialogs; each device holds its own set.
struct Tq224Dialogs {
    std::function<bool(const wxString &device_name, tq224_mission_start_t &)> mission;
    std::function<bool(unsigned serial, tq224_alarms_t &)> alarms;
    std::function<bool(const wxString &device_name, tq224_desc_t &)> descriptions;
    std::function<bool(const wxString &device_name, tq224_settings_t &)> settings;
    // The name (CP1250) of a device of the serial number.
    std::function<bool(unsigned serial, std::string &name)> name;
};

class CDeviceTQ224 : public LoggerModel<Tq224Status, Tq224CopyStatus, Tq224Readout> {
public:
    enum Command : int32_t {
        kStatus = 1, kInfo = 2, kAlarms = 3, kReadLog = 4, kSaveLog = 5, kName = 6, kSetClock = 7,
        kSettings = 8, kStartMission = 9, kStopMission = 10, kEraseMemory = 11, kEraseName = 12,
        kDescriptions = 13,
    };
    using LoggerModel::LoggerModel;

    bool OpenInfo();
    bool StartMission();
    bool StopMission();
    bool EraseMemory();
    bool SynchronizeClock();
    bool EraseName();
    bool WriteAlarms();
    bool WriteDescriptions();
    bool WriteSettings();
    bool WriteName();

    // The dialogs its commands open: the program's, or a test's.
    Tq224Dialogs &Dialogs() { return m_dialogs; }
    // The name dialog's capacity: the identifier's 256 less 2.
    static constexpr int k_name_capacity = TQ224_TEXT_MAX - 2;

private:
    // A write that loses a kept registration: the question, the dialog, the
    // erase, the write.
    bool WriteLosingData(unsigned question, const std::function<bool(const Tq224Status &)> &dialog,
                         const RequestArgs &write);
    static Tq224Dialogs ProgramDialogs();
    Tq224Dialogs m_dialogs = ProgramDialogs();
};

extern const DeviceModelInfo k_tq224_device;
