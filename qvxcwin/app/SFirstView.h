// The language choice ("RORIZI"): Polski or English, OK only. Closed any
// other way, the caller's value stays.
#pragma once

#include "qvxcwin/controls/FormBinder.h"

// The dialog's one field: the chosen language, 0 Polish, 1 English.
class LanguageForm : public FormModel {
public:
    static constexpr int k_field = 1128;
    // English only for 1; any other value shows Polish.
    void Load(long language) { SetValue(k_field, language == 1 ? 1 : 0); }
    long Language() const { return Value(k_field) == 1 ? 1 : 0; }
};

class SFirstView : public CFormDialog {
public:
    SFirstView(wxWindow *parent, LanguageForm &form);
    // Runs the dialog over the value: the choice on OK, else the value as
    // it was (-1 stays -1).
    static long Run(wxWindow *parent, long language);
};
