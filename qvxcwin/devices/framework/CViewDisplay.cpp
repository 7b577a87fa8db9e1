/*
 * Opens a view in an MDI child frame that holds an empty panel. The result display is put on that
 * panel by the first update, not by creation, so GetResultDisplay answers null until then.
 */
#include "qvxcwin/devices/framework/CViewDisplay.h"

#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/panel.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"

bool CViewDisplay::OnCreate(wxDocument *doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    auto *parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxDocMDIParentFrame);
    if (parent == nullptr) return false;
    m_frame = new CChildFrame(doc, this, parent, doc->GetUserReadableName());
    m_panel = new wxPanel(m_frame);
    SetFrame(m_frame);
    m_frame->RecalcLayout();
    m_frame->Show();
    return true;
}

void CViewDisplay::OnUpdate(wxView *sender, wxObject *hint) {
    // Later updates find the display made and keep it.
    if (m_result == nullptr && m_panel != nullptr)
        m_result = new CStaticTextDisplay(m_panel, k_display_id, wxPoint(20, 20), wxSize(180, 80));
    wxView::OnUpdate(sender, hint);
}
