// Texts of the string table that the meters' commands, requests, questions
// and read-outs share (the windows' own are in MeterViewIds.h).
#pragma once

enum MeterText : unsigned {
    // Menu captions of the commands every meter has.
    kMeterStatusCommand = 1058,   // "Status"
    kMeterHistoryCommand = 1869,  // "Historia pomiarów"
    kMeterSaveCommand = 1872,     // "Zapis danych do pliku"
    kMeterEraseCommand = 1873,    // "Kasowanie pamięci"
    kMeterClockCommand = 1874,    // "Ustawienie czasu"
    kMeterAlarmsCommand = 1875,   // "Alarmy"

    // Progress captions of the requests.
    kMeterReadingCaption = 1110,     // "Odczyt ustawień ..."
    kMeterWritingCaption = 1111,     // "Zapis ustawień ..."
    kMeterLogWritingCaption = 1846,  // "Zapisywanie ustawień ..."
    kMeterErasingCaption = 1878,     // "Kasowanie pamięci ..."
    kMeterWaitCaption = 1278,        // "Czekaj, trwa operacja ..."

    // Questions and refusals.
    kMeterClockNeedsEmptyMemory = 1890,  // "Zmiana czasu jest możliwa tylko przy skasowanej pamięci rejestracji."
    kMeterClockQuestion = 5194,          // "Synchronizacja zegara spowoduje ustawienie czasu ..."
    kMeterClockErrorQuestion = 5197,     // "Rejestrator zgłasza błąd ustawień zegara. ..."
    kMeterClockDriftQuestion = 5182,     // "Różnica czasu wskazań zegara ... przekracza 1 minutę. ..."
    kMeterEraseRunningQuestion = 5283,   // erasing stops the running registration
    kMeterEraseQuestion = 5246,          // "Skasowanie pamięci rejestratora spowoduje nieodwracalne ..."
    kMeterMemoryEmpty = 5284,            // "Pamięć rejestratora jest pusta!"

    // The read-outs.
    kMeterLowAlarmName = 1881,   // "Alarm dolny", after a channel's name
    kMeterHighAlarmName = 1882,  // "Alarm górny"
    kTq231ReadoutTitle = 1879,   // "Bezpośredni odczyt z pamięci TQ-231 nr %u"
    kTq241ReadoutTitle = 1906,   // "... TQ-241 nr %u"
    kTq251ReadoutTitle = 1917,   // "... TQ-251 nr %u", the TQ-251v2's too
    kTq246ReadoutTitle = 1918,   // "... TQ-246 nr %u"

    // The file dialogs of the calibration and Bluetooth service blocks.
    kMeterTqcFilter = 1892,  // "Pliki TQC (*.tqc)|*.tqc||"
};
