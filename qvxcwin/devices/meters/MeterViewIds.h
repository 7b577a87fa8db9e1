// Numbers of the meters' windows: the controls of each model's window and
// the string-table texts they show. The layouts and the cell functions
// both use these names; the numbers are the ids the window tables take.
#pragma once

// Controls every meter window has.
enum MeterControl : int {
    kMeterClockCaption = 1019,  // "Data i czas:", rewritten with the clock's offset
    kMeterResetCaption = 1020,  // "Reset min/max/śr:"
    kMeterModeButton = 2417,    // "Zmień"
    kMeterModeText = 2431,      // the panel's connection mode
};

// Texts every meter window shows.
enum MeterViewText : unsigned {
    // Tooltips of the displays.
    kMeterResetTimeTip = 10,                 // "Czas resetowania wartości minimum/maksimum/średniej"
    kMeterTypeTip = 1893,                    // "Typ oraz numer seryjny rejestratora"
    kMeterStateTip = 1895,                   // "Aktualny stan rejestratora"
    kMeterClockTip = 1896,                   // "Aktualna data i czas rejestratora"
    kMeterClockErrorTip = 1897,              // "... - BŁĄD USTAWIENIA ZEGARA !"
    kMeterValueTip = 1898,                   // "Aktualna wartość"
    kMeterValueErrorTip = 1899,              // "Aktualna wartość - BŁĄD POMIARU !"
    kMeterLowTip = 1900,                     // "Dolny próg alarmowy"
    kMeterLowAlarmTip = 1901,                // "Dolny próg alarmowy - ZAREJESTROWANO PRZEKROCZENIE !"
    kMeterMemoryTip = 1902,                  // "Zapełnienie pamięci rejestracji"
    kMeterOverwriteTip = 1903,               // "Sposób postępowania rejestratora w razie zapełnienia ..."
    kMeterIntervalTip = 1904,                // "Interwał rejestracji pomiarów w pamięci rejestracji panelu"
    kMeterGroupTip = 1905,                   // "Grupa pomiaru"
    kMeterHighTip = 1914,                    // "Górny próg alarmowy"
    kMeterHighAlarmTip = 1915,               // "Górny próg alarmowy - ZAREJESTROWANO PRZEKROCZENIE !"
    kMeterAlarmHistoryTip = 1920,            // "W przeszłości wystąpił alarm"
    kMeterFirmwareTip = 1922,                // "Wersja oprogramowania wewnętrznego panelu"
    kMeterPressureCalibrationTip = 1923,     // "Data kalibracji ciśnienia"
    kMeterTemperatureCalibrationTip = 1924,  // "Data kalibracji temperatury"
    kMeterProbeTip = 61204,                  // "Wersja oraz numer seryjny sondy"
    kMeterProbeCalibrationTip = 61205,       // "Data kalibracji sondy"

    // The panel's connection mode.
    kMeterModeCharging = 25,  // "Tryb połączenia: ładowanie baterii"
    kMeterModeNone = 26,      // "Tryb połączenia:"
    kMeterModePanel = 27,     // "Tryb połączenia: komunikacja z panelem"

    // The registration state.
    kMeterRecordingOff = 1166,  // "rejestracja wyłączona"
    kMeterRecordingOn = 1168,   // "trwa rejestracja"

