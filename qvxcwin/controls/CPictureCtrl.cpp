/*
 * Shows one picture, loaded by the number that is also the window's id, centred on the parent's
 * background colour.
 */
#include "qvxcwin/controls/CPictureCtrl.h"

#include <wx/dcbuffer.h>

#include "qvxcwin/res/Pictures.h"

CPictureCtrl::CPictureCtrl(wxWindow *parent, unsigned id)
    : wxWindow(parent, static_cast<wxWindowID>(id), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      m_picture(LoadPicture(id)) {
    // A picture that did not load gives a window of size 0 by 0.
    const wxSize size = m_picture.IsOk() ? m_picture.GetSize() : wxSize(0, 0);
    SetInitialSize(size);
    SetMinSize(size);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPictureCtrl::OnPaint, this);
}

void CPictureCtrl::Render(wxDC &dc, const wxSize &size) const {
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (!m_picture.IsOk()) return;
    const wxSize own = m_picture.GetSize();
    // A picture 40 wide in a width of 100 starts at x 30.
    dc.DrawBitmap(m_picture, (size.x - own.x) / 2, (size.y - own.y) / 2, true);
}

void CPictureCtrl::OnPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc, GetClientSize());
}
