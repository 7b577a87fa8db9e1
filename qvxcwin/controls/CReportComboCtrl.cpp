/*
 * Runs a combo box as a cell editor and reports its end once. An ending key or the loss of focus
 * leads to EndEdit, which sends the cell's numbers, the end key and the text through
 * CReportEditCtrl::NotifyEnd. Other keys pass on to the combo box.
 */
#include "qvxcwin/controls/CReportComboCtrl.h"

#include "qvxcwin/controls/CReportCtrlTypes.h"
#include "qvxcwin/controls/CReportEditCtrl.h"

CReportComboCtrl::CReportComboCtrl(int item, int subItem) : m_item(item), m_subItem(subItem) {}

bool CReportComboCtrl::Create(wxWindow* parent, const wxRect& cell, const wxArrayString& choices, long style) {
    if (!wxComboBox::Create(parent, wxID_ANY, wxString(), cell.GetTopLeft(), wxSize(cell.width, -1), choices,
                            style | wxTE_PROCESS_ENTER))
        return false;
    Bind(wxEVT_KEY_DOWN, &CReportComboCtrl::OnKeyDown, this);
    Bind(wxEVT_KILL_FOCUS, &CReportComboCtrl::OnKillFocus, this);
    return true;
}

void CReportComboCtrl::OnInitialChar(unsigned key) {
    if (HasFlag(wxCB_READONLY) || key == kReportStartMouse || key == kReportKeyEnter) return;
    SelectAll();
    WriteText(wxString(wxUniChar(key)));
}

void CReportComboCtrl::OnKeyDown(wxKeyEvent& event) {
    if (!CReportEditCtrl::EndKeyOf(event.GetKeyCode(), m_endKey)) {
        event.Skip();
        return;
    }
    wxWindow* parent = GetParent();
    EndEdit();
    if (parent != nullptr) parent->SetFocus();
}

void CReportComboCtrl::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    EndEdit();
}

void CReportComboCtrl::EndEdit() {
    // Giving the focus back to the parent in OnKeyDown brings OnKillFocus, and so a second call:
    // the flag keeps the notification single.
    if (m_ended) return;
    m_ended = true;
    CReportEditCtrl::NotifyEnd(this, m_item, m_subItem, false, m_endKey, GetValue());
}