    // The device's warnings in the status group.
    kMeterUnusualT2Probe = 237,         // "Nietypowa sonda T2"
    kMeterUnusualT3Probe = 238,         // "Nietypowa sonda T3"
    kMeterMemoryError = 254,            // "Błąd pamięci rejestracji."
    kMeterCircuitError = 255,           // "Błąd układu U6."
    kMeterLowVoltage = 256,             // "Niskie napięcie zasilania."
    kMeterPanelCalibrationError = 257,  // "Błąd kalibracji panelu."
    kMeterProbeCalibrationError = 258,  // "Błąd kalibracji sondy."
    kMeterClockError = 259,             // "Błąd ustawienia zegara."
    kMeterPressureSensorError = 277,    // "Błąd czujnika ciśnienia"
    kMeterHumiditySensorError = 292,    // "Błąd czujnika wilgotności"
    kMeterProbeTypeError = 293,         // "Niewłaściwy typ sondy."
    kMeterPt1000Error = 295,            // "Błąd obwodu PT1000"
    kMeterT2CalibrationError = 296,     // "Błąd danych kalibracyjnych sondy T2."
    kMeterT3CalibrationError = 297,     // "Błąd danych kalibracyjnych sondy T3."
    kMeterNtc2Error = 336,              // "Błąd NTC_2"
    kMeterNtc3Error = 337,              // "Błąd NTC_3"
    kMeterBluetoothError = 338,         // "Błąd BLUETOOTH"
    kMeterPt100Error = 345,             // "Błąd obwodu PT100"
    kMeterDacError = 346,               // "Błąd przetwornika C/A"
};

// ---- TQ-231 ----

enum Tq231Control : int {
    kTq231PanelGroup = 2389,
    kTq231Type = 2397,
    kTq231ProbeGroup = 2424,
    kTq231ProbeType = 2416,
    kTq231ProbeCalibration = 2425,
    // The status group.
    kTq231StatusGroup = 2398,
    kTq231DateTime = 2396,
    kTq231State = 2393,
    kTq231MemoryCaption = 2403,
    kTq231Memory = 2402,
    kTq231MemoryUnit = 2404,
    kTq231IntervalCaption = 2415,
    kTq231Interval = 2414,
    kTq231OverwriteCaption = 2411,
    kTq231Overwrite = 2410,
    kTq231LogGroupCaption = 2413,
    kTq231LogGroup = 2412,
    kTq231ResetTime = 2432,
    // The measurements.
    kTq231MeasureGroup = 2395,
    kTq231T1Caption = 2408,
    kTq231T1Value = 2399,
    kTq231T1Low = 2400,
    kTq231T1High = 2401,
    kTq231T1Min = 2418,
    kTq231T1Max = 2420,
    kTq231T1Average = 2422,
    kTq231T2Caption = 2405,
    kTq231T2Value = 2388,
    kTq231T2Low = 2391,
    kTq231T2High = 2392,
    kTq231T2Min = 2419,
    kTq231T2Max = 2421,
    kTq231T1T2Caption = 2409,
    kTq231T1T2Value = 2394,
    kTq231T1T2Low = 2406,
    kTq231T1T2High = 2407,
    kTq231HumidityCaption = 2430,
    kTq231HumidityValue = 2427,
    kTq231HumidityLow = 2428,
    kTq231HumidityHigh = 2429,
    // The panel-mode switch.
    kTq231ModeGroup = 2426,
};
// The TQ-231 window's own texts.
enum Tq231Text : unsigned {
    kTq231WindowCaption = 5198,   // "%s - status rejestratora"
    kTq231OverwriteOn = 323,      // "włączone"
    kTq231OverwriteOff = 324,     // "wyłączone"
    kTq231VersionMessage = 1888,  // "Nieprawidłowa wersja ..."
};

// ---- TQ-241 ----

