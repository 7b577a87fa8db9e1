/*
 * Puts a window around a header model: mouse events go into the model, and the model calls back
 * through the Host methods for capture, cursors, drag popups and repainting. Painting asks the
 * model for order, rectangles and part layout, draws into a bitmap and copies that to the screen.
 * The model may call the host before the window is created, so the Host methods it can reach then
 * check for a window handle. With its own model the header is also the listener and passes
 * notifications on to its parent.
 */
#include "qvxcwin/controls/CFlatHeaderCtrl.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

#include "qvxcwin/controls/CFHDragWnd.h"
#include "qvxcwin/controls/CFHDropWnd.h"
#include "qvxcwin/controls/CFlatHeaderCtrlEvent.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFlatHeaderCtrl, wxWindow);

wxBEGIN_EVENT_TABLE(CFlatHeaderCtrl, wxWindow)
    EVT_PAINT(CFlatHeaderCtrl::OnPaint)
    EVT_SIZE(CFlatHeaderCtrl::OnSize)
    EVT_LEFT_DOWN(CFlatHeaderCtrl::OnLeftDown)
    EVT_LEFT_UP(CFlatHeaderCtrl::OnLeftUp)
    EVT_LEFT_DCLICK(CFlatHeaderCtrl::OnLeftDClick)
    EVT_MOTION(CFlatHeaderCtrl::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(CFlatHeaderCtrl::OnCaptureLost)
    EVT_SYS_COLOUR_CHANGED(CFlatHeaderCtrl::OnSysColourChanged)
wxEND_EVENT_TABLE()

CFlatHeaderCtrl::CFlatHeaderCtrl(CFlatHeaderCtrlModel* model) { Init(model); }

CFlatHeaderCtrl::CFlatHeaderCtrl(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos,
                                 const wxSize& size) {
    Init(nullptr);
    Create(parent, id, style, pos, size);
}

// The header listens only to a model it made itself; a model passed in keeps the listener its
// owner gave it. Either way the header becomes the host.
void CFlatHeaderCtrl::Init(CFlatHeaderCtrlModel* model) {
    if (model == nullptr) {
        m_own = std::make_unique<CFlatHeaderCtrlModel>();
        m_own->SetListener(this);
        model = m_own.get();
    }
    m_model = model;
    m_model->SetHost(this);
}

CFlatHeaderCtrl::~CFlatHeaderCtrl() {
    // The popups go first, then the model lets go of this host: a model that was passed in can
    // outlive the header and must not keep a pointer to it.
    HeaderDestroyDragImage();
    HeaderHideDropMarker();
    m_model->SetHost(nullptr);
}

bool CFlatHeaderCtrl::Create(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos,
                             const wxSize& size) {
    if (!wxWindow::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)) return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The window has to exist by now, because SetFont measures the characters and hands their
    // height to the model, which works out its natural height from it.
    m_model->SetStyle(style);
    LoadColours();
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_model->SetClientSize(GetClientSize());
    return true;
}

void CFlatHeaderCtrl::LoadColours() {
    m_highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    m_shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    m_face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    m_text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
}

// Without a window there is nothing to measure, so an early call leaves the model's text height as
// it was; Create calls this again once the window is there.
bool CFlatHeaderCtrl::SetFont(const wxFont& font) {
    const bool changed = wxWindow::SetFont(font);
    if (GetHandle() != nullptr) m_model->SetTextHeight(GetCharHeight());
    return changed;
}

bool CFlatHeaderCtrl::SetProperty(unsigned code, uintptr_t value) {
    // The model keeps the bare number, while this weak reference becomes null when the target
    // window is destroyed. HeaderDropTargetRect relies on the reference and not on the number.
    if (code == FHP_DROP_TARGET) m_dropTarget = reinterpret_cast<wxWindow*>(value);
    return m_model->SetProperty(code, value);
}

