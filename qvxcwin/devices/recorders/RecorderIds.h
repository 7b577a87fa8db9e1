// Numbers the recorders' files share: the command blocks, and the
// string-table texts of the commands, messages, read-outs and status pages
// (the TQ-226 has its own copies of the TQ-205's texts, the TQ-423 of the
// TQ-237's).
#pragma once

#include <cstdint>

// Each model's command block.
constexpr int32_t kTq205CommandBase = 20500;
constexpr int32_t kTq226CommandBase = 22600;
constexpr int32_t kTq212CommandBase = 21200;
constexpr int32_t kTq237CommandBase = 42100;

enum RecorderText : unsigned {
    // Menu and toolbar captions of the commands.
    kTq205StartCommand = 1925,
    kTq205StopCommand = 1926,
    kRecorderHistoryCommand = 1927,  // "Historia pomiarów"
    kRecorderSaveCommand = 1928,     // "Zapis danych do pliku"
    kRecorderClockCommand = 1074,    // "Ustawienie czasu"
    kTq205ClearAlarmsCommand = 1968,
    kTq205EraseCommand = 1969,       // "Kasowanie pamięci i alarmów"
    kTq205EmergencyReadCommand = 1930,
    kTq212StartCommand = 1804,
    kTq212StopCommand = 1805,
    kTq212HistoryCommand = 1803,
    kTq212SaveCommand = 1806,
    kTq212EraseCommand = 1807,
    kTq212ClockCommand = 1808,
    kTq212NameCommand = 1815,
    kTq212ClearNameCommand = 1816,
    kTq212PasswordCommand = 1866,
    kTq212CalibrationCommand = 1827,  // "Serwis - Dane kalibracyjne"
    kTq212ConfigCommand = 1830,       // "Serwis - Dane konfiguracyjne"
    kTq212ServiceResetCommand = 1856,
    kTq237SettingsCommand = 1073,
    kTq237EraseCommand = 1929,
    kTq237AlarmsCommand = 5300,
    kTq237FactoryCommand = 1979,      // "Przywróć ustawienia fabryczne"

    // Progress captions of the requests.
    kTq205ErasingCaption = 1931,      // "Kasowanie pamięci ..."
    kTq205StartingCaption = 1932,
    kTq205StoppingCaption = 1933,
    kTq212IdentCaption = 1817,        // "Zapis identyfikatora ..."
    kTq212StoppingCaption = 1810,
    kTq212ErasingCaption = 1809,
    kTq212ClockCaption = 1096,        // "Ustawianie czasu ..."
    kTq212PasswordCaption = 1867,
    kTq212ReadingCaption = 1828,      // "Odczyt ustawień"
    kTq212WritingCaption = 1829,      // "Zapis ustawień"
    kTq237ReadingCaption = 1124,      // "Odczyt danych ..."
    kTq237ErasingCaption = 1878,

    // Questions and refusals.
    kRecorderEraseRunningQuestion = 5283,  // erasing stops the running mission
    kRecorderEraseQuestion = 5246,
    kRecorderFirmwareQuestion = 5299,      // the firmware update's warning
    kRecorderFirmwareBusy = 5298,          // no update while a mission runs
    kRecorderMemoryEmpty = 5296,           // "Pamięć rejestracji jest pusta !"
    kTq205ClockRefused = 5245,             // no clock setting while a mission runs
    kTq205ClockQuestion = 5291,
    kTq205NotRunning = 5295,               // "Aktualnie brak trwającej rejestracji"
    kTq205StopQuestion = 5293,
    kTq205SettingsEraseQuestion = 1647,    // new settings lose the mission's data
    kTq205StopFirst = 5292,                // stop the running mission first
    kTq205ClockDiffers = 5294,             // the clocks differ by over a minute
    kTq205LowBattery = 1970,
    kTq212RunningQuestion = 5181,          // a new mission stops the running one
    kTq212ClockDiffers = 5182,
    kTq212StopQuestion = 5147,
    kTq212EraseRunningQuestion = 5145,
    kTq212EraseQuestion = 5146,
    kTq212ClockRefused = 5179,
    kTq212ClockNeedsErase = 5177,
    kTq212ClockQuestion = 5180,
    kTq212NameRefused = 5184,
    kTq212NameNeedsErase = 5187,
    kTq212ClearNameQuestion = 5282,
    kTq212PasswordRefused = 5192,
    kTq212PasswordNeedsErase = 5193,
    kTq212EraseFirst = 5188,               // "Najpierw należy skasować pamięć rejestracji."
    kTq212StopFirst = 5189,                // "Najpierw należy zakończyć aktualnie trwającą rejestrację."
    kTq237FactoryQuestion = 5302,
    kTq237ThresholdsQuestion = 5301,       // new input kinds may leave wrong thresholds
    kTq237ClockNeedsErase = 1890,
    kTq237ClockQuestion = 5194,
    kTq237EraseAlarmsQuestion = 5303,      // "Na pewno chcesz skasować historię alarmów?"
    kTq423FirmwareQuestion = 5305,

