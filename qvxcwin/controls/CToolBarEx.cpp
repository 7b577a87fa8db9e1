/*
 * Gives wxToolBar a flat start and the GUI font, and lets a command-state update report whether it
 * altered a button, by comparing snapshots from ButtonStates.
 */
#include "qvxcwin/controls/CToolBarEx.h"

#include <wx/settings.h>

CToolBarEx::CToolBarEx(wxWindow *parent, wxWindowID id, long style) { Create(parent, id, style); }

bool CToolBarEx::Create(wxWindow *parent, wxWindowID id, long style) {
    if (!wxToolBar::Create(parent, id, wxDefaultPosition, wxDefaultSize, style | wxTB_FLAT)) return false;
    SetFont(TextFont());
    return true;
}

wxFont CToolBarEx::TextFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (!font.IsOk()) font = wxFont(wxFontInfo(8).FaceName("MS Sans Serif"));
    return font;
}

void CToolBarEx::SetFlat(bool flat) {
    const long style = GetWindowStyleFlag();
    SetWindowStyleFlag(flat ? style | wxTB_FLAT : style & ~static_cast<long>(wxTB_FLAT));
    Refresh();
}

std::vector<int> CToolBarEx::ButtonStates() const {
    std::vector<int> states;
    for (size_t i = 0; i < GetToolsCount(); i++) {
        const wxToolBarToolBase *tool = GetToolByPos(static_cast<int>(i));
        // Bit 0 is enabled and bit 1 toggled, so an enabled, pressed tool gives 3.
        states.push_back(tool == nullptr ? 0 : (tool->IsEnabled() ? 1 : 0) | (tool->IsToggled() ? 2 : 0));
    }
    return states;
}

bool CToolBarEx::UpdateButtonStates() {
    const std::vector<int> before = ButtonStates();
    // Runs the update handlers before returning, so the second snapshot already holds their
    // results.
    UpdateWindowUI(wxUPDATE_UI_NONE);
    if (ButtonStates() == before) return false;
    Refresh();
    return true;
}
