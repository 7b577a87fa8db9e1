// The image of a header item that follows the pointer while a column is
// dragged. It draws the item as its header does.
#pragma once

#include <wx/popupwin.h>

#include "qvxcwin/controls/CFlatHeaderCtrlTypes.h"

class CFlatHeaderCtrl;

class CFHDragWnd : public wxPopupWindow {
public:
    CFHDragWnd() = default;
    // A hidden popup over the screen rectangle showing the item; the column
    // chooser passes item -2, which is never the sort column.
    virtual bool Create(const wxRect& screenRect, CFlatHeaderCtrl* header, int item, const FlatHeaderItem& hdItem);
    virtual void Draw(wxDC& dc);
    int GetItem() const { return m_item; }

private:
    void OnPaint(wxPaintEvent& event);

    CFlatHeaderCtrl* m_header = nullptr;
    int m_item = -1;
    FlatHeaderItem m_hdItem;

    wxDECLARE_EVENT_TABLE();
};
