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

// The ZO-421V's threshold dialog.
enum Tq421aAlarmsText : unsigned {
    kTq421aAlarmsTitle = 5232,      // "TQ421A nr %d - alarmy"
    kTq421aAlarmOutOfRange = 5241,  // "Wpisz poprawną wartość alarmu"
};

// The TQ217's mission dialog: its title, description room and refusals.
enum Tq217MissionText : unsigned {
    kTq217MissionTitle = 5210,         // "TQ217 nr %d - start rejestracji"
    kTq217IntervalRefused = 1200,      // "Niepoprawna wartość okresu rejestracji danych ..."
    kTq217StartDelayRefused = 1201,    // "Niepoprawna wartość czasu opóźnienia startu rejestracji ..."
    kTq217StartPast = 1202,            // "Czas startu wcześniejszy niż czas aktualny !"
    kTq217StartLate = 1203,            // "Czas startu przekracza dopuszczalne opóźnienie ! ..."
    kTq217DurationRefused = 1204,      // "Niepoprawna wartość czasu trwania rejestracji ..."
    kTq217StopEarlyRefused = 1205,     // "Czas zakończenia rejestracji wcześniejszy niż czas startu !"
    kTq217StopLate = 1206,             // "Czas zakończenia rejestracji jest poza dopuszczalnym zakresem ! ..."
    kTq217NoDescriptionRoom = 1207,    // "Brak miejsca na wpisanie informacji o misji"
    kTq217DescriptionRoomLeft = 1208,  // "Ilość znaków możliwych do wpisania: %u"
    kTq217MeasureRateTitle = 5209,     // "TQ217 nr %d - odstęp między pomiarami"
    kTq217MeasureRateRefused = 1196,   // "Niewłaściwa wartość odstępu pomiędzy pomiarami ..."
};

// The TQ-224's dialogs.
enum Tq224DialogText : unsigned {
    kTq224AlarmsTitle = 5254,      // "TQ-224 nr %d - alarmy"
    kTq224AlarmOutOfRange = 5255,  // "Wpisz poprawną wartość alarmu"
    kTq224NamesCaption = 5256,     // "ustawienia nazw"
    kTq224SettingsCaption = 1642,  // "Ustawienia"
    kTq224PeriodRefused = 1653,    // "Okres pomiaru temperatury powinien zawierać się w przedziale <1, 255> sekund"
    kTq224MissionCaption = 5244,   // "start rejestracji"
    kTq224IntervalRefused = 1630,  // "Niepoprawna wartość okresu rejestracji danych ..."
};

// The TQ-414's threshold dialog.
enum Tq414DialogText : unsigned {
    kTq414AlarmsTitle = 5268,      // "TQ-414 nr %d - ustawienia progów"
    kTq414LevelOutOfRange = 5269,  // "Wpisz poprawną wartość progu"
};

// The ZO-421V's mission and settings dialogs.
enum Tq421aDialogText : unsigned {
    kTq421aMissionTitle = 5226,         // "ZO-421V nr %d - start rejestracji"
    kTq421aIntervalRefused = 1466,      // "Niepoprawna wartość okresu rejestracji danych ..."
    kTq421aNoDescriptionRoom = 1473,    // "Brak miejsca na wpisanie informacji o misji"
    kTq421aDescriptionRoomLeft = 1474,  // "Ilość znaków możliwych do wpisania: %u"
    kTq421aNoTypeA = 1541,              // "Wybierz typ dołączonego przyrządu do kanału A"
    kTq421aNoTypeB = 1542,              // "Wybierz typ dołączonego przyrządu do kanału B"
    kTq421aSettingsCaption = 1002,      // "Ustawienia"
};
