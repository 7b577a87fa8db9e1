/*
 * Builds a row of three spin fields and converts between them and one count of seconds. The fields
 * themselves hold the value, so whatever is typed in them shows at the next GetSeconds.
 */
#include "qvxcwin/controls/CDurationCtrl.h"

#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "qvxcwin/res/Translation.h"

namespace {

wxSpinCtrl *field(wxWindow *parent, int max, const wxString &name) {
    auto *spin = new wxSpinCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS | wxALIGN_RIGHT, 0, max, 0);
    // Its name for the accessibility bus.
    spin->SetName(name);
    return spin;
}

}  // namespace

CDurationCtrl::CDurationCtrl(wxWindow *parent, wxWindowID id, int max_hours) : wxPanel(parent, id) {
    m_hours = field(this, max_hours, Tr("godziny"));
    m_minutes = field(this, 59, Tr("minuty"));
    m_seconds = field(this, 59, Tr("sekundy"));
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_hours, 1);
    row->Add(new wxStaticText(this, wxID_ANY, ":"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 3);
    row->Add(m_minutes, 1);
    row->Add(new wxStaticText(this, wxID_ANY, ":"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 3);
    row->Add(m_seconds, 1);
    SetSizerAndFit(row);
}

void CDurationCtrl::SetSeconds(long seconds) {
    // The hours wrap at one more than the field's maximum. With a maximum of 23, 90061 seconds is
    // 25 hours, shown as 25 % 24 = 1, so the fields read 1:01:01 and GetSeconds then answers 3661.
    const long hours = m_hours->GetMax() + 1;
    m_hours->SetValue(static_cast<int>(seconds / 3600 % hours));
    m_minutes->SetValue(static_cast<int>(seconds / 60 % 60));
    m_seconds->SetValue(static_cast<int>(seconds % 60));
}

long CDurationCtrl::GetSeconds() const {
    return m_hours->GetValue() * 3600L + m_minutes->GetValue() * 60L + m_seconds->GetValue();
}