void CFlatHeaderCtrl::SetImageList(wxImageList* list) {
    m_imageList = list;
    int w = 0;
    int h = 0;
    // If the list cannot give the size of image 0, the model keeps the size it had.
    if (list != nullptr && list->GetSize(0, w, h)) m_model->SetImageSize(w, h);
    m_model->SetHasImageList(list != nullptr);
    Refresh();
}

// ---------------------------------------------------------------------------
// Painting

void CFlatHeaderCtrl::DrawItem(wxDC&, int, const wxRect&) {}

void CFlatHeaderCtrl::DrawSortMark(wxDC& dc, const wxPoint& origin, bool ascending) {
    const wxPen highlight(m_highlight);
    const wxPen shadow(m_shadow);
    for (const auto& line : m_model->SortMarkLines(origin, ascending)) {
        dc.SetPen(line.highlight ? highlight : shadow);
        dc.DrawLine(line.from, line.to);
    }
}

void CFlatHeaderCtrl::DrawHeaderItem(wxDC& dc, const wxRect& rect, const FlatHeaderItem& item, bool sortColumn,
                                     bool ascending) {
    // The model decides which parts fit and where. It measures text in the window's font, so the
    // DC should carry the same font or the layout and the drawn text will disagree.
    const auto parts = m_model->LayoutItemParts(rect, item, sortColumn);
    if (parts.image && m_imageList != nullptr) {
        // The rectangle can be narrower than the image, which is then cut off. The clip ends with
        // this block, before the bitmap and text are drawn.
        wxDCClipper clip(dc, parts.imageRect);
        m_imageList->Draw(item.image, dc, parts.imageRect.x, parts.imageRect.y, wxIMAGELIST_DRAW_NORMAL);
    }
    if (parts.bitmap) dc.DrawBitmap(item.bitmap, parts.bitmapRect.GetPosition());
    if (parts.text) {
        // Shortened with the DC's current font; the clip below catches whatever still sticks out.
        const wxString text = wxControl::Ellipsize(item.text, dc, wxELLIPSIZE_END, parts.textRect.width);
        int align = wxALIGN_CENTER_VERTICAL;
        if (parts.textAlign == HDF_RIGHT) align |= wxALIGN_RIGHT;
        else if (parts.textAlign == HDF_CENTER) align |= wxALIGN_CENTER_HORIZONTAL;
        wxDCClipper clip(dc, parts.textRect);
        dc.DrawLabel(text, parts.textRect, align);
    }
    if (parts.sortMark) DrawSortMark(dc, parts.sortMarkOrigin, ascending);
}

void CFlatHeaderCtrl::PaintTo(wxDC& dc) {
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_face));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetFont(GetFont());
    dc.SetTextBackground(m_face);
    dc.SetTextForeground(m_text);
    bool ascending = false;
    const int sorted = m_model->GetSortColumn(&ascending);
    const int count = m_model->GetItemCount();
    const int spacing = m_model->GetSpacing();
    for (int position = 0; position < count; ++position) {
        // Goes by display position, so that the last column on screen is known and gets no
        // divider.
        const int index = m_model->OrderToIndex(position);
        FlatHeaderItem item;
        // GetItem fills just the fields named here, and the layout tests the text and image bits
        // again, so a bit left out hides that part.
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE;
        m_model->GetItem(index, item);
        wxRect rect;
        m_model->GetItemRect(index, rect);
        // An owner-drawn item gets its full rectangle, without the spacing taken off.
        if (item.format & HDF_OWNERDRAW) {
            DrawItem(dc, index, rect);
        } else {
            wxRect inner = rect;
            inner.x += spacing;
            inner.width -= 2 * spacing;
            DrawHeaderItem(dc, inner, item, index == sorted, ascending);
        }
        if (position < count - 1) {
            // The etched line straddles the edge: for an item from 0 to 50 the shadow is at x 49,
            // its last pixel, and the highlight at 50, the first pixel of the next item.
            const int right = rect.x + rect.width;
            dc.SetPen(wxPen(m_shadow));
            dc.DrawLine(right - 1, rect.y + 2, right - 1, rect.y + rect.height - 2);
            dc.SetPen(wxPen(m_highlight));
            dc.DrawLine(right, rect.y + 2, right, rect.y + rect.height - 2);
        }
    }
    const int total = m_model->GetTotalWidth();
    if (total > 0) {
        // The frame surrounds the items and not the empty space after them. Items 300 wide in a
        // client area of 200 put its right side at 199.
        const int r = std::min(total, size.x) - 1;
        const int b = size.y - 1;
        dc.SetPen(wxPen(m_highlight));
        dc.DrawLine(0, b, 0, 0);
        dc.DrawLine(0, 0, r, 0);
        dc.SetPen(wxPen(m_shadow));
        dc.DrawLine(r, 0, r, b);
        dc.DrawLine(r, b, 0, b);
    }
}