    // The mission dialogs' messages.
    kTq205IntervalMessage = 1987,
    kTq205StartPastMessage = 1989,
    kTq205StartLateMessage = 1990,
    kTq205StopBeforeStartMessage = 1992,
    kTq205AlarmDelayMessage = 1995,
    kTq205DescriptionLeft = 1994,          // "Ilość znaków możliwych do wpisania: %u"
    kTq226IntervalMessage = 1942,
    kTq226StartPastMessage = 1944,
    kTq226StartLateMessage = 1945,
    kTq226StopBeforeStartMessage = 1947,
    kTq226AlarmDelayMessage = 1961,
    kTq226DescriptionLeft = 1960,
    kTq205MissionCaption = 5304,           // "TQ-205 nr %d - start rejestracji"
    kTq226MissionCaption = 5297,
    kTq212NoDescriptionRoom = 1821,        // "Brak miejsca na wpisanie informacji o misji"
    kTq212DescriptionLeft = 1822,
    kTq212IntervalMessage = 57610,
    kTq212StartDelayMessage = 57611,
    kTq212DurationMessage = 57612,

    // Read-out documents and log data.
    kTq205ReadoutTitle = 1986,             // "Bezpośredni odczyt z pamięci TQ-205 nr %u"
    kTq226ReadoutTitle = 1934,
    kTq212ReadoutTitle = 5178,
    kTq237ReadoutTitle = 1996,
    kTq423ReadoutTitle = 1980,
    kTq237SerialText = 2000,               // "TQ-237 nr %u"
    kTq423SerialText = 2001,
    kTq212TName = 1319, kTq212RhName = 1320, kTq212DpName = 1790, kTq212WmName = 1789, kTq212EntName = 1791,
    kTq212AcTName = 1801, kTq212AcRhName = 1802,
    kTq212THighAlarmName = 1322, kTq212TLowAlarmName = 1321,
    kTq212RhHighAlarmName = 1324, kTq212RhLowAlarmName = 1323,
    kTq212TLowName = 1184, kTq212THighName = 1185, kTq212RhLowName = 1187, kTq212RhHighName = 1188,
    kTq212TGapName = 1558, kTq212RhGapName = 1559,

    // States and status texts.
    kRecorderLogging = 1941,               // "trwa rejestracja"
    kRecorderLoggingOff = 1940,            // "rejestracja wyłączona"
    kTq205KeyWait = 1937,                  // "oczekiwanie na start przyciskiem"
    kTq205Interrupted = 57659,             // "Rejestracja przerwana z powodu błędu"
    kTq212LoggingOff = 1967,               // "Rejestracja wyłączona."
    kTq212ReadProgress = 2439,             // "Odczyt pamięci rejestracji: %u.%u %%"
    kTq212KeyStartHours = 1852,            // "wył., start z klaw. po %u h %u min"
    kTq212KeyStartMinutes = 1849,
    kTq212DelayHours = 1838,               // "opóźnienie startu %u godz %u min"
    kTq212DelayMinutes = 1835,
    kTq212PlannedMinutes = 1845,           // "zaplanowany czas rejestracji %u min"
    kTq212PlannedHours = 1848,
    kTq212Manual = 57613,                  // "ręcznie"
    kTq212Overwrite = 1831,                // "NADPISYWANIE"
    kTq212StopWhenFull = 1832,             // "ZATRZYMANIE"
    kTq237MemoryEmpty = 1982,              // "pamięć rejestracji jest pusta"
    kTq423SupplyError = 1983,              // "błąd napięcia 12V"
    kTq237AlarmMemoryFull = 1984,
    kTq237ReadProgress = 2440,             // "Odczyt pamięci rejestracji: %u %%"

    // Rows of the status trees.
    kRecorderInfoGroup = 57632,            // "Informacje"
    kRecorderDeviceType = 57633,
    kRecorderFirmwareVersion = 57634,
    kRecorderFirmwareDate = 57635,
    kRecorderInputRow = 57636,             // "wejście"
    kRecorderAlarmsGroup = 57637,
    kTq205Flash2Error = 61191,
    kTq205WritePage = 57652,               // "adres bieżącej strony zapisu"
    kTq205PageRecord = 57653,
    kTq205ConfigCounter = 57654,
    kTq205Test0 = 57656,
    kTq205Test1 = 57655,
    kTq237HighResolution = 59400,
    kTq237Input1 = 59395,                  // "Wejście 1", then 2 and 3
    kTq237LoggerOff = 59398,               // "czas auto-wyłączania rejestratora"
    kTq237BacklightOff = 59399,

