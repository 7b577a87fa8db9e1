// A date field that shows and takes dates in the date form of the client
// options (FormatDate, ParseDate), never in the process locale's, with a
// calendar to pick from. It stands where the toolkit's date picker would,
// with its value (a day at local midnight) and its date-changed event.
#pragma once

#include <wx/datetime.h>
#include <wx/panel.h>

class wxComboCtrl;

class CDatePicker : public wxPanel {
public:
    CDatePicker(wxWindow *parent, wxWindowID id, const wxDateTime &value = wxDefaultDateTime);

    // The day shown; an invalid date shows today.
    void SetValue(const wxDateTime &date);
    // The day typed so far when the field holds one, else the last one.
    wxDateTime GetValue() const;
    // The day chosen in the calendar (as a click on it does).
    void PickDate(const wxDateTime &date);
    // The text field with its calendar button.
    wxComboCtrl *Field() const { return m_combo; }

private:
    void ShowValue();
    // The typed text becomes the value when the field is left or Return is
    // pressed, when it is a date; otherwise the value is shown again.
    void Commit();
    void Changed();

    wxComboCtrl *m_combo = nullptr;
    wxDateTime m_value;
};