wxBitmap CFlatHeaderCtrl::Render() {
    const wxSize size = GetClientSize();
    // A bitmap cannot have a zero side, so an empty window still gets one pixel.
    wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y), 24);
    {
        // The inner block lets go of the bitmap before it is read and selected again below.
        wxMemoryDC dc(bitmap);
        PaintTo(dc);
    }
    // The pressed item is drawn inverted.
    const int hot = m_model->GetHotItem();
    wxRect rect;
    if (m_model->IsItemPressed(hot) && m_model->GetItemRect(hot, rect)) {
        // GetSubBitmap takes no area outside the bitmap, and an item can reach past the right edge
        // of the window.
        rect.Intersect(wxRect(wxPoint(0, 0), size));
        if (!rect.IsEmpty()) {
            wxImage image = bitmap.GetSubBitmap(rect).ConvertToImage();
            unsigned char* p = image.GetData();
            // Three bytes a pixel, each turned to its complement: a grey of 192 becomes 63.
            for (int i = 0; i < rect.width * rect.height * 3; ++i) p[i] = static_cast<unsigned char>(255 - p[i]);
            wxMemoryDC dc(bitmap);
            dc.DrawBitmap(wxBitmap(image), rect.GetPosition());
        }
    }
    return bitmap;
}

void CFlatHeaderCtrl::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // Copying a finished bitmap keeps the steps of PaintTo off the screen, so there is no flicker.
    dc.DrawBitmap(Render(), 0, 0);
}

void CFlatHeaderCtrl::OnSize(wxSizeEvent& event) {
    m_model->SetClientSize(GetClientSize());
    Refresh();
    event.Skip();
}

void CFlatHeaderCtrl::OnSysColourChanged(wxSysColourChangedEvent& event) {
    LoadColours();
    Refresh();
    event.Skip();
}

// ---------------------------------------------------------------------------
// Mouse

uint32_t CFlatHeaderCtrl::Flags(const wxMouseEvent& event) {
    uint32_t flags = 0;
    if (event.LeftIsDown()) flags |= MK_LBUTTON;
    if (event.RightIsDown()) flags |= MK_RBUTTON;
    if (event.MiddleIsDown()) flags |= MK_MBUTTON;
    if (event.ShiftDown()) flags |= MK_SHIFT;
    if (event.ControlDown()) flags |= MK_CONTROL;
    return flags;
}

void CFlatHeaderCtrl::UpdateHover() {
    switch (m_model->CursorAtHotItem()) {
    case FlatHeaderCursor::SizeWE: SetCursor(wxCursor(wxCURSOR_SIZEWE)); break;
    default: SetCursor(wxNullCursor); break;
    }
    if (!m_toolTips) return;
    const int hot = m_model->GetHotItem();
    // The tip is set when the hot item changes and not on each motion, which would keep restarting
    // it.
    if (hot == m_toolTipItem) return;
    m_toolTipItem = hot;
    wxString tip;
    if (m_model->GetToolTipText(hot, tip)) SetToolTip(tip);
    else UnsetToolTip();
}

