// Switches an existing control's font between normal and bold weight.
#pragma once

class wxWindow;

class CWndAttr {
public:
    // Attaches to the control (which stays owned by its parent); false for
    // no control.
    bool AttachTo(wxWindow *control);
    // Nothing when the state is already the one asked for.
    void SetBold(bool bold);
    bool IsBold() const { return m_bold; }

private:
    wxWindow *m_control = nullptr;
    bool m_bold = false;
};
