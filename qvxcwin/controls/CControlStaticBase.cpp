/*
 * Gives the panel controls a window without any painting of its own, and supplies the shared
 * colours and the picture of an empty panel. Construction and Create are separate steps, so a
 * control can be filled with data before it has a window.
 */
#include "qvxcwin/controls/CControlStaticBase.h"

#include <wx/dc.h>
#include <wx/dcclient.h>

#include "qvxcwin/controls/PanelGeometry.h"
#include "qvxcwin/res/StringTable.h"

namespace panel_colour {
const wxColour k_slate(55, 79, 102);
const wxColour k_light_grey(196, 196, 196);
const wxColour k_pale_grey(232, 232, 232);
const wxColour k_red(255, 0, 0);
const wxColour k_blue(0, 128, 255);
const wxColour k_white(255, 255, 255);
}  // namespace panel_colour

CControlStaticBase::CControlStaticBase() = default;

CControlStaticBase::~CControlStaticBase() = default;

bool CControlStaticBase::Create(wxWindow *parent, const wxRect &rect) {
    if (parent == nullptr) return false;
    if (!wxWindow::Create(parent, parent->GetId(), rect.GetPosition(), rect.GetSize(), wxBORDER_NONE))
        return false;
    // The owner paints; the control's own area is neither erased nor drawn.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CControlStaticBase::OnPaint, this);
    return true;
}

void CControlStaticBase::Draw(wxGraphicsContext &, bool) {}

wxRect CControlStaticBase::GetDrawRect(bool own) const {
    // GetRect is relative to the parent, so the context must then have its origin at the parent's
    // corner.
    if (own) return wxRect(wxPoint(0, 0), GetClientSize());
    return GetRect();
}

// The paint DC must be created even though nothing is drawn, or the area stays invalid and paint
// events keep coming.
void CControlStaticBase::OnPaint(wxPaintEvent &) { wxPaintDC dc(this); }

void DrawEmptyPanel(wxDC &dc, const wxRect &rect) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(rect);
    // The white background is already painted, so a small panel loses only its text.
    if (!EmptyPanelShowsText(rect.GetSize())) return;
    dc.SetFont(wxFont(wxFontInfo(15).FaceName("Helvetica")));
    dc.SetTextForeground(wxColour(128, 128, 128));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(LoadString(463), rect, wxALIGN_CENTER);
}