void CFlatHeaderCtrl::OnLeftDown(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    // A press can arrive without a motion before it, and OnLButtonDown works from the stored hit
    // and hot item, so these are brought up to date first.
    if (!HasCapture()) m_model->OnHitTest(p);
    // The button's own bit is forced on here and off in OnLeftUp, since the model's pressed state
    // depends on it. The model answers false on the divider of a fixed-width item, and the mouse
    // is then not captured.
    if (m_model->OnLButtonDown(Flags(event) | MK_LBUTTON, p) && !HasCapture()) CaptureMouse();
}

void CFlatHeaderCtrl::OnLeftUp(wxMouseEvent& event) {
    m_model->OnLButtonUp(Flags(event) & ~MK_LBUTTON, event.GetPosition());
    // Ending a drag has already released the mouse through HeaderCaptureMouse, hence the test;
    // wxWidgets asserts on a release without a capture.
    if (HasCapture()) ReleaseMouse();
    SetCursor(wxNullCursor);
}

void CFlatHeaderCtrl::OnLeftDClick(wxMouseEvent& event) {
    m_model->OnLButtonDblClk(Flags(event), event.GetPosition());
}

void CFlatHeaderCtrl::OnMotion(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    // While the button is down the pressed item stays hot, and the cursor belongs to the drag or
    // the tracking.
    if (!m_model->IsButtonDown()) {
        m_model->OnHitTest(p);
        UpdateHover();
    }
    m_model->OnMouseMove(Flags(event), p);
}

// wxWidgets expects a window that captures the mouse to handle losing it. The drag is dropped
// without moving the column.
void CFlatHeaderCtrl::OnCaptureLost(wxMouseCaptureLostEvent&) { m_model->OnCancelMode(); }

// ---------------------------------------------------------------------------
// Host

int CFlatHeaderCtrl::HeaderTextWidth(const wxString& text) {
    if (GetHandle() == nullptr) return Host::HeaderTextWidth(text);
    return GetTextExtent(text).x;
}

void CFlatHeaderCtrl::HeaderRefresh(const wxRect* rect) {
    if (GetHandle() == nullptr) return;
    // A null rectangle repaints the whole header. Nothing needs erasing, as painting covers the
    // full client area.
    Refresh(false, rect);
}

wxPoint CFlatHeaderCtrl::HeaderClientToScreen(const wxPoint& p) { return ClientToScreen(p); }

wxPoint CFlatHeaderCtrl::HeaderScreenToClient(const wxPoint& p) { return ScreenToClient(p); }

void CFlatHeaderCtrl::HeaderCaptureMouse(bool capture) {
    // OnLeftDown has usually captured already when a drag begins; a second capture by the same
    // window would trip an assertion.
    if (capture && !HasCapture()) CaptureMouse();
    else if (!capture && HasCapture()) ReleaseMouse();
}

bool CFlatHeaderCtrl::HeaderCreateDragImage(int item, const wxRect& screenRect) {
    // At most one drag popup exists. The new one stays hidden until HeaderMoveDragImage first
    // places it, so it does not flash up at the item's own position.
    HeaderDestroyDragImage();
    FlatHeaderItem hdItem;
    hdItem.mask = HDI_ALL;
    m_model->GetItem(item, hdItem);
    auto* wnd = new CFHDragWnd;
    if (!wnd->Create(screenRect, this, item, hdItem)) {
        delete wnd;
        return false;
    }
    m_dragWnd = wnd;
    return true;
}

void CFlatHeaderCtrl::HeaderMoveDragImage(const wxPoint& screenTopLeft) {
    if (m_dragWnd == nullptr) return;
    m_dragWnd->Move(screenTopLeft);
    if (!m_dragWnd->IsShown()) m_dragWnd->Show();
    m_dragWnd->Raise();
}

