// The TQ-217 logger: its command table and rules over its memory states
// (the family's three and its own two), and the commands that are its own
// (read-out, save, clock, name, mission start and stop, memory and name
// erasing).
//
// The TQ-217 (CDeviceTQ217.cpp) adds its two states of a mission not yet
// logging (4 waiting for the key, 5 in its start delay) to the family's three
// (Tq217Status.cpp, with its variant table: model texts, capacities,
// threshold ranges, read-out request). Its read-out (Tq217Readout.cpp) uses
// the layer's default ReadoutPolicy (alarms end an interval before the sample
// back inside, gaps reach the sample that ends them) and writes its threshold
// series itself, in the device's order; its window is a FormWindow
// (Tq217Window.cpp); its mission start (Tq217MissionForm.cpp) is a RecordForm
// over the 40-byte settings record on the shared MissionTiming (a duration of
// at least one interval and at most 65535 of them), with the description
// beside it; its measuring period and emergency read-out dialogs are
// Tq217MeasureRate.cpp (a RecordForm) and Tq217LogRestore.cpp.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "qvxcwin/devices/loggers/LoggerModel.h"
#include "qvxcwin/devices/loggers/Tq217LogRestore.h"
#include "qvxcwin/devices/loggers/Tq217MissionForm.h"
#include "qvxcwin/devices/loggers/Tq217Status.h"

// The TQ-217's texts: its commands, progress captions and messages.
enum Tq217Text : unsigned {
    kTq217MeasureRateCommand = 1078, kTq217ReadLogCommand = 1082, kTq217StartMissionCommand = 1083,
    kTq217StopMissionCommand = 1084, kTq217SaveLogCommand = 1085, kTq217EraseMemoryCommand = 1086,
    kTq217NameCommand = 1087, kTq217SetClockCommand = 1088, kTq217EraseNameCommand = 1089,
    kTq217RestoreLogCommand = 1834,
    kTq217ReadingIdent = 1101, kTq217WritingIdent = 1102, kTq217ReadingRate = 1103, kTq217WritingRate = 1104,
    kTq217ErasingMemory = 1105, kTq217StartingMission = 1106, kTq217StoppingMission = 1107,
    kTq217NameWhileRecording = 5203,   // "Zmiana nazwy rejestratora w czasie trwania rejestracji ..."
    kTq217ClockWhileRecording = 5205,  // "Ustawienie czasu w rejestratorze w czasie trwania rejestracji ..."
    kTq217SetClockQuestion = 5206,     // "Synchronizacja zegara spowoduje ustawienie czasu ..."
    kTq217StopBeforeStart = 5207,      // "W celu wystartowania nowej rejestracji należy najpierw ..."
    kTq217StopQuestion = 5208,         // "Czy na pewno chcesz zatrzymać rejestrację danych ?..."
    kTq217ClockDiffersQuestion = 5211, // "Różnica czasu wskazań zegara w rejestratorze i komputerze ..."
    kTq217EraseNameQuestion = 5213,    // "Czy na pewno skasować nazwę rejestratora TQ217 ?"
    kTq217NoMission = 5214,            // "Aktualnie brak trwającej rejestracji"
};

// The TQ-217's dialogs; each device holds its own set.
struct Tq217Dialogs {
    // The name (CP1250) of a device of the serial number, in the capacity.
    std::function<bool(unsigned serial, int capacity, std::string &name)> name;
    // The measuring period in seconds.
    std::function<bool(unsigned serial, uint32_t &period_s)> measure_rate;
    // The emergency read-out's values.
    std::function<bool(const wxString &device_name, Tq217RestoreValues &values)> restore;
    // The mission start over its form.
    std::function<bool(Tq217MissionForm &form)> mission;
};

class CDeviceTQ217 : public LoggerModel<Tq217Status, Tq217CopyStatus> {
public:
    enum Command : int32_t {
        kStatus = 1, kReadLog = 4, kSaveLog = 5, kName = 6, kSetClock = 7, kMeasureRate = 8,
        kStartMission = 9, kStopMission = 10, kEraseMemory = 11, kEraseName = 12, kRestoreLog = 13,
    };
    using LoggerModel::LoggerModel;

    // The variant, 0 without communication.
    int32_t GetVariant();
    bool HasMeasureRate();

    bool ReadLog();
    bool RestoreLog();
    bool SaveLog();
    bool SynchronizeClock();
    bool WriteName();
    bool EraseName();
    bool StartMission();
    bool StopMission();
    bool EraseMemory();
    bool WriteMeasureRate();

    // The dialogs its commands open: the program's, or a test's.
    Tq217Dialogs &Dialogs() { return m_dialogs; }

private:
    ReadoutMaker Readouts(const Tq217RestoreValues *restore = nullptr);
    static Tq217Dialogs ProgramDialogs();
    Tq217Dialogs m_dialogs = ProgramDialogs();
};

extern const DeviceModelInfo k_tq217_device;
