// A report list whose second column shows a colour swatch per row: the
// row's item data is its colour (COLORREF), drawn as a filled rectangle in
// a black frame, one pixel inside the cell.
#pragma once

#include <cstdint>

#include <wx/imaglist.h>
#include <wx/listctrl.h>

class CListControlWithColor : public wxListCtrl {
public:
    // The swatches' size.
    static constexpr int k_width = 24;
    static constexpr int k_height = 12;

    CListControlWithColor(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size, long style);

    // Makes the swatch of every row from its item data anew; call after
    // the rows or their colours changed.
    void UpdateSwatches();
    static wxBitmap Swatch(uint32_t colour, const wxSize &size);

private:
    wxImageList m_swatches;
};
