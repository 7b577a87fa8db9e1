/*
 * Edits one cell's text in place and reports the outcome to the parent exactly once.
 * HandleStartChar applies the key that opened the editor and remembers the caret choice, which
 * TakeFocus applies again. An end key or a loss of focus leads to EndEdit, and from there to
 * NotifyEnd, which sends the text and key synchronously and destroys the window later. The button
 * works outside that path: it asks the report control for a replacement text and editing goes on.
 */
#include "qvxcwin/controls/CReportEditCtrl.h"

#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/CReportCtrlEvent.h"

CReportEditCtrl::StartAction CReportEditCtrl::StartActionOf(unsigned key) {
    if (key == kReportStartMouse || key == kReportKeyEnter) return StartAction::CaretToEnd;
    if (key == 8) return StartAction::DeleteLast;
    if (key == kReportKeyTab || (key >= 32 && key <= 40)) return StartAction::SelectAll;
    // Whatever is left counts as a typed character: key 65 comes here, and HandleStartChar then
    // replaces the whole text with "A".
    return StartAction::Replace;
}

bool CReportEditCtrl::EndKeyOf(int keyCode, unsigned& key) {
    switch (keyCode) {
    case WXK_TAB: key = kReportKeyTab; return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: key = kReportKeyEnter; return true;
    case WXK_ESCAPE: key = kReportKeyEscape; return true;
    // The key stays untouched on false; OnKeyDown passes m_endKey itself, so ordinary typing must
    // not alter it.
    default: return false;
    }
}

void CReportEditCtrl::NotifyEnd(wxWindow* editor, int item, int subItem, bool withButton, unsigned key,
                                const wxString& text) {
    ReportEditRecord record;
    record.window = editor;
    record.id = editor->GetId();
    record.code = RCN_ENDEDIT;
    record.item = item;
    record.subItem = subItem;
    record.withButton = withButton;
    record.editor = editor;
    record.key = key;
    record.text = text;
    // The handler may destroy the editor during the event, so only the weak reference may be
    // tested afterwards.
    wxWeakRef<wxWindow> self(editor);
    if (editor->GetParent() != nullptr) {
        CReportCtrlEvent event(qvxEVT_REPORT_NOTIFY, editor->GetId(), &record);
        event.SetEventObject(editor);
        editor->GetParent()->ProcessWindowEvent(event);
    }
    if (self) {
        // Destruction waits for the event loop because the editor's own key or focus handler is
        // still on the call stack.
        editor->CallAfter([self] {
            if (self && !self->IsBeingDeleted()) self->Destroy();
        });
    }
}

CReportEditCtrl::CReportEditCtrl(int item, int subItem, bool withButton)
    : m_item(item), m_subItem(subItem), m_withButton(withButton) {}

CReportEditCtrl::~CReportEditCtrl() {
    // The button is a child of the parent, not of the edit, so it would outlive the edit
    // otherwise.
    if (m_button != nullptr && !m_button->IsBeingDeleted()) m_button->Destroy();
}

bool CReportEditCtrl::Create(wxWindow* parent, const wxRect& rect, const wxFont& font, const wxString& text) {
    wxRect place = rect;
    // Room for a square button of the edit's height at its right.
    if (m_withButton) {
        // A 100 by 20 rect leaves an edit 80 wide; at 30 by 20 the test 30 < 30 fails and the
        // button is dropped.
        if (place.height + 10 < place.width) place.width -= place.height;
        else m_withButton = false;
    }
    if (!wxTextCtrl::Create(parent, wxID_ANY, text, place.GetTopLeft(), place.GetSize(),
                            wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB | wxBORDER_SIMPLE))
        return false;
    SetFont(font);
    if (m_withButton) {
        m_button = new wxButton(parent, wxID_ANY, "...", wxPoint(place.GetRight() + 1, place.y),
                                wxSize(place.height, place.height), wxBU_EXACTFIT);
        m_button->SetFont(parent->GetFont());
        m_button->Bind(wxEVT_BUTTON, &CReportEditCtrl::OnEditButton, this);
    }
    Bind(wxEVT_KEY_DOWN, &CReportEditCtrl::OnKeyDown, this);
    Bind(wxEVT_KILL_FOCUS, &CReportEditCtrl::OnKillFocus, this);
    return true;
}

void CReportEditCtrl::HandleStartChar(unsigned key) {
    m_start = StartActionOf(key);
    if (m_start == StartAction::DeleteLast) {
        const long end = GetLastPosition();
        if (end > 0) Remove(end - 1, end);
    } else if (m_start == StartAction::Replace) {
        // WriteText replaces the selection, so the old text goes in the same step.
        SelectAll();
        WriteText(wxString(wxUniChar(key)));
    }
    ApplyCaret();
}

void CReportEditCtrl::ApplyCaret() {
    if (m_start == StartAction::SelectAll) SelectAll();
    else SetInsertionPointEnd();
    ShowPosition(GetInsertionPoint());
}

void CReportEditCtrl::TakeFocus() {
    SetFocus();
    ApplyCaret();
}

void CReportEditCtrl::OnKeyDown(wxKeyEvent& event) {
    if (!EndKeyOf(event.GetKeyCode(), m_endKey)) {
        event.Skip();
        return;
    }
    // Ended here rather than by the focus change, which a window that is
    // not active may never see.
    wxWindow* parent = GetParent();
    EndEdit();
    // The resulting focus loss finds m_ended set and sends no second notification.
    if (parent != nullptr) parent->SetFocus();
}

void CReportEditCtrl::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    // Ending here would close the editor before the button's click could be handled.
    if (m_button != nullptr && event.GetWindow() == m_button) return;
    EndEdit();
}

void CReportEditCtrl::OnEditButton(wxCommandEvent&) {
    auto* report = dynamic_cast<CReportCtrl*>(GetParent());
    if (report == nullptr || m_ended) return;
    ReportEditRecord record;
    record.code = RCN_EDITBUTTON;
    record.item = m_item;
    record.subItem = m_subItem;
    record.withButton = m_withButton;
    record.editor = this;
    record.text = GetValue().Left(CReportCtrlModel::kMaxText);
    // Only an answer of 1 with a text present changes the edit; ChangeValue does so without
    // sending a text event.
    if (report->Notify(record) == 1 && record.text) ChangeValue(record.text->Left(CReportCtrlModel::kMaxText));
    SetFocus();
}

void CReportEditCtrl::EndEdit() {
    if (m_ended) return;
    // Set before notifying, since a handler that moves the focus re-enters through OnKillFocus.
    m_ended = true;
    NotifyEnd(this, m_item, m_subItem, m_withButton, m_endKey, GetValue());
}
