// The TQ-414 logger: its command table and rules over the logger family's
// memory states, and the commands that are its own (mission start and
// stop, the read-outs, thresholds, name, clock, memory and name erasing).
//
// The TQ-414 (CDeviceTQ414.cpp) is the family's smallest: its rules (name,
// clock, thresholds and both erasures whatever the memory holds), its window
// as a FormWindow (Tq414Status.cpp), its hourly read-out through
// LoggerEpisodes (Tq414Readout.cpp) and its thresholds as a RecordForm
// (Tq414Alarms.cpp).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/records/tq414_records.h"
#include "qvxcwin/devices/loggers/LoggerModel.h"
#include "qvxcwin/devices/loggers/Tq414Readout.h"
#include "qvxcwin/devices/loggers/Tq414Status.h"

// The TQ-414's texts: its commands, progress captions and messages.
enum Tq414Text : unsigned {
    kTq414StartMissionCommand = 1669, kTq414ReadLogCommand = 1685, kTq414StopMissionCommand = 1692,
    kTq414EraseMemoryCommand = 1693, kTq414NameCommand = 1699, kTq414SetClockCommand = 1703,
    kTq414SaveLogCommand = 1705, kTq414AlarmsCommand = 1708, kTq414EraseNameCommand = 1709,
    kTq414ErasingMemory = 1697, kTq414WritingIdent = 1700, kTq414StartingMission = 1701,
    kTq414StoppingMission = 1702, kTq414ReadingIdent = 1710,
    kTq414StartErasesQuestion = 1698,    // "Uruchomienie misji spowoduje nieodwracalne usunięcie ..."
    kTq414EraseRunningQuestion = 5259,   // "Skasowanie pamięci rejestratora spowoduje zatrzymanie ..."
    kTq414EraseQuestion = 5260,          // "Skasowanie pamięci rejestratora spowoduje nieodwracalne ..."
    kTq414StopBeforeStart = 5261,        // "W celu wystartowania nowej rejestracji należy najpierw ..."
    kTq414ClockDiffersQuestion = 5262,   // "Różnica czasu wskazań zegara w rejestratorze i komputerze ..."
    kTq414NoMission = 5263,              // "Aktualnie brak trwającej rejestracji"
    kTq414StopQuestion = 5264,           // "Czy na pewno chcesz zatrzymać rejestrację danych ?..."
    kTq414SetClockQuestion = 5265,       // "Synchronizacja zegara spowoduje ustawienie czasu ..."
    kTq414EraseNameQuestion = 5266,      // "Czy na pewno skasować nazwę rejestratora TQ-414 ?"
};

// The TQ-414's dialogs; each device holds its own set.
struct Tq414Dialogs {
    std::function<bool(unsigned serial, tq414_alarms_t &)> alarms;
    // The name (CP1250) of a device of the serial number.
    std::function<bool(unsigned serial, std::string &name)> name;
};

class CDeviceTQ414 : public LoggerModel<Tq414Status, Tq414CopyStatus, Tq414Readout> {
public:
    enum Command : int32_t {
        kStatus = 1, kAlarms = 3, kReadLog = 4, kSaveLog = 5, kName = 6, kSetClock = 7,
        kStartMission = 9, kStopMission = 10, kEraseMemory = 11, kEraseName = 12,
    };
    using LoggerModel::LoggerModel;

    bool StartMission();
    bool StopMission();
    bool EraseMemory();
    bool SynchronizeClock();
    bool EraseName();
    bool WriteAlarms();
    bool WriteName();

    // The dialogs its commands open: the program's, or a test's.
    Tq414Dialogs &Dialogs() { return m_dialogs; }
    // The name dialog's capacity: the identifier's 256 less 2.
    static constexpr int k_name_capacity = TQ224_TEXT_MAX - 2;

private:
    static Tq414Dialogs ProgramDialogs();
    Tq414Dialogs m_dialogs = ProgramDialogs();
};

extern const DeviceModelInfo k_tq414_device;
