// What a button logger's read-out writes to the data file: alarms,
// histogram, measurement history.
#pragma once

#include "qvxcwin/controls/FormBinder.h"

class CDialogLoggerWriteSetup : public CFormDialog {
public:
    enum Field { kHistory = 1539, kHistogram = 1540, kAlarms = 1541 };

    CDialogLoggerWriteSetup(wxWindow *parent, FormModel &form);
    // Shows the three flags; on OK they take the ticks. True on OK.
    static bool Run(wxWindow *parent, bool &alarms, bool &histogram, bool &history);
};
