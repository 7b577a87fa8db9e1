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
    enum Field {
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
    static const int k_controls[22];
    // fw_minor: the firmware's middle number; 2 shows the two A/C codes in
    // hundredths.
    Tq212ServiceForm(const tq212_service_t &service, uint8_t fw_minor);

    // "Ustawienia standardowe".
    void StandardValues();
    tq212_service_t Service() const;
};
