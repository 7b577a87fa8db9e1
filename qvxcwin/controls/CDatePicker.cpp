/*
 * Couples a text field and a popup calendar to one stored day. Typed text goes through Commit and
 * calendar choices through PickDate; both store the day, rewrite the field and then send the date
 * event if the day differs. SetValue stores and shows a day without an event.
 */
#include "qvxcwin/controls/CDatePicker.h"

#include <algorithm>

#include <wx/calctrl.h>
#include <wx/combo.h>
#include <wx/dateevt.h>
#include <wx/generic/calctrlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/TextFormat.h"

namespace {

// Drops the time of day, so that comparisons see whole days: a date at 17:45 becomes that day's
// midnight.
wxDateTime Day(const wxDateTime &date) { return date.IsValid() ? date.GetDateOnly() : wxDateTime::Today(); }

// The calendar under the field: a click picks a day, a double click (or
// Return) also closes it.
class CalendarPopup : public wxGenericCalendarCtrl, public wxComboPopup {
public:
    explicit CalendarPopup(CDatePicker &owner) : m_owner(owner) {}

    bool Create(wxWindow *parent) override {
        if (!wxGenericCalendarCtrl::Create(parent, wxID_ANY, Day(m_owner.GetValue()), wxDefaultPosition,
                                           wxDefaultSize, wxCAL_MONDAY_FIRST | wxCAL_SHOW_SURROUNDING_WEEKS))
            return false;
        Bind(wxEVT_CALENDAR_SEL_CHANGED, [this](wxCalendarEvent &) { m_owner.PickDate(GetDate()); });
        Bind(wxEVT_CALENDAR_DOUBLECLICKED, [this](wxCalendarEvent &) {
            // The day may already be picked by the first click; PickDate then finds no change and
            // sends no second event.
            m_owner.PickDate(GetDate());
            Dismiss();
        });
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent &event) {
            if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
                m_owner.PickDate(GetDate());
                Dismiss();
                return;
            }
            event.Skip();
        });
        return true;
    }
    wxWindow *GetControl() override { return this; }
    // Empty because the calendar takes its day from the owner in OnPopup, not from the field's
    // text.
    void SetStringValue(const wxString &) override {}
    wxString GetStringValue() const override { return m_owner.Field()->GetValue(); }
    void OnPopup() override { SetDate(Day(m_owner.GetValue())); }
    wxSize GetAdjustedSize(int min_width, int, int) override {
        const wxSize best = GetBestSize();
        return wxSize(std::max(min_width, best.x), best.y);
    }

private:
    CDatePicker &m_owner;
};

}  // namespace

CDatePicker::CDatePicker(wxWindow *parent, wxWindowID id, const wxDateTime &value)
    : wxPanel(parent, id), m_value(Day(value)) {
    m_combo = new wxComboCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_combo->SetPopupControl(new CalendarPopup(*this));
    ShowValue();
    // Wide enough for the longest form of a date.
    wxString widest;
    FormatDate(widest, 1262217600, true);  // 2009-12-31
    m_combo->SetMinSize(wxSize(m_combo->GetTextExtent(widest + "  ").x + m_combo->GetButtonSize().x + 16, -1));
    auto *sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_combo, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    m_combo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent &) { Commit(); });
    if (m_combo->GetTextCtrl() != nullptr)
        m_combo->GetTextCtrl()->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent &event) {
            // Focus events have to be skipped so that the text control can do its own work on
            // losing the focus.
            event.Skip();
            Commit();
        });
}

namespace {

bool typed_day(const wxString &text, wxDateTime *day) {
    int y = 0, m = 0, d = 0;
    if (!ParseDate(text, &y, &m, &d)) return false;
    *day = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(m - 1), y);
    return day->IsValid();
}

}  // namespace

// Reads the field without storing anything, so a day still being typed is returned before Commit
// has run.
wxDateTime CDatePicker::GetValue() const {
    wxDateTime day;
    return typed_day(m_combo->GetValue(), &day) ? day : m_value;
}

void CDatePicker::SetValue(const wxDateTime &date) {
    m_value = Day(date);
    ShowValue();
}

void CDatePicker::PickDate(const wxDateTime &date) {
    const wxDateTime day = Day(date);
    const bool changed = day != m_value;
    m_value = day;
    // The field must be rewritten before the event goes out: a handler that calls GetValue gets
    // the day parsed from the field, not m_value.
    ShowValue();
    if (changed) Changed();
}

void CDatePicker::ShowValue() {
    wxString text;
    FormatDate(text, m_value.GetTicks(), true);
    // ChangeValue, unlike SetValue, sends no text event.
    m_combo->ChangeValue(text);
}

// Return followed by leaving the field commits twice, but the second run finds the day already
// stored and sends nothing. Text that is no date is replaced by the stored day.
void CDatePicker::Commit() {
    wxDateTime day;
    const bool changed = typed_day(m_combo->GetValue(), &day) && day != m_value;
    if (changed) m_value = day;
    ShowValue();
    if (changed) Changed();
}

void CDatePicker::Changed() {
    wxDateEvent event(this, m_value, wxEVT_DATE_CHANGED);
    HandleWindowEvent(event);
}
