// A picture in a dialog (a static bitmap control): the picture of a
// resource number at its own size, painted over the dialog's background.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

class CPictureCtrl : public wxWindow {
public:
    // id: the picture's resource number, also the control's id. Without
    // such a picture the control is empty and takes no room.
    CPictureCtrl(wxWindow *parent, unsigned id);

    const wxBitmap &GetPicture() const { return m_picture; }
    // A picture is no stop for the keyboard, as a static control.
    bool AcceptsFocus() const override { return false; }
    // Draws the control as the window shows it, into any context.
    void Render(wxDC &dc, const wxSize &size) const;

private:
    void OnPaint(wxPaintEvent &event);

    wxBitmap m_picture;
};
