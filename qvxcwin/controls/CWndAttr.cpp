#include "qvxcwin/controls/CWndAttr.h"

#include <wx/font.h>
#include <wx/window.h>

bool CWndAttr::AttachTo(wxWindow *control) {
    m_control = control;
    return control != nullptr;
}

void CWndAttr::SetBold(bool bold) {
    if (bold == m_bold) return;
    if (m_control != nullptr) {
        wxFont font = m_control->GetFont();
        // A control without a font keeps it.
        if (!font.IsOk()) return;
        font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
        m_control->SetFont(font);
        m_control->Refresh();
    }
    m_bold = bold;
}
