// "Automatyczna konfiguracja": how many devices the scan looks for.
#pragma once

#include "qvxcwin/app/SiteConfigForms.h"
#include "qvxcwin/controls/FormBinder.h"

class CDialogAutoConfig : public CFormDialog {
public:
    CDialogAutoConfig(wxWindow *parent, AutoConfigForm &form);
    // True on OK with the number of devices.
    static bool Run(wxWindow *parent, uint8_t &count);
};
