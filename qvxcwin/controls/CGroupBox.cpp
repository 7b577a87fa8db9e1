/*
 * Captions a box in bold and gives each control added to it the parent's font, saved before the
 * bold is set.
 */
#include "qvxcwin/controls/CGroupBox.h"

#include <wx/sizer.h>

#include "qvxcwin/controls/CWndAttr.h"

CGroupBox::CGroupBox(wxWindow *parent, const wxString &caption, wxWindowID id)
    : wxStaticBox(parent, id, caption), m_inside(parent->GetFont()) {
    CWndAttr bold;
    bold.AttachTo(this);
    bold.SetBold(true);
}

void CGroupBox::AddChild(wxWindowBase *child) {
    wxStaticBox::AddChild(child);
    // Without a valid saved font the child keeps its own.
    if (m_inside.IsOk()) child->SetFont(m_inside);
}

wxStaticBoxSizer *MakeBoldGroup(wxWindow *parent, const wxString &caption, int orient) {
    return new wxStaticBoxSizer(new CGroupBox(parent, caption), orient);
}
