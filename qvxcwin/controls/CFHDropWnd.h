// The drop marker: two arrows over the divider where a dragged column would
// land, 10 pixels above and below the header.
#pragma once

#include <wx/brush.h>
#include <wx/popupwin.h>
#include <wx/region.h>

class CFHDropWnd : public wxPopupWindow {
public:
    static constexpr int kWidth = 12;

    explicit CFHDropWnd(const wxColour& colour);
    // A hidden marker for a header whose client area is this high.
    virtual bool Create(wxWindow* header, int headerHeight);
    // Shows it centred on the screen point, on top, without activating it.
    void SetPosition(int x, int y);
    using wxPopupWindow::SetPosition;
    int GetMarkerHeight() const { return m_height; }
    // The two arrows for a marker of height h.
    static wxRegion MarkerRegion(int height);

private:
    void OnPaint(wxPaintEvent& event);

    wxBrush m_brush;
    wxRegion m_region;
    int m_height = 0;

    wxDECLARE_EVENT_TABLE();
};
