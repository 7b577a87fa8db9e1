// Numbers the button loggers' files share: the string-table texts of their
// commands, messages and read-outs, for the TQ-211 and the Kapsels (the
// three Kapsel models share theirs).
#pragma once

#include <cstdint>

enum ButtonText : unsigned {
    // Menu and toolbar captions of the commands.
    kTq211StartCommand = 1062,
    kTq211StopCommand = 1063,
    kTq211AlarmsCommand = 1059,
    kTq211HistogramCommand = 1060,
    kTq211HistoryCommand = 1061,
    kTq211SaveCommand = 1064,
    kTq211EraseCommand = 1065,
    kTq211NameCommand = 1066,
    kTq211ClockCommand = 1067,
    kTq211ClearNameCommand = 1068,
    kKapselStartCommand = 1072,
    kKapselStopCommand = 1076,
    kKapselAlarmsCommand = 1069,
    kKapselHistogramCommand = 1070,
    kKapselHistoryCommand = 1071,
    kKapselSaveCommand = 1091,
    kKapselEraseCommand = 1092,
    kKapselNameCommand = 1117,
    kKapselClockCommand = 1118,
    kKapselClearNameCommand = 1119,

    // Progress captions of the requests.
    kTq211ErasingCaption = 1095,  // "Kasowanie pamięci rejestracji ..."
    kTq211StartingCaption = 1097,
    kTq211StoppingCaption = 1098,
    kTq211NamingCaption = 1100,
    kKapselErasingCaption = 1123,
    kKapselStartingCaption = 1159,
    kKapselStoppingCaption = 1161,
    kKapselNamingCaption = 1160,

    // Refusals and questions.
    kTq211NameRefused = 5153,       // no renaming while a mission runs
    kTq211ClearNameQuestion = 5158,
    kTq211ClockRefused = 5151,      // no clock setting while a mission runs
    kTq211ClockQuestion = 5152,
    kTq211RunningQuestion = 5159,   // a new mission stops the running one
    kTq211ClockDiffers = 5155,      // the clocks differ by over a minute
    kTq211StopQuestion = 5127,
    kTq211EraseQuestion = 5140,
    kTq211EraseRunningQuestion = 5141,
    kKapselNameRefused = 5162,
    kKapselClearNameQuestion = 5163,
    kKapselClockRefused = 5161,
    kKapselClockQuestion = 5135,
    kKapselRunningQuestion = 5137,
    kKapselClockDiffers = 5136,
    kKapselStopQuestion = 5128,
    kKapselEraseQuestion = 5129,
    kKapselEraseRunningQuestion = 5132,

    // The read-out documents' titles ("Bezpośredni odczyt z pamięci ... - %s").
    kTq211ReadoutTitle = 5160,
    kKapselReadoutTitle = 5166,

    // The quantities' alarm and gap names in the log data.
    kTq211TempLowName = 1562,   // "T - dolny"
    kTq211TempHighName = 1564,  // "T - górny"
    kTq211TempGapName = 1565,   // "Brak danych"
    kKapselTempLowName = 1561,
    kKapselTempHighName = 1563,
    kKapselTempGapName = 1566,  // "T - Brak danych"
    kKapselRhLowName = 1748,
    kKapselRhHighName = 1749,
    kKapselRhGapName = 1750,

    // The data set window and its alarm tabs, named in the read-out's notes.
    kButtonDataSetWindow = 1800,     // "Zbiór danych"
    kButtonAlarmsTab = 1038,         // "Alarmy"
    kButtonHistoryAlarmsTab = 1560,  // "Alarmy wg historii pomiarów"
};

// The mission dialog's texts: its title, refusals and notes, the TQ-211's
// and the Kapsels' (the same words under two numbers).
enum ButtonMissionText : unsigned {
    kTq211MissionTitle = 5154,     // "TQ211 (%s) - start rejestracji"
    kKapselMissionTitle = 5168,    // "Kapsel (%s) - start rejestracji"
    kTq211IntervalRefused = 1024,  // "Niepoprawny interwał rejestracji. ... 1-255 minut."
    kKapselIntervalRefused = 1426,
    kTq211StartDelayRefused = 1025,  // "Niepoprawne opóźnienie startu rejestracji. ..."
    kKapselStartDelayRefused = 1427,
    kTq211StartPast = 1026,  // "Czas startu rejestracji wcześniejszy niż czas bieżący !"
    kKapselStartPast = 1428,
    kTq211StartLate = 1027,  // "Podany start rejestracji przekracza dopuszczalne opóźnienie startu ! ..."
    kKapselStartLate = 1429,
    kTq211NoDescriptionRoom = 1028,  // "Brak miejsca na opis misji"
    kKapselNoDescriptionRoom = 1430,
    kTq211DescriptionRoomLeft = 1029,  // "Pozostała ilość znaków: %d"
    kKapselDescriptionRoomLeft = 1431,
    // The DS1922's and DS1923's interval refusals ("... 1 sekunda - 1 doba").
    kKapselRhSecondsRefused = 1780,
    kKapselSecondsRefused = 1783,
    kKapselBatteryWarning = 1781,     // "UWAGA! Czas działania baterii ... Kontynuować?"
    kKapselStartDelayNote = 1784,     // "UWAGA! Czas rozpoczęcia nowej misji dla kapsla 23 ..."
    kButtonNamePercentRefused = 273,  // "W nazwie nie może występować znak \"%\""
};

// The DS1922's and DS1923's controls of the mission dialog.
enum KapselMissionControl : int {
    kKapselStartOnAlarmCheck = 2274,
    kKapselTLoggingCheck = 2275,
    kKapselRhLoggingCheck = 2276,
    kKapselTHiResCheck = 2277,
    kKapselRhHiResCheck = 2278,
    kKapselRhLowEdit = 2279,
    kKapselRhHighEdit = 2280,
    kKapselTLowAlarmCheck = 2281,
    kKapselTHighAlarmCheck = 2282,
    kKapselRhLowAlarmCheck = 2283,
    kKapselRhHighAlarmCheck = 2284,
    kKapselSaveBatteryCheck = 2285,
    kKapselDaysEdit = 2287,
    kKapselHoursEdit = 1898,
    kKapselMinutesEdit = 1899,
    kKapselSecondsEdit = 1900,
    kKapselLowEdit = 1890,
    kKapselHighEdit = 1891,
};

// The command blocks: the TQ-211's, and the one the Kapsels share.
constexpr int32_t kTq211CommandBase = 21100;
constexpr int32_t kKapselCommandBase = 99900;
