// The edit field of one fixed-point number with a range (the alarm
// thresholds of the loggers' settings dialogs): it drops what cannot be
// part of a number as it is typed, shows the value in the client's decimal
// separator, and refuses on saving a text that does not read or lies
// outside the range, naming the range.
#pragma once

#include <wx/textctrl.h>

#include "qvxcwin/controls/FixedPointField.h"

class CTQ425ValueEdit : public wxTextCtrl {
public:
    CTQ425ValueEdit();
    CTQ425ValueEdit(wxWindow *parent, wxWindowID id, const wxPoint &pos = wxDefaultPosition,
                    const wxSize &size = wxDefaultSize);
    bool Create(wxWindow *parent, wxWindowID id, const wxPoint &pos = wxDefaultPosition,
                const wxSize &size = wxDefaultSize);

    void SetFormat(int value, int minimum, int maximum, int decimals) {
        m_field.SetFormat(value, minimum, maximum, decimals);
    }
    void EnableEdit(bool enable) { Enable(enable); }
    using wxTextCtrl::SetValue;
    void SetValue(int value) { m_field.SetValue(value); }
    void SetRawValue(int raw) { m_field.SetRawValue(raw); }
    bool IsNoValue() const { return m_field.IsNoValue(); }
    wxString FormatValue() const { return m_field.FormatValue(); }
    FixedPointField &Field() { return m_field; }
    const FixedPointField &Field() const { return m_field; }

    // The window's text while enabled, else the text last set: a disabled
    // field saves the value it was loaded with.
    wxString GetText() const;
    // Shown while enabled; always remembered.
    void SetText(const wxString &text);

private:
    void OnChar(wxKeyEvent &event);

    FixedPointField m_field;
    wxString m_stored;
};

// The dialog's data exchange of one field. Loading shows the value.
// Saving reads the text; a text that does not read or lies out of the
// range shows the range message, puts the focus on the field and answers
// false, so that the dialog stays open.
bool DDX_TQ425Value(bool saving, CTQ425ValueEdit &field);
