// The TQ-212's service dialogs over their record forms: "Konfiguracja"
// (dialog 567) and "Kalibracja" (dialog 566). Each is a grid of labelled
// edits with "Ustawienia standardowe" beside OK and "Anuluj".
#pragma once

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/devices/recorders/Tq212ServiceForms.h"

class CDialogTQ212Config : public CFormDialog {
public:
    CDialogTQ212Config(wxWindow *parent, Tq212ConfigForm &form, const wxString &device_name);
    void OnStandardValues();

private:
    Tq212ConfigForm &m_form;
};

class CDialogTQ212Service : public CFormDialog {
public:
    CDialogTQ212Service(wxWindow *parent, Tq212ServiceForm &form, const wxString &device_name);
    void OnStandardValues();

private:
    Tq212ServiceForm &m_form;
};

// The button's control number in both dialogs.
constexpr int k_tq212_standard_values = 2381;
