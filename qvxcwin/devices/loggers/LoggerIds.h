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

// The ZO-421V's measurement captions, which its window and its threshold
// dialog share; the numbered ones format the row's counter.
enum Tq421aMeasureText : unsigned {
    kTq421aTemperatureNumbered = 5239,  // "Temperatura%d"
    kTq421aSwitchNumbered = 5240,       // "Włącznik%d"
    kTq421aTemperatureText = 5277,      // "Temperatura"
    kTq421aTemperatureText2 = 5234,     // "Temperatura", the TQ-408's
    kTq421aHumidityText = 5235,         // "Wilgotność"
    kTq421aDirectionText = 5237,        // "Kierunek"
    kTq421aSpeedText = 5238,            // "Prędkość"
    kTq421aParRadiationText = 5242,     // "Promieniowanie", the TQ-604's
    kTq421aRadiationWm2Text = 5271,     // "Promieniowanie", the TQ-603 in W/m2
    kTq421aRadiationKlxText = 5275,     // "Promieniowanie", the TQ-603 in klx
    kTq421aPressureText = 5272,         // "Ciśnienie"
    kTq421aEnthalpyText = 5278,         // "Enatalpia"
    kTq421aMixingRatioText = 5280,      // "Masa wilgoci"
    kTq421aDewPointText = 5281,         // "Punkt rosy"
};
