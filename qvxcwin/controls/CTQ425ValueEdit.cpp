/*
 * Connects a text control to a FixedPointField, which holds the value, its range and its format.
 * DDX_TQ425Value moves the value between the two, while OnChar filters typing.
 */
#include "qvxcwin/controls/CTQ425ValueEdit.h"

#include "qvxcwin/controls/Prompt.h"

CTQ425ValueEdit::CTQ425ValueEdit() = default;

CTQ425ValueEdit::CTQ425ValueEdit(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size) {
    Create(parent, id, pos, size);
}

bool CTQ425ValueEdit::Create(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size) {
    if (!wxTextCtrl::Create(parent, id, wxString(), pos, size)) return false;
    Bind(wxEVT_CHAR, &CTQ425ValueEdit::OnChar, this);
    return true;
}

void CTQ425ValueEdit::OnChar(wxKeyEvent &event) {
    const int c = event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey()) : event.GetKeyCode();
    // A key event that is not skipped goes no further, which drops the character; keys without a
    // character, such as the arrows, pass.
    if (event.GetUnicodeKey() == WXK_NONE || IsNumberFieldChar(c)) event.Skip();
}

wxString CTQ425ValueEdit::GetText() const { return IsEnabled() ? GetValue().Left(20) : m_stored; }

void CTQ425ValueEdit::SetText(const wxString &text) {
    // ChangeValue sends no text event, so loading a value does not look like typing.
    if (IsEnabled()) ChangeValue(text);
    m_stored = text;
}

bool DDX_TQ425Value(bool saving, CTQ425ValueEdit &field) {
    // Set on both loading and saving, so the limit follows the field's current format.
    field.SetMaxLength(static_cast<unsigned long>(field.Field().GetTextLimit()));
    if (!saving) {
        field.SetText(field.FormatValue());
        return true;
    }
    if (field.Field().Store(field.GetText())) return true;
    MessageBox(field.Field().RangeMessage(), wxOK, field.GetParent());
    field.SetFocus();
    return false;
}