enum Tq241Control : int {
    kTq241PanelGroup = 2443,
    kTq241Type = 2480,
    kTq241ProbeGroup = 2479,
    kTq241ProbeType = 2482,
    // The status group.
    kTq241StatusGroup = 2478,
    kTq241DateTime = 2466,
    kTq241State = 2465,
    kTq241MemoryCaption = 2475,
    kTq241Memory = 2484,
    kTq241MemoryUnit = 2471,
    kTq241IntervalCaption = 2472,
    kTq241Interval = 2467,
    kTq241OverwriteCaption = 2473,
    kTq241Overwrite = 2468,
    kTq241LogGroupCaption = 2474,
    kTq241LogGroup = 2469,
    kTq241ResetTime = 2470,
    // The measurements.
    kTq241MeasureGroup = 2477,
    kTq241T1Caption = 2464,
    kTq241T1Value = 2449,
    kTq241T1Low = 2450,
    kTq241T1High = 2451,
    kTq241T1Min = 2452,
    kTq241T1Max = 2453,
    kTq241T1Average = 2454,
    kTq241T2Caption = 2463,
    kTq241T2Value = 2444,
    kTq241T2Low = 2445,
    kTq241T2High = 2446,
    kTq241T2Min = 2447,
    kTq241T2Max = 2448,
    kTq241T1T2Caption = 2462,
    kTq241T1T2Value = 2455,
    kTq241T1T2Low = 2456,
    kTq241T1T2High = 2457,
    kTq241HumidityCaption = 2461,
    kTq241HumidityValue = 2458,
    kTq241HumidityLow = 2459,
    kTq241HumidityHigh = 2460,
    kTq241HumidityMin = 2485,
    kTq241HumidityMax = 2486,
    kTq241DewPointCaption = 2494,
    kTq241DewPointValue = 2491,
    kTq241T2DewPointCaption = 2490,
    kTq241T2DewPointValue = 2487,
    kTq241T2DewPointLow = 2488,
    kTq241T2DewPointHigh = 2489,
    kTq241WetBulbCaption = 2496,
    kTq241WetBulbValue = 2495,
    // The panel-mode switch.
    kTq241ModeGroup = 2476,
};
// The TQ-241 window's own texts.
enum Tq241Text : unsigned {
    kTq241WindowCaption = 5199,   // "%s - status rejestratora"
    kTq241OverwriteOn = 325,      // "włączone"
    kTq241OverwriteOff = 326,     // "wyłączone"
    kTq241VersionMessage = 1913,  // "Nieprawidłowa wersja ..."
};

// ---- TQ-251 ----

enum Tq251Control : int {
    kTq251PanelGroup = 2523,
    kTq251Type = 2517,
    kTq251ProbeGroup = 2524,
    kTq251ProbeType = 2519,
    kTq251TemperatureCalibration = 2520,
    kTq251FlowCalibration = 2566,
    // The status group.
    kTq251StatusGroup = 2521,
    kTq251DateTime = 2494,
    kTq251State = 2535,
    kTq251MemoryCaption = 2527,
    kTq251Memory = 2495,
    kTq251MemoryUnit = 2534,
    kTq251IntervalCaption = 2522,
    kTq251Interval = 2496,
    kTq251OverwriteCaption = 2528,
    kTq251Overwrite = 2497,
    kTq251LogGroupCaption = 2529,
    kTq251LogGroup = 2498,
    kTq251ResetTime = 2499,
    // The measurements.
    kTq251MeasureGroup = 2525,
    kTq251PressureCaption = 2562,
    kTq251PressureValue = 2559,
    kTq251PressureLow = 2560,
    kTq251PressureHigh = 2561,
    kTq251PressureMin = 2563,
    kTq251PressureMax = 2564,
    kTq251PressureAverage = 2565,
    kTq251PressureUnit = 2573,
    kTq251InternalTemperatureCaption = 2555,
    kTq251InternalTemperatureValue = 2552,
    kTq251InternalTemperatureLow = 2553,
    kTq251InternalTemperatureHigh = 2554,
    kTq251InternalTemperatureMin = 2556,
    kTq251InternalTemperatureMax = 2557,
    kTq251InternalTemperatureAverage = 2558,
    kTq251InternalTemperatureUnit = 2570,
    kTq251TemperatureCaption = 2533,
    kTq251TemperatureValue = 2500,
    kTq251TemperatureLow = 2504,
    kTq251TemperatureHigh = 2508,
    kTq251TemperatureMin = 2512,
    kTq251TemperatureMax = 2514,
    kTq251TemperatureAverage = 2516,
    kTq251TemperatureUnit = 2568,
    kTq251FlowCaption = 2548,
    kTq251FlowValue = 2545,
    kTq251FlowLow = 2546,
    kTq251FlowHigh = 2547,
    kTq251FlowMin = 2549,
    kTq251FlowMax = 2550,
    kTq251FlowAverage = 2551,
    kTq251FlowUnit = 2569,
    kTq251HumidityCaption = 2530,
    kTq251HumidityValue = 2503,
    kTq251HumidityLow = 2507,
    kTq251HumidityHigh = 2511,
    kTq251HumidityMin = 2513,
    kTq251HumidityMax = 2515,
    kTq251HumidityAverage = 2531,
    kTq251HumidityUnit = 2567,
    kTq251DewPointCaption = 2536,
    kTq251DewPointValue = 2505,
    kTq251DewPointLow = 2509,
    kTq251DewPointHigh = 2532,
    kTq251DewPointMin = 2537,
    kTq251DewPointMax = 2538,
    kTq251DewPointAverage = 2539,
    kTq251DewPointUnit = 2571,
    kTq251WetBulbCaption = 2541,
    kTq251WetBulbValue = 2506,
    kTq251WetBulbLow = 2510,
    kTq251WetBulbHigh = 2540,
    kTq251WetBulbMin = 2542,
    kTq251WetBulbMax = 2543,
    kTq251WetBulbAverage = 2544,
    kTq251WetBulbUnit = 2572,
    // The panel-mode switch.
    kTq251ModeGroup = 2526,
};
// The TQ-251 window's own texts.
enum Tq251Text : unsigned {
    kTq251WindowCaption = 5200,   // "%s - status rejestratora"
    kTq251OverwriteOn = 331,      // "włączone"
    kTq251OverwriteOff = 332,     // "wyłączone"
    kTq251VersionMessage = 1916,  // "Nieprawidłowa wersja ..."
};

