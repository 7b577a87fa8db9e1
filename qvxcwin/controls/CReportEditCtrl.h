// The report control's own in-place editor: an edit over the text of a
// cell, with a "..." button at its right when the parent asks for one.
// Tab, Enter and Esc end it, and so does losing the focus to anything but
// its button; the control hears the end as RCN_ENDEDIT with the key.
#pragma once

#include <wx/button.h>
#include <wx/textctrl.h>

class CReportEditCtrl : public wxTextCtrl {
public:
    // What a start key does to the text.
    enum class StartAction { CaretToEnd, DeleteLast, SelectAll, Replace };
    static StartAction StartActionOf(unsigned key);
    // The end key of an editor for a key code: Tab, Enter or Esc.
    static bool EndKeyOf(int keyCode, unsigned& key);
    // Tells the editor's parent (the report control) that the edit ended,
    // then closes the editor once the event is over. Shared by the combo.
    static void NotifyEnd(wxWindow* editor, int item, int subItem, bool withButton, unsigned key,
                          const wxString& text);

    CReportEditCtrl(int item, int subItem, bool withButton);
    ~CReportEditCtrl() override;
    // The edit over the rect in the parent (the report control), narrower
    // by a square button when there is room for both.
    bool Create(wxWindow* parent, const wxRect& rect, const wxFont& font, const wxString& text);
    void HandleStartChar(unsigned key);
    // Takes the focus with the caret or selection the start key asked for
    // (GTK selects an edit's whole text when it takes the focus).
    void TakeFocus();
    // Tells the parent once, then closes.
    void EndEdit();
    bool HasButton() const { return m_withButton; }
    wxButton* GetButton() const { return m_button; }
    unsigned GetEndKey() const { return m_endKey; }
    int GetItem() const { return m_item; }
    int GetSubItem() const { return m_subItem; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnEditButton(wxCommandEvent& event);

    void ApplyCaret();

    bool m_ended = false;
    StartAction m_start = StartAction::CaretToEnd;
    int m_item;
    int m_subItem;
    bool m_withButton;
    wxButton* m_button = nullptr;
    unsigned m_endKey = 13;
};
