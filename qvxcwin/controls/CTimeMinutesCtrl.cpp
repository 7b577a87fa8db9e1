/*
 * Edits a time of day kept as minutes since midnight, using a text box and a spin button. Up and
 * down lead to Step, Return and loss of focus to Commit. Both read the text with ParseMinutes,
 * fall back to m_minutes when it does not read, rewrite the field through ShowMinutes and announce
 * the result with wxEVT_TIME_CHANGED.
 */
#include "qvxcwin/controls/CTimeMinutesCtrl.h"

#include <wx/dateevt.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

namespace {

constexpr int k_day = 24 * 60;

}  // namespace

CTimeMinutesCtrl::CTimeMinutesCtrl(wxWindow *parent, wxWindowID id) : wxPanel(parent, id) {
    m_text = new wxTextCtrl(this, wxID_ANY, "00:00", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT);
    m_text->SetMaxLength(5);
    m_text->SetInitialSize(m_text->GetSizeFromTextSize(m_text->GetTextExtent("00:00 ")));
    m_spin = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    m_spin->SetRange(-1, 1);
    m_spin->SetValue(0);
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_text, 1, wxEXPAND);
    row->Add(m_spin, 0, wxEXPAND);
    SetSizerAndFit(row);
    m_text->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent &) { Commit(); });
    m_text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent &event) {
        Commit();
        // The native control needs to see the focus loss too, so the event is passed on.
        event.Skip();
    });
    m_text->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent &event) {
        // Returning without Skip consumes the key, so the text box does not also act on it.
        if (event.GetKeyCode() == WXK_UP) return Step(1);
        if (event.GetKeyCode() == WXK_DOWN) return Step(-1);
        event.Skip();
    });
    // The arrows step from the middle of their range, so that they never
    // stop at an end.
    m_spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent &) {
        Step(1);
        m_spin->SetValue(0);
    });
    m_spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent &) {
        Step(-1);
        m_spin->SetValue(0);
    });
}

int CTimeMinutesCtrl::ParseMinutes(const wxString &text) {
    const wxString t = wxString(text).Trim(true).Trim(false);
    const int colon = t.Find(':');
    // A missing colon is found as -1 and fails here as well. "7:05" has its colon at 1 and length
    // 4, which passes; "7:5" is one character short. A second colon is caught by the digit check.
    if (colon < 1 || colon > 2 || t.length() != static_cast<size_t>(colon) + 3) return -1;
    for (size_t i = 0; i < t.length(); i++)
        if (i != static_cast<size_t>(colon) && (t[i] < '0' || t[i] > '9')) return -1;
    long hours = 0, minutes = 0;
    t.Left(static_cast<size_t>(colon)).ToLong(&hours);
    t.Mid(static_cast<size_t>(colon) + 1).ToLong(&minutes);
    if (hours > 23 || minutes > 59) return -1;
    return static_cast<int>(hours * 60 + minutes);
}

wxDateTime CTimeMinutesCtrl::GetValue() const {
    const int typed = ParseMinutes(m_text->GetValue());
    const int minutes = typed >= 0 ? typed : m_minutes;
    wxDateTime time = wxDateTime::Today();
    time.SetHour(static_cast<wxDateTime::wxDateTime_t>(minutes / 60));
    // Today() is midnight, so the seconds stay 0.
    time.SetMinute(static_cast<wxDateTime::wxDateTime_t>(minutes % 60));
    return time;
}

void CTimeMinutesCtrl::SetValue(const wxDateTime &time) {
    if (!time.IsValid()) return;
    ShowMinutes(time.GetHour() * 60 + time.GetMinute());
}

void CTimeMinutesCtrl::ShowMinutes(int minutes) {
    // Expects 0 to 1439. ChangeValue, unlike SetValue, sends no text event.
    m_minutes = minutes;
    m_text->ChangeValue(wxString::Format("%02d:%02d", minutes / 60, minutes % 60));
}

void CTimeMinutesCtrl::Commit() {
    const int typed = ParseMinutes(m_text->GetValue());
    // Compared before ShowMinutes overwrites m_minutes. When Return is followed by leaving the
    // field, the second call finds no difference and sends no second event.
    const bool changed = typed >= 0 && typed != m_minutes;
    ShowMinutes(typed >= 0 ? typed : m_minutes);
    if (!changed) return;
    wxDateEvent event(this, GetValue(), wxEVT_TIME_CHANGED);
    ProcessWindowEvent(event);
}

void CTimeMinutesCtrl::Step(int delta) {
    const int typed = ParseMinutes(m_text->GetValue());
    // Starts from typed text even if it was not committed yet. Adding a day keeps the remainder
    // from going negative: 0 - 1 + 1440 gives 1439, or 23:59, and 1439 + 1 wraps to 0.
    ShowMinutes(((typed >= 0 ? typed : m_minutes) + delta + k_day) % k_day);
    wxDateEvent event(this, GetValue(), wxEVT_TIME_CHANGED);
    ProcessWindowEvent(event);
}