// ---- TQ-246 ----

enum Tq246Control : int {
    kTq246PanelGroup = 2603,
    kTq246Description = 2576,
    kTq246TrhCalibrationCaption = 2931,
    kTq246TrhCalibration = 2580,
    kTq246PressureCalibrationCaption = 2904,
    kTq246PressureCalibration = 2581,
    kTq246ProbesGroup = 2604,
    kTq246T2NameCaption = 2710,
    kTq246T2Name = 2578,
    kTq246T2CalibrationCaption = 2709,
    kTq246T2Calibration = 2701,
    kTq246T3NameCaption = 2702,
    kTq246T3Name = 2705,
    kTq246T3CalibrationCaption = 2703,
    kTq246T3Calibration = 2706,
    // The status group.
    kTq246StatusGroup = 2605,
    kTq246DateTime = 2570,
    kTq246State = 2619,
    kTq246MemoryCaption = 2608,
    kTq246Memory = 2571,
    kTq246MemoryUnit = 2620,
    kTq246IntervalCaption = 2609,
    kTq246Interval = 2572,
    kTq246OverwriteCaption = 2610,
    kTq246Overwrite = 2573,
    kTq246LogGroupCaption = 2611,
    kTq246LogGroup = 2574,
    kTq246ResetTime = 2575,
    // The alarm history and the battery.
    kTq246AlarmHistoryCaption = 2719,
    kTq246AlarmHistory = 2622,
    kTq246Battery = 2579,
    // The panel-mode switch.
    kTq246ModeGroup = 2712,
};
// The measurement pages: in the window each stands k_tq246_page_ids higher.
enum Tq246PageControl : int {
    // The measurements.
    kTq246PageT1Caption = 2612,
    kTq246PageT1Value = 2579,
    kTq246PageT1Low = 2580,
    kTq246PageT1High = 2581,
    kTq246PageT1Min = 2582,
    kTq246PageT1Max = 2583,
    kTq246PageT1Average = 2584,
    kTq246PageT1Unit = 2687,
    kTq246PageT2Caption = 2613,
    kTq246PageT2Value = 2585,
    kTq246PageT2Low = 2586,
    kTq246PageT2High = 2587,
    kTq246PageT2Min = 2588,
    kTq246PageT2Max = 2589,
    kTq246PageT2Average = 2590,
    kTq246PageT2Unit = 2688,
    kTq246PageT3Caption = 2614,
    kTq246PageT3Value = 2591,
    kTq246PageT3Low = 2592,
    kTq246PageT3High = 2593,
    kTq246PageT3Min = 2594,
    kTq246PageT3Max = 2595,
    kTq246PageT3Average = 2596,
    kTq246PageT3Unit = 2689,
    kTq246PageHumidityCaption = 2615,
    kTq246PageHumidityValue = 2597,
    kTq246PageHumidityLow = 2598,
    kTq246PageHumidityHigh = 2599,
    kTq246PageHumidityMin = 2600,
    kTq246PageHumidityMax = 2601,
    kTq246PageHumidityAverage = 2602,
    kTq246PageHumidityUnit = 2690,
    kTq246PagePressureCaption = 2618,
    kTq246PagePressureValue = 2607,
    kTq246PagePressureLow = 2616,
    kTq246PagePressureHigh = 2617,
    kTq246PagePressureMin = 2621,
    kTq246PagePressureMax = 2622,
    kTq246PagePressureAverage = 2623,
    kTq246PagePressureUnit = 2691,
    kTq246PageDewPointCaption = 2627,
    kTq246PageDewPointValue = 2624,
    kTq246PageDewPointLow = 2625,
    kTq246PageDewPointHigh = 2626,
    kTq246PageDewPointMin = 2628,
    kTq246PageDewPointMax = 2629,
    kTq246PageDewPointAverage = 2630,
    kTq246PageDewPointUnit = 2692,
    kTq246PageWetBulbCaption = 2634,
    kTq246PageWetBulbValue = 2631,
    kTq246PageWetBulbLow = 2632,
    kTq246PageWetBulbHigh = 2633,
    kTq246PageWetBulbMin = 2635,
    kTq246PageWetBulbMax = 2636,
    kTq246PageWetBulbAverage = 2637,
    kTq246PageWetBulbUnit = 2693,
    kTq246PageT2T1Caption = 2641,
    kTq246PageT2T1Value = 2638,
    kTq246PageT2T1Low = 2639,
    kTq246PageT2T1High = 2640,
    kTq246PageT2T1Min = 2642,
    kTq246PageT2T1Max = 2643,
    kTq246PageT2T1Average = 2644,
    kTq246PageT2T1Unit = 2694,
    kTq246PageT2T3Caption = 2648,
    kTq246PageT2T3Value = 2645,
    kTq246PageT2T3Low = 2646,
    kTq246PageT2T3High = 2647,
    kTq246PageT2T3Min = 2649,
    kTq246PageT2T3Max = 2650,
    kTq246PageT2T3Average = 2651,
    kTq246PageT2T3Unit = 2695,
    kTq246PageT2DewPointCaption = 2655,
    kTq246PageT2DewPointValue = 2652,
    kTq246PageT2DewPointLow = 2653,
    kTq246PageT2DewPointHigh = 2654,
    kTq246PageT2DewPointMin = 2656,
    kTq246PageT2DewPointMax = 2657,
    kTq246PageT2DewPointAverage = 2658,
    kTq246PageT2DewPointUnit = 2696,
    kTq246PageNaturalWetBulbCaption = 2662,
    kTq246PageNaturalWetBulbValue = 2659,
    kTq246PageNaturalWetBulbLow = 2660,
    kTq246PageNaturalWetBulbHigh = 2661,
    kTq246PageNaturalWetBulbMin = 2663,
    kTq246PageNaturalWetBulbMax = 2664,
    kTq246PageNaturalWetBulbAverage = 2665,
    kTq246PageNaturalWetBulbUnit = 2697,
    kTq246PageBlackGlobeCaption = 2669,
    kTq246PageBlackGlobeValue = 2666,
    kTq246PageBlackGlobeLow = 2667,
    kTq246PageBlackGlobeHigh = 2668,
    kTq246PageBlackGlobeMin = 2670,
    kTq246PageBlackGlobeMax = 2671,
    kTq246PageBlackGlobeAverage = 2672,
    kTq246PageBlackGlobeUnit = 2698,
    kTq246PageWbgtCaption = 2676,
    kTq246PageWbgtValue = 2673,
    kTq246PageWbgtLow = 2674,
    kTq246PageWbgtHigh = 2675,
    kTq246PageWbgtMin = 2677,
    kTq246PageWbgtMax = 2678,
    kTq246PageWbgtAverage = 2679,
    kTq246PageWbgtUnit = 2699,
    kTq246PageWbgtsCaption = 2683,
    kTq246PageWbgtsValue = 2680,
    kTq246PageWbgtsLow = 2681,
    kTq246PageWbgtsHigh = 2682,
    kTq246PageWbgtsMin = 2684,
    kTq246PageWbgtsMax = 2685,
    kTq246PageWbgtsAverage = 2686,
    kTq246PageWbgtsUnit = 2700,
    kTq246PageFlowCaption = 2704,
    kTq246PageFlowValue = 2707,
    kTq246PageFlowMin = 2712,
    kTq246PageFlowMax = 2713,
    kTq246PageFlowAverage = 2714,
    kTq246PageFlowUnit = 2715,
};
// The TQ-246 window's own texts.
enum Tq246Text : unsigned {
    kTq246WindowCaption = 5201,   // "%s - status rejestratora"
    kTq246OverwriteOn = 333,      // "włączone"
    kTq246OverwriteOff = 334,     // "wyłączone"
    kTq246VersionMessage = 1919,  // "Nieprawidłowa wersja ..."
    kTq246AlarmOccurred = 21,     // "wystąpił alarm"
    kTq246NoAlarm = 22,           // "brak"
};

