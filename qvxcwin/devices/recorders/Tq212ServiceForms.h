// The TQ-212's two service blocks as record forms: the configuration
// ("Konfiguracja": humidity, service mode, clock correction, battery) and
// the calibration ("Kalibracja": 22 values). Numbers are read strictly; a
// number beyond the field's 16 bits keeps its low 16 bits, as the device
// takes them.
#pragma once

#include <cstdint>

#include "common/records/tq212_records.h"
#include "qvxcwin/controls/RecordForm.h"

class Tq212ConfigForm : public RecordForm {
public:
    // Controls of the dialog.
    enum Field : int {
        kHumidity = 2318,
        kServiceMode = 2319,
        kServiceCounter = 2320,
        kClockCorrection = 2315,
        kSensitivity = 2316,
        kBatteryMin = 2317,
    };
    Tq212ConfigForm(const tq212_config_t &config, uint16_t service_counter);

    // "Ustawienia standardowe".
    void StandardValues();
    // The configuration word keeps bit 2 and drops bits 3 to 15.
    std::optional<FormError> Commit() override;
    tq212_config_t Config() const;
};

class Tq212ServiceForm : public RecordForm {
public:
    // The dialog's control of each value, in record order.
    enum ValueControl : int {
        kValue1 = 2309, kValue2 = 2308, kValue3 = 2313, kValue4 = 2311, kValue5 = 2323, kValue6 = 2320,
        kValue7 = 2305, kValue8 = 2304, kValue9 = 2314, kValue10 = 2312, kValue11 = 2303, kValue12 = 2317,
        kValue13 = 2315, kValue14 = 2322, kValue15 = 2319, kValue16 = 2318, kValue17 = 2316, kValue18 = 2307,
        kValue19 = 2324, kValue20 = 2321, kValue21 = 2306, kValue22 = 2310,
    };
    static const int k_controls[22];
    // fw_minor: the firmware's middle number; 2 shows the two A/C codes in
    // hundredths.
    Tq212ServiceForm(const tq212_service_t &service, uint8_t fw_minor);

    // "Ustawienia standardowe".
    void StandardValues();
    tq212_service_t Service() const;
};
