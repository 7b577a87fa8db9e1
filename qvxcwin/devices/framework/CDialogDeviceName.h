// The entry of a device's name with a length check: the prompt says how
// many characters are allowed; an empty name is refused when it is not
// allowed, a name over the maximum is refused with its length.
#pragma once

#include "qvxcwin/controls/FormBinder.h"

// The texts of the name's entry.
enum DeviceNameText : unsigned {
    kDeviceNameEmpty = 1574,    // "Podaj nazwę ! Pusta nazwa nie jest dozwolona."
    kDeviceNameTooLong = 1575,  // the length and the maximum
    kDeviceNamePromptLimited = 1586,
    kDeviceNamePrompt = 1587,   // "Podaj nazwę:"
};

class DeviceNameForm : public FormModel {
public:
    enum Field { kPrompt = 1556, kName = 1557 };
    // maximum -1: no limit.
    DeviceNameForm(bool emptyAllowed, int maximum);
    // "Podaj nazwę:", with the number of characters allowed when there is
    // a maximum.
    wxString Prompt() const;

private:
    bool m_emptyAllowed;
    int m_maximum;
};

class CDialogDeviceName : public CFormDialog {
public:
    CDialogDeviceName(wxWindow *parent, DeviceNameForm &form);
    // Runs the dialog over the name; true with the entered name on OK.
    static bool Run(wxWindow *parent, wxString &name, bool emptyAllowed = true, int maximum = -1);
};
