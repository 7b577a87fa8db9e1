// The ZO-421V's mission start and panel settings: forms over what the
// device commands hand them, and their dialogs.
#pragma once

#include "common/records/tq421a_records.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/devices/loggers/CDeviceTQ421A.h"

// The panel options as radio pairs: the field is the first radio's number,
// its value the index of the checked one.
enum Tq421aPanelRadio : int {
    kTq421aRadioMemory = 1991,     // 1 overwrites (rollover)
    kTq421aRadioPrint = 1993,      // 0 prints the names
    kTq421aRadioBuzzer = 1995,     // 0 sounds the alarm
    kTq421aRadioKeypadOff = 1997,  // 1 the panel cannot be switched off
    kTq421aRadioBattery = 1999,    // 1 saves the battery
    kTq421aRadioStart = 2001,      // 0 the keypad starts a mission
    kTq421aRadioStop = 2003,       // 0 the keypad stops it
};

class Tq421aMissionForm : public FormModel {
public:
    enum Field : int { kDescription = 1960, kCounter = 1956, kInterval = 1975 };
    Tq421aMissionForm(const Tq421aMissionChoice &choice, int capacity);
    // The counter's text for the description as it is (message 1474 with
    // what is left, or 1473 without room).
    wxString CounterText(const wxString &description) const;
    int Capacity() const { return m_capacity; }
    std::optional<FormError> Commit() override;
    Tq421aMissionChoice m_choice;

private:
    int m_capacity;
};

class Tq421aSettingsForm : public FormModel {
public:
    enum Field : int { kTypeA = 1989, kTypeB = 1990 };
    explicit Tq421aSettingsForm(const tq421a_alarms_t &setup);
    std::optional<FormError> Commit() override;
    tq421a_alarms_t m_setup;
    bool m_typesChanged = false;
};

class CDialogTQ421AMissionStart : public CFormDialog {
public:
    CDialogTQ421AMissionStart(wxWindow *parent, unsigned serial, Tq421aMissionForm &form);
    void UpdateCounter();

private:
    Tq421aMissionForm &m_form;
};

class CDialogTQ421ASettings : public CFormDialog {
public:
    CDialogTQ421ASettings(wxWindow *parent, const wxString &device_name, Tq421aSettingsForm &form);
};

bool Tq421aRunMissionDialog(unsigned serial, int capacity, Tq421aMissionChoice &choice);
bool Tq421aRunSettingsDialog(const wxString &device_name, tq421a_alarms_t &setup, bool &types_changed);
