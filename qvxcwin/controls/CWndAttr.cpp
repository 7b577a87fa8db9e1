#include "qvxcwin/controls/CWndAttr.h"

#include <wx/font.h>
#include <wx/window.h>

#include <vector>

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
        // Only the control itself: controls inside it (a group box's) keep
        // the font they show.
        std::vector<std::pair<wxWindow *, wxFont>> children;
        for (wxWindow *child : m_control->GetChildren()) children.emplace_back(child, child->GetFont());
        m_control->SetFont(font);
        for (auto &[child, child_font] : children) child->SetFont(child_font);
        m_control->Refresh();
    }
    m_bold = bold;
}
