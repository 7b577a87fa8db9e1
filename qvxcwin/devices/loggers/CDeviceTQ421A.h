// The ZO-421V logger: its command table and rules over the logger family's
// memory states, and the commands that are its own (mission start and
// stop, the read-outs, the clock, the panel settings and alarm thresholds
// written as one setup record, memory and name erasing).
//
// The ZO-421V (CDeviceTQ421A.cpp) is its tables and what is its own: the
// device types and the 106 channel kinds (Tq421aKinds.cpp), the commands over
// the family's memory states, its setup writes (thresholds and panel settings
// are one record, erased first while data are kept), its read-out
// (Tq421aReadout.cpp: a series per channel and kind, 16 alarm slots through
// the loggers' episode tracker, every panel marker no value), its window
// (Tq421aWindow.cpp, a FormWindow whose rows follow each channel's device
// type) and its dialogs (Tq421aAlarms.cpp with a row table per device type,
// Tq421aDialogs.cpp).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/records/tq421a_records.h"
#include "qvxcwin/devices/loggers/LoggerModel.h"
#include "qvxcwin/devices/loggers/Tq421aReadout.h"
#include "qvxcwin/devices/loggers/Tq421aStatus.h"

// What the mission-start dialog edits.
struct Tq421aMissionChoice {
    int interval = 1;         // minutes, 1-255 once accepted
    std::string description;  // CP1250, at most the capacity
    bool buzzer_on = false, keypad_off_locked = false, rollover = false, battery_saving = false,
         keypad_start = false, keypad_stop = false;
};

// The ZO-421V's texts: its commands, progress captions and messages.
enum Tq421aText : unsigned {
    kTq421aSettingsCommand = 1432, kTq421aAlarmsCommand = 1433, kTq421aReadLogCommand = 1435,
    kTq421aStartMissionCommand = 1436, kTq421aStopMissionCommand = 1437, kTq421aSaveLogCommand = 1438,
    kTq421aEraseMemoryCommand = 1439, kTq421aNameCommand = 1440, kTq421aSetClockCommand = 1441,
    kTq421aEraseNameCommand = 1442,
    kTq421aWritingSetup = 1016, kTq421aReadingIdent = 1476, kTq421aWritingIdent = 1477,
    kTq421aErasingMemory = 1480, kTq421aStartingMission = 1481, kTq421aStoppingMission = 1482,
    kTq421aSettingsEraseQuestion = 1553,  // "Zmiana ustawień spowoduje nieodwracalne usunięcie ..."
    kTq421aAlarmsEraseQuestion = 1554,    // "Zmiana progów alarmowych spowoduje nieodwracalne usunięcie ..."
    kTq421aClockNeedsEmpty = 1556,        // "Aby ustawić czas, skasuj pamięć rejestratora"
    kTq421aStartErasesQuestion = 1557,    // "Uruchomienie misji spowoduje nieodwracalne usunięcie ..."
    kTq421aEraseRunningQuestion = 5217,   // "Skasowanie pamięci rejestratora spowoduje zatrzymanie ..."
    kTq421aEraseQuestion = 5218,          // "Skasowanie pamięci rejestratora spowoduje nieodwracalne ..."
    kTq421aNameNeedsEmpty = 5219,         // "Zmiana nazwy rejestratora przy zapisanej pamięci nie jest możliwa..."
    kTq421aSetClockQuestion = 5222,       // "Synchronizacja zegara spowoduje ustawienie czasu ..."
    kTq421aStopBeforeStart = 5223,        // "W celu wystartowania nowej rejestracji należy najpierw ..."
    kTq421aStopQuestion = 5224,           // "Czy na pewno chcesz zatrzymać rejestrację danych ?..."
    kTq421aClockDiffersQuestion = 5227,   // "Różnica czasu wskazań zegara w rejestratorze i komputerze ..."
    kTq421aEraseNameQuestion = 5229,      // "Czy na pewno skasować nazwę rejestratora ZO-421V ?"
    kTq421aNoMission = 5230,              // "Aktualnie brak trwającej rejestracji"
    kTq421aTypesChangedQuestion = 5233,   // "Po zmianie typu urządzeń dołączonych do panelu, progi ..."
};

// The ZO-421V's value dialogs; each device holds its own set.
struct Tq421aDialogs {
    std::function<bool(unsigned serial, int capacity, Tq421aMissionChoice &)> mission;
    // The options and device types of the setup; types_changed when the
    // user changed either type list.
    std::function<bool(const wxString &device_name, tq421a_alarms_t &setup, bool &types_changed)> settings;
    // The thresholds and switch alarms of the setup, by its device types.
    std::function<bool(tq421a_alarms_t &setup)> alarms;
    // The name (CP1250) of a device of the serial number.
    std::function<bool(unsigned serial, std::string &name)> name;
};

class CDeviceTQ421A : public LoggerModel<Tq421aStatus, Tq421aCopyStatus, Tq421aReadout> {
public:
    enum Command : int32_t {
        kStatus = 1, kAlarms = 2, kReadLog = 4, kSaveLog = 5, kName = 6, kSetClock = 7, kSettings = 8,
        kStartMission = 9, kStopMission = 10, kEraseMemory = 11, kEraseName = 12,
    };
    using LoggerModel::LoggerModel;

    bool StartMission();
    bool StopMission();
    bool EraseMemory();
    bool SynchronizeClock();
    bool EraseName();
    bool WriteAlarms();
    bool WriteSettings();
    bool WriteName();

    // The dialogs its commands open: the program's, or a test's.
    Tq421aDialogs &Dialogs() { return m_dialogs; }
    static constexpr int k_name_capacity = k_tq421a_ident_capacity;

private:
    // The question when the memory is not empty, the dialog over the
    // setup, the erase while data are kept, the setup's write.
    bool WriteSetup(unsigned question, const std::function<bool(const Tq421aStatus &, tq421a_alarms_t &)> &dialog);
    static Tq421aDialogs ProgramDialogs();
    Tq421aDialogs m_dialogs = ProgramDialogs();
};

extern const DeviceModelInfo k_tq421a_device;
