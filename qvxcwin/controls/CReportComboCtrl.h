// An in-place combo box a parent may give the report control as its editor
// (answering RCN_BEGINEDIT with it): it ends like the edit, on Tab, Enter,
// Esc or losing the focus, and the control hears RCN_ENDEDIT.
#pragma once

#include <wx/combobox.h>

class CReportComboCtrl : public wxComboBox {
public:
    CReportComboCtrl(int item, int subItem);
    // Over the cell of the report control (its parent); style as a
    // wxComboBox's (wxCB_READONLY for a fixed list).
    bool Create(wxWindow* parent, const wxRect& cell, const wxArrayString& choices, long style = 0);
    // An editable combo takes the typed character as its text.
    void OnInitialChar(unsigned key);
    void EndEdit();
    unsigned GetEndKey() const { return m_endKey; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    bool m_ended = false;
    int m_item;
    int m_subItem;
    unsigned m_endKey = 13;
};