void CFlatHeaderCtrl::HeaderDestroyDragImage() {
    if (m_dragWnd == nullptr) return;
    m_dragWnd->Destroy();
    m_dragWnd = nullptr;
}

wxSize CFlatHeaderCtrl::HeaderDragImageSize() { return m_dragWnd ? m_dragWnd->GetSize() : wxSize(); }

void CFlatHeaderCtrl::HeaderShowDropMarker(const wxPoint& screenCentre, int clientHeight) {
    // Made at the first show and then just moved. Hiding destroys it, so the next drag gets a
    // marker that fits the header height of that moment.
    if (m_dropWnd == nullptr) {
        auto* wnd = new CFHDropWnd(m_dropColour);
        if (!wnd->Create(this, clientHeight)) {
            delete wnd;
            return;
        }
        m_dropWnd = wnd;
    }
    m_dropWnd->SetPosition(screenCentre.x, screenCentre.y);
}

void CFlatHeaderCtrl::HeaderHideDropMarker() {
    if (m_dropWnd == nullptr) return;
    m_dropWnd->Destroy();
    m_dropWnd = nullptr;
}

void CFlatHeaderCtrl::HeaderSetCursor(FlatHeaderCursor cursor) {
    switch (cursor) {
    case FlatHeaderCursor::NoEntry: SetCursor(wxCursor(wxCURSOR_NO_ENTRY)); break;
    case FlatHeaderCursor::SizeWE: SetCursor(wxCursor(wxCURSOR_SIZEWE)); break;
    case FlatHeaderCursor::DropCursor: {
        const int id = m_model->GetDropCursor();
        // An id outside the stock cursors falls back to the no-entry cursor.
        SetCursor(id > wxCURSOR_NONE && id < wxCURSOR_MAX ? wxCursor(static_cast<wxStockCursor>(id))
                                                          : wxCursor(wxCURSOR_NO_ENTRY));
        break;
    }
    default: SetCursor(wxCursor(wxCURSOR_ARROW)); break;
    }
}

bool CFlatHeaderCtrl::HeaderDropTargetRect(uintptr_t, wxRect& screenRect) {
    // A weak reference: a target that is gone takes nothing.
    wxWindow* target = m_dropTarget.get();
    if (target == nullptr) return false;
    wxWindow* parent = target->GetParent();
    // A target with a parent counts as shown when the parent is, whatever its own state.
    if (!(parent ? parent->IsShown() : target->IsShown())) return false;
    screenRect = target->GetScreenRect();
    return true;
}

void CFlatHeaderCtrl::HeaderEnableToolTips(bool enable) {
    m_toolTips = enable;
    // Forgetting the last item makes the next motion set the tip again, even if the pointer is
    // still on the same column.
    m_toolTipItem = -1;
    if (!enable && GetHandle() != nullptr) UnsetToolTip();
}

wxSize CFlatHeaderCtrl::HeaderDragThreshold() {
    const int x = wxSystemSettings::GetMetric(wxSYS_DRAG_X, this);
    const int y = wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this);
    // A platform that does not know the metric answers -1, and 4 pixels stand in.
    return {x > 0 ? x : 4, y > 0 ? y : 4};
}

long CFlatHeaderCtrl::OnHeaderNotify(FlatHeaderNotify& notify) {
    if (GetParent() == nullptr) return 0;
    CFlatHeaderCtrlEvent event(qvxEVT_FLATHEADER_NOTIFY, GetId(), &notify);
    event.SetEventObject(this);
    // The parent handles this before the call returns. The event carries just a pointer to the
    // caller's record, so a handler must not keep it. Without a handler the result stays 0, which
    // the model takes as consent.
    GetParent()->GetEventHandler()->ProcessEvent(event);
    return event.GetResult();
}

int CFlatHeaderCtrl::HeaderParentWidth() { return GetParent() ? GetParent()->GetClientSize().x : 0; }
