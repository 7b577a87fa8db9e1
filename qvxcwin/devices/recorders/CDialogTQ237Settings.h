// "Ustawienia" of the TQ-237 and TQ-423: the window over Tq237SettingsForm,
// the interval in a duration field of our own.
#pragma once

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/devices/recorders/Tq237SettingsForm.h"

class CDurationCtrl;

class CDialogTQ237Settings : public CFormDialog {
public:
    enum Id {
        kAutoOff = 2921,
        kAutoOffMinutes = 2923,
        kBacklight = 2922,
        kBacklightMinutes = 2924,
        kResolutionLow = 2486,
        kResolutionHigh = 2487,
        kLogging = 2333,
        kInterval = 2024,
        kOverwrite = 2335,
        kSound = 2334,
        kGroup = 2321,
        kSession = 2322,
        kInput1 = 2918,  // 2919, 2920
    };
    // device: the device's name before the caption.
    CDialogTQ237Settings(wxWindow *parent, const wxString &device, Tq237SettingsForm &form);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    CDurationCtrl *Interval() const { return m_interval; }

private:
    Tq237SettingsForm &m_form;
    CDurationCtrl *m_interval = nullptr;
};

// The dialog modally over a form; true on OK.
bool RunTq237SettingsDialog(const wxString &device, Tq237SettingsForm &form);