    // The TQ-237's inputs.
    kTq237InputOff = 1973, kTq237Input10V = 1974, kTq237InputResistance = 1975, kTq237InputTemperature = 1976,
    kTq237InputBinary = 1977, kTq237InputTq306 = 1978,
    kTq237PressureHpa = 61216, kTq237PressurePa = 61217, kTq237Motion = 57673,

    // The alarm and settings windows' captions.
    kTq237AlarmsCaption = 1997, kTq237AlarmHistoryCaption = 1999, kTq237SettingsCaption = 1998,
    kTq423AlarmsCaption = 1981, kTq423AlarmHistoryCaption = 1985, kTq423SettingsCaption = 1972,

    // The text rows of the device windows.
    kRecorderMissionNameRow = 57671,       // "Nazwa misji"
    kRecorderMemoryUseRow = 57672,

    // Short texts: events, remark lines, states and units.
    kTq212WrongPassword = 1,           // "Nieprawidłowe hasło"
    kTq212KeyStartOff = 4,             // "rejestracja wyłączona - start z klawisza"
    kTq212StateOff = 5,                // "rejestracja wyłączona"
    kTq212StateOn = 6,                 // "rejestracja włączona"
    kTq212StateError = 7,              // "błąd"
    kTq212StateWeakBattery = 8,        // "słaba bateria"
    kTq212AutoStopped = 15,            // "misja zatrzymana automatycznie"
    kRecorderNoDataEvent = 84,         // "brak danych"
    kRecorderLowAlarmEvent = 85,       // "alarm dolny"
    kRecorderHighAlarmEvent = 86,      // "alarm górny"
    kRecorderLowAlarmLine = 90,        // "Alarm dolny."
    kRecorderHighAlarmLine = 91,       // "Alarm górny."
    kTq212StartFrom = 205,             // "od %s"
    kTq212Latching = 264,              // "ZATRZASKIWANIE"
    kTq212NotLatching = 265,           // "BEZ ZATRZASKIWANIA"
    kTq212LatchTip = 266,              // "Zatrzaskiwanie alarmowania do momentu skasowania pamięci rejestracji"
    kTq212ServiceResetQuestion = 341,  // "Na pewno wyjść z trybu serwisowego, skasować pamięć rejestracji oraz ustawić zegar?"
    kRecorderThresholdLines = 453,     // "progi alarmowe"
    kTq212ServiceModeLine = 465,       // "Tryb serwisowy."
    kTq212LogErrorLine = 466,          // "Błąd rejestracji."
    kTq212ClockErrorLine = 467,        // "Błąd ustawienia zegara."
    kTq212CalibrationErrorLine = 468,  // "Błąd kalibracji."
    kTq212WeakBatteryLine = 469,       // "Słaba bateria."
    kTq212TempErrorLine = 470,         // "Błąd pomiaru temperatury."
    kTq212RhErrorLine = 471,           // "Błąd pomiaru wilgotności."
    kTq205ClearAlarmsNeedsErase = 496, // "W celu skasowania alarmów najpierw należy skasować pamięć rejestracji."
    kRecorderFirmwareCurrent = 500,    // "Wybrane urządzenie posiada aktualny firmware."
    kTq205NewerFirmware = 503,         // "Dostępne jest nowsze oprogramowanie rejestratora."
    kTq237MeasurementErrorLine = 515,  // "Błąd pomiaru."
    kTq237LogRange = 516,              // "Od %s do %s"
    kTq237Measurement = 540,           // "Pomiar %d"
    kTq237Input = 541,                 // "Wejście %d"
    kTq237NoProbe = 564,               // "brak sondy"
    kTq237UnknownProbe = 565,          // "sonda nieznana"
    kTq237ChecksumError = 566,         // "błąd sumy kontrolnej"
    kTq237ParityError = 567,           // "błąd parzystości"
    kTq237FrameError = 568,            // "błąd ramki tq306"
    kTq237MeasurementError = 569,      // "błąd pomiaru"
    kTq237ProbeOff = 570,              // "wyłączona"
    kTq237CurrentInput = 583,          // "(aktualne wejście)"
    kTq237Hours = 584,                 // "%d h"
    kTq237Minutes = 585,               // "%d min"
    kTq237Seconds = 586,               // "%d s"
    kTq237NewerFirmware = 589,         // "Dostępne jest nowsze oprogramowanie urządzenia.\nW programie RORIZI należy wybrać z menu 'Aktualizacja oprogr
    kTq237UnknownFormat = 592,         // "nieznany format"
    kTq237ServiceMode = 596,           // "TRYB SERWISOWY"
    kTq237GroupName = 602,             // "Grupa pomiaru"
    kTq205AwaitingData = 627,          // "Oczekiwanie na dane"
    kTq237AlarmKind = 711,             // "Alarm %d"
};