// ---- TQ-251v2 ----

enum Tq251v2Control : int {
    kTq251v2PanelGroup = 2737,
    kTq251v2Description = 2731,
    kTq251v2Firmware = 2736,
    kTq251v2PressureCalibration = 2747,
    kTq251v2ProbeGroup = 2738,
    kTq251v2ProbeCaption = 2777,
    kTq251v2Probe = 2733,
    kTq251v2TrhCalibrationCaption = 2776,
    kTq251v2TrhCalibration = 2734,
    kTq251v2SpeedCalibrationCaption = 2778,
    kTq251v2SpeedCalibration = 2735,
    // The status group.
    kTq251v2StatusGroup = 2721,
    kTq251v2DateTime = 2722,
    kTq251v2State = 2723,
    kTq251v2MemoryCaption = 2743,
    kTq251v2Memory = 2724,
    kTq251v2MemoryUnit = 2741,
    kTq251v2IntervalCaption = 2744,
    kTq251v2Interval = 2725,
    kTq251v2OverwriteCaption = 2745,
    kTq251v2Overwrite = 2726,
    kTq251v2LogGroupCaption = 2746,
    kTq251v2LogGroup = 2727,
    kTq251v2ResetTime = 2728,
    // The measurements.
    kTq251v2AlarmHistoryCaption = 2719,
    kTq251v2AlarmHistory = 2730,
    kTq251v2Battery = 2729,
    kTq251v2PressureCaption = 2562,
    kTq251v2PressureValue = 2559,
    kTq251v2PressureLow = 2560,
    kTq251v2PressureHigh = 2561,
    kTq251v2PressureMin = 2563,
    kTq251v2PressureMax = 2564,
    kTq251v2PressureAverage = 2565,
    kTq251v2PressureUnit = 2583,
    kTq251v2TemperatureCaption = 2533,
    kTq251v2TemperatureValue = 2500,
    kTq251v2TemperatureLow = 2504,
    kTq251v2TemperatureHigh = 2508,
    kTq251v2TemperatureMin = 2512,
    kTq251v2TemperatureMax = 2514,
    kTq251v2TemperatureAverage = 2516,
    kTq251v2TemperatureUnit = 2773,
    kTq251v2SpeedCaption = 2534,
    kTq251v2SpeedValue = 2501,
    kTq251v2SpeedLow = 2525,
    kTq251v2SpeedHigh = 2526,
    kTq251v2SpeedMin = 2527,
    kTq251v2SpeedMax = 2528,
    kTq251v2SpeedAverage = 2529,
    kTq251v2SpeedUnit = 2589,
    kTq251v2FlowCaption = 2548,
    kTq251v2FlowValue = 2545,
    kTq251v2FlowLow = 2546,
    kTq251v2FlowHigh = 2547,
    kTq251v2FlowMin = 2549,
    kTq251v2FlowMax = 2550,
    kTq251v2FlowAverage = 2551,
    kTq251v2FlowUnit = 2774,
    kTq251v2HumidityCaption = 2530,
    kTq251v2HumidityValue = 2503,
    kTq251v2HumidityLow = 2507,
    kTq251v2HumidityHigh = 2511,
    kTq251v2HumidityMin = 2513,
    kTq251v2HumidityMax = 2515,
    kTq251v2HumidityAverage = 2531,
    kTq251v2HumidityUnit = 2775,
    kTq251v2DewPointCaption = 2536,
    kTq251v2DewPointValue = 2505,
    kTq251v2DewPointLow = 2509,
    kTq251v2DewPointHigh = 2532,
    kTq251v2DewPointMin = 2537,
    kTq251v2DewPointMax = 2538,
    kTq251v2DewPointAverage = 2539,
    kTq251v2DewPointUnit = 2581,
    kTq251v2WetBulbCaption = 2541,
    kTq251v2WetBulbValue = 2506,
    kTq251v2WetBulbLow = 2510,
    kTq251v2WetBulbHigh = 2540,
    kTq251v2WetBulbMin = 2542,
    kTq251v2WetBulbMax = 2543,
    kTq251v2WetBulbAverage = 2544,
    kTq251v2WetBulbUnit = 2582,
    kTq251v2AirDensityCaption = 2553,
    kTq251v2AirDensityValue = 2517,
    kTq251v2AirDensityLow = 2518,
    kTq251v2AirDensityHigh = 2552,
    kTq251v2AirDensityMin = 2554,
    kTq251v2AirDensityMax = 2555,
    kTq251v2AirDensityAverage = 2556,
    kTq251v2AirDensityUnit = 2584,
    kTq251v2AbsoluteHumidityCaption = 2558,
    kTq251v2AbsoluteHumidityValue = 2519,
    kTq251v2AbsoluteHumidityLow = 2520,
    kTq251v2AbsoluteHumidityHigh = 2557,
    kTq251v2AbsoluteHumidityMin = 2566,
    kTq251v2AbsoluteHumidityMax = 2570,
    kTq251v2AbsoluteHumidityAverage = 2571,
    kTq251v2AbsoluteHumidityUnit = 2585,
    kTq251v2AltitudeCaption = 2573,
    kTq251v2AltitudeValue = 2521,
    kTq251v2AltitudeLow = 2522,
    kTq251v2AltitudeHigh = 2572,
    kTq251v2AltitudeMin = 2574,
    kTq251v2AltitudeMax = 2575,
    kTq251v2AltitudeAverage = 2576,
    kTq251v2AltitudeUnit = 2586,
    kTq251v2FeelsLikeCaption = 2578,
    kTq251v2FeelsLikeValue = 2523,
    kTq251v2FeelsLikeLow = 2524,
    kTq251v2FeelsLikeHigh = 2577,
    kTq251v2FeelsLikeMin = 2579,
    kTq251v2FeelsLikeMax = 2580,
    kTq251v2FeelsLikeAverage = 2587,
    kTq251v2FeelsLikeUnit = 2588,
    // The panel-mode switch.
    kTq251v2ModeGroup = 2742,
};
// The TQ-251v2 window's own texts.
enum Tq251v2Text : unsigned {
    kTq251v2WindowCaption = 5202,   // "%s - status rejestratora"
    kTq251v2OverwriteOn = 360,      // "włączone"
    kTq251v2OverwriteOff = 361,     // "wyłączone"
    kTq251v2VersionMessage = 1921,  // "Nieprawidłowa wersja ..."
    kTq251v2AlarmOccurred = 23,     // "wystąpił alarm"
    kTq251v2NoAlarm = 24,           // "brak"
};
