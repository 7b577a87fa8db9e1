/*
 * Gives each row of a report list a colour swatch, by rebuilding one image list from the item data
 * and pointing the second column at it.
 */
#include "qvxcwin/controls/CListControlWithColor.h"

#include <wx/dcmemory.h>

#include "qvxcwin/controls/ColorRef.h"

CListControlWithColor::CListControlWithColor(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                                             const wxSize &size, long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_REPORT), m_swatches(k_width, k_height, false) {
    SetImageList(&m_swatches, wxIMAGE_LIST_SMALL);
}

wxBitmap CListControlWithColor::Swatch(uint32_t colour, const wxSize &size) {
    wxBitmap bitmap(size, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(ColourFromRef(colour)));
    dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
    // The bitmap has to leave the DC before others can use it.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void CListControlWithColor::UpdateSwatches() {
    m_swatches.RemoveAll();
    for (long row = 0; row < GetItemCount(); row++) {
        const int image = m_swatches.Add(Swatch(static_cast<uint32_t>(GetItemData(row)), wxSize(k_width, k_height)));
        // Image -1 means none, so the first column stays without a picture.
        SetItemImage(row, -1);
        SetItemColumnImage(row, 1, image);
    }
}
