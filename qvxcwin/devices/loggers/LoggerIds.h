// Ids that several logger files share: texts of the string table.
#pragma once

// Texts the loggers' commands, windows and read-outs share.
enum LoggerText : unsigned {
    kLoggerInternalError = 1012,   // "Błąd wewnętrzny."
    kLoggerStatusCommand = 1058,   // "Status"
    kLoggerBatteryOk = 1163,       // "ok"
    kLoggerBatteryWeak = 1164,     // "słaba"
    kLoggerLastMission = 1165,     // "Ostatnia rejestracja"
    kLoggerRecordingOff = 1166,    // "rejestracja wyłączona"
    kLoggerCurrentMission = 1167,  // "Aktualna rejestracja"
    kLoggerRecordingOn = 1168,     // "trwa rejestracja"
    kLoggerFullOverwrite = 1174,   // "NADPISYWANIE"
    kLoggerFullStop = 1175,        // "ZATRZYMANIE"
    kLoggerDescriptionTip = 1176,  // "Opis misji: %s"
    // The erase questions while a registration runs and while it does not.
    kLoggerEraseRunningQuestion = 5283,
    kLoggerEraseQuestion = 5246,
};
