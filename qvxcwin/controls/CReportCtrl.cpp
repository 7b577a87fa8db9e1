/*
 * Gives the report model its window: it paints the rows, owns the header and tip windows, makes
 * the cell editors and turns window events into calls of the model's handlers. Painting runs from
 * OnPaint through Draw and DrawItem to DrawSubItem, where image, check and text each take room
 * from what the one before left. The model acts on the window through functions such as
 * InvalidateArea, SetScrollBarInfo and CreateEditor. Notifications go to the parent through
 * SendNotify, while an editor's end comes back through OnEditorNotify. Create must come first, as
 * much of the code does nothing without a window handle.
 */
#include "qvxcwin/controls/CReportCtrl.h"

#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CReportCtrlEvent.h"
#include "qvxcwin/controls/CReportCtrlGeometry.h"
#include "qvxcwin/controls/CReportEditCtrl.h"
#include "qvxcwin/controls/CReportHeaderCtrl.h"
#include "qvxcwin/controls/CReportSubItemListCtrl.h"
#include "qvxcwin/controls/CReportTipCtrl.h"

wxBEGIN_EVENT_TABLE(CReportCtrl, wxWindow)
    EVT_PAINT(CReportCtrl::OnPaint)
    EVT_SIZE(CReportCtrl::OnSize)
    EVT_SET_FOCUS(CReportCtrl::OnSetFocus)
    EVT_KILL_FOCUS(CReportCtrl::OnKillFocus)
    EVT_SYS_COLOUR_CHANGED(CReportCtrl::OnSysColourChanged)
    EVT_LEFT_DOWN(CReportCtrl::OnLeftDown)
    EVT_LEFT_DCLICK(CReportCtrl::OnLeftDClick)
    EVT_RIGHT_DOWN(CReportCtrl::OnRightDown)
    EVT_MOTION(CReportCtrl::OnMotion)
    EVT_MOUSEWHEEL(CReportCtrl::OnWheel)
    EVT_KEY_DOWN(CReportCtrl::OnKeyDown)
    EVT_CHAR(CReportCtrl::OnChar)
    EVT_SCROLLWIN(CReportCtrl::OnScroll)
wxEND_EVENT_TABLE()

CReportCtrl::~CReportCtrl() {
    // The chooser holds a pointer to this control, which must be cleared before the control is
    // gone.
    if (m_chooser != nullptr) m_chooser->SetReportCtrl(nullptr);
    // The header shows this control's header model: it goes first.
    if (m_headerWnd != nullptr) {
        m_headerWnd->Destroy();
        m_headerWnd = nullptr;
    }
    if (m_tip != nullptr) {
        m_tip->Destroy();
        m_tip = nullptr;
    }
}

bool CReportCtrl::Create(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos, const wxSize& size) {
    m_createdByCreate = true;
    const long border = (style & RCS_WS_BORDER) ? wxBORDER_SUNKEN : wxBORDER_NONE;
    // wxWANTS_CHARS brings Tab, Enter and the arrows here as key events, which is why OnKeyDown
    // has to move the focus on Tab itself.
    if (!wxWindow::Create(parent, id, pos, size,
                          border | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxVSCROLL | wxHSCROLL))
        return false;
    // The buffered paint context in OnPaint needs this background style: the system must not erase
    // the window before the paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_ARROW));
    // Editors are children of this window and send their end notification to it, so the handler is
    // bound before an edit can start.
    Bind(qvxEVT_REPORT_NOTIFY, &CReportCtrl::OnEditorNotify, this);
    // The style bits are stored before Initialize, because SetFont there calls ApplyFontMetrics,
    // which reads them for the row height while the model is not yet initialised.
    AssignWindowStyle(style);
    return Initialize();
}

bool CReportCtrl::Initialize() {
    m_headerWnd = new CReportHeaderCtrl(&m_header);
    if (!m_headerWnd->Create(this, kReportHeaderId, HDS_BUTTONS | HDS_DRAGDROP | HDS_FULLDRAG | HDS_TOP,
                             wxPoint(0, 0), wxSize(0, 0))) {
        // A child window that was not made is deleted directly and its pointer cleared, since the
        // destructor and the functions using the header or the tip take a non-null pointer as a
        // live window.
        delete m_headerWnd;
        m_headerWnd = nullptr;
        return false;
    }
    m_tip = new CReportTipCtrl;
    if (!m_tip->Create(this)) {
        delete m_tip;
        m_tip = nullptr;
        return false;
    }
    const wxFont font = GetParent() && GetParent()->GetFont().IsOk() ? GetParent()->GetFont()
                                                                    : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxSize size = GetClientSize();
    LayoutControl(size.x, size.y);
    SetFont(font);
    return CReportCtrlModel::Initialize();
}

bool CReportCtrl::Destroy() {
    // The items are deleted while the window still exists, so that SendNotify and the redraw
    // functions still have one to work with. A virtual control skips this step.
    if (!(GetStyle() & RCS_VIRTUAL)) DeleteAllItems();
    return wxWindow::Destroy();
}

bool CReportCtrl::SetFont(const wxFont& font) {
    const bool changed = wxWindow::SetFont(font);
    // The metrics are worked out again even when the font is the same, so a call with the current
    // font also brings the row height up to date with the style and the image list.
    ApplyFontMetrics();
    return changed;
}

void CReportCtrl::ApplyFontMetrics() {
    const wxFont font = GetFont();
    if (!font.IsOk() || GetHandle() == nullptr) return;
    m_boldFont = font.Bold();
    int w = 0;
    int h = 0;
    int descent = 0;
    int leading = 0;
    // The height returned already includes the descent, so that is not added. With a text height
    // of 16 and no leading the row is 18, or 19 with RCS_HGRID. An image list 20 high raises it to
    // 21, and the check size is then 19.
    GetTextExtent("Ag", &w, &h, &descent, &leading, &font);
    int row = h + leading + 2;
    // Before Initialize the style word is not taken yet: the creation style
    // tells whether grid lines share the rows.
    const uint32_t style = IsInitialized() ? GetStyle() : GetWindowStyleBits();
    if (style & RCS_HGRID) ++row;
    if (GetImageList() != nullptr) row = std::max(row, GetImageSize().y + 1);
    const uint32_t check = static_cast<uint32_t>(std::max(0, row - 2));
    // The property holds two sizes in one word, the same value in the low and the high 16 bits: a
    // check size of 19 is stored as 0x00130013.
    SetProperty(RCP_CHECKSIZE, check | (check << 16));
    if (m_headerWnd) m_headerWnd->SetFont(font);
    SetRowHeight(row);
}

void CReportCtrl::UpdateSysColors() {
    // The table is read by position: entry i sets the ReportColor of value i. Its order must
    // follow that enumeration, and a new colour there needs an entry here at the same place.
    const wxSystemColour system[kColorCount] = {
        wxSYS_COLOUR_WINDOW,     wxSYS_COLOUR_HIGHLIGHT,     wxSYS_COLOUR_BTNFACE,    wxSYS_COLOUR_WINDOWTEXT,
        wxSYS_COLOUR_HIGHLIGHTTEXT, wxSYS_COLOUR_WINDOWTEXT, wxSYS_COLOUR_BTNFACE,    wxSYS_COLOUR_BTNFACE,
        wxSYS_COLOUR_3DLIGHT,    wxSYS_COLOUR_BTNSHADOW,     wxSYS_COLOUR_BTNHIGHLIGHT, wxSYS_COLOUR_3DDKSHADOW,
    };
    for (int i = 0; i < kColorCount; ++i)
        SetSysColor(static_cast<ReportColor>(i), wxSystemSettings::GetColour(system[i]));
}

// ---------------------------------------------------------------------------
// Painting

wxColour CReportCtrl::TableColour(int index, const wxColour& otherwise) const {
    // A cell's colour index outside the table paints as unset: a paint
    // never fails on stored data.
    return index >= 0 && index < GetColorCount() ? GetColor(index) : otherwise;
}

// With grid lines on, the rectangle is drawn inside them: one of width 100 and height 20 at x 0
// becomes width 98 and height 19 at x 1. The rectangle is a copy, so the caller's stays as it was.
void CReportCtrl::DrawFocusRect(wxDC& dc, wxRect rect) {
    if (GetStyle() & (RCS_HGRID | RCS_VGRID)) {
        rect.x += 1;
        rect.width -= 2;
        rect.height -= 1;
    }
    if (rect.width > 0 && rect.height > 0) wxRendererNative::Get().DrawFocusRect(this, dc, rect);
}

// Paints from back to front: background, new-item row, rows with their previews, then the grid
// over them. The context's clipping box decides which rows are fetched at all, so the same code
// serves a small update and a full paint.
void CReportCtrl::Draw(wxDC& dc) {
    wxRect clip;
    dc.GetClippingBox(clip);
    // An empty box is taken as no clipping set, and the whole client area is painted.
    if (clip.IsEmpty()) clip = wxRect(wxPoint(0, 0), GetClientSize());
    const int h = GetHScrollPos();
    const uint32_t style = GetStyle();
    const wxColour plain = GetSysColor((style & RCS_WS_DISABLED) ? kColorFace : kColorBackground);
    DrawBkgnd(dc, clip, plain);
    // Done before the rows and the grid are drawn, as both read the columns' order and widths from
    // m_header.
    SyncHeaderOrder();
    // Indexed by the grid style's value, so the order here must match that enumeration.
    const wxPenStyle penStyles[] = {wxPENSTYLE_DOT, wxPENSTYLE_SHORT_DASH, wxPENSTYLE_SOLID};
    const wxPen gridPen(GetSysColor(kColorGrid), 1, penStyles[static_cast<int>(GetGridStyle())]);
    dc.SetPen(gridPen);
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxTRANSPARENT);
    const wxRect rows = GetRowsArea();
    const int total = GetTotalWidth();
    if (style & RCS_NEWITEMROW) DrawNewItemRow(dc, clip);

    const int count = GetRowCount();
    int focusColumn = -1;
    const int focusRow = GetFocusedRow(&focusColumn);
    const bool focused = HasFocus() && GetEditor() == nullptr;
    int y = rows.y;
    // The top row starts exactly at the upper edge of the rows area: vertical scrolling goes by
    // whole rows, while horizontal scrolling shifts by h pixels.
    int row = GetTopIndex();
    for (; row < count && y < clip.GetBottom() + 1; ++row) {
        const int item = GetItemFromRow(row);
        ReportItemInfo record;
        record.item = item;
        record.mask = 0xFFFFFFFFu;
        record.textMax = kTextBuffer;
        // A row that cannot be read or is hidden is passed over without moving y, so it leaves no
        // gap between its neighbours.
        if (!GetItem(&record) || (record.state & RCIS_HIDDEN)) continue;
        // Rows can differ in height by their preview: at y 20, with a row height of 18 and a
        // preview of 30, the bottom is 68 and the next row starts there.
        const int bottom = y + GetRowHeight() + (GetPreviewOn() ? record.preview : 0);
        // A row above the clip is not drawn, but its record had to be read all the same, since its
        // preview height is needed to place the rows below.
        if (bottom >= clip.y) {
            wxRect rowRect(rows.x - h, y, total, bottom - y);
            if (record.indent >= 0) {
                // Each indent level is one row height wide. With a row height of 18, level 2 moves
                // the left edge by 36 and takes 36 off the width, so the right edge stays in
                // place.
                const int indent = record.indent * GetRowHeight();
                rowRect.x += indent;
                rowRect.width = std::max(0, rowRect.width - indent);
            }
            // Stripes go by the row's number, not by its place on the screen, so a row keeps its
            // colour while the control scrolls.
            DrawItem(dc, rowRect, clip, row, record, row % 2 == 1);
            if (GetPreviewOn() && record.preview != 0) {
                ReportPreviewRecord preview;
                preview.code = RCN_DRAWPREVIEW;
                preview.item = item;
                preview.state = record.state;
                preview.dc = &dc;
                preview.rect = wxRect(rowRect.x, y + GetRowHeight(), rowRect.width, record.preview);
                preview.data = record.data;
                Notify(preview);
            }
            if (style & RCS_HGRID) {
                dc.SetPen(gridPen);
                // The line lies on the row's last pixel line, the one ApplyFontMetrics adds for
                // RCS_HGRID. DrawLine leaves out its end point, hence the one added to the right
                // edge.
                dc.DrawLine(rowRect.x, bottom - 1, rowRect.GetRight() + 1, bottom - 1);
            }
            // This is the focus of a whole row. With RCS_CELLFOCUS and a focused column, DrawItem
            // draws the rectangle around the cell instead.
            if (focused && row == focusRow && (!(style & RCS_CELLFOCUS) || focusColumn < 0))
                DrawFocusRect(dc, rowRect);
        }
        y = bottom;
    }
    if (count > 0) {
        // Drawing the rows leaves other pens in the context, and DrawGrid draws with the pen it
        // finds there.
        dc.SetPen(gridPen);
        // The last argument tells whether the loop ran past the last row or stopped at the clip's
        // bottom: lines for empty rows may be drawn only after the real last row.
        DrawGrid(dc, clip, std::min(y, rows.GetBottom() + 1), row >= count);
    } else {
        const wxString text = GetNoItemsText();
        if (!text.empty()) {
            // The text is centred in the part of the columns that fits the window, so it stays in
            // view when the columns are wider.
            const wxRect place(rows.x, rows.y + 2, std::min(GetClientSize().x, total), GetRowHeight());
            dc.SetTextForeground(GetSysColor(kColorText));
            dc.DrawLabel(wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, place.width), place,
                         wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
        }
    }
    dc.SetFont(GetFont());
    dc.SetPen(wxNullPen);
}

// Paints the row for entering a new item, with a raised band along its bottom edge that separates
// it from the rows. An area at y 20 with height 26 and a band of 6 puts the band at y 40 and
// leaves the row 20 pixels, from 20 to 39.
void CReportCtrl::DrawNewItemRow(wxDC& dc, const wxRect& clip) {
    const wxRect area = GetNewItemRowRect();
    const int band = 2 * kDialogFrame;
    const int width = GetClientSize().x;
    const wxRect bandRect(0, area.GetBottom() + 1 - band, width, band);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetSysColor(kColorFace)));
    dc.DrawRectangle(bandRect);
    dc.SetPen(wxPen(GetSysColor(kColorHighlight)));
    dc.DrawLine(bandRect.x, bandRect.GetBottom(), bandRect.x, bandRect.y);
    dc.DrawLine(bandRect.x, bandRect.y, bandRect.GetRight(), bandRect.y);
    dc.SetPen(wxPen(GetSysColor(kColorDarkShadow)));
    dc.DrawLine(bandRect.GetRight(), bandRect.y, bandRect.GetRight(), bandRect.GetBottom());
    // The end point lies one pixel beyond the left edge because DrawLine does not draw it.
    dc.DrawLine(bandRect.GetRight(), bandRect.GetBottom(), bandRect.x - 1, bandRect.GetBottom());
    ReportItemInfo record;
    // Item -1 stands for the new-item row when its data is fetched, and row -1 does the same in
    // drawing and focus.
    record.item = -1;
    record.mask = 0xFFFFFFFFu;
    record.textMax = kTextBuffer;
    if (!GetItem(&record)) return;
    const wxRect rowRect(-GetHScrollPos(), area.y, GetTotalWidth(), area.height - band);
    DrawItem(dc, rowRect, clip, -1, record, false);
    int focusColumn = -1;
    if (HasFocus() && GetEditor() == nullptr && GetFocusedRow(&focusColumn) == -1 && focusColumn < 0)
        DrawFocusRect(dc, rowRect);
}

// Draws the lines around and between the columns with the pen the caller has set. rowsBottom is
// the first pixel below the drawn rows; allRows says that no further row follows there.
void CReportCtrl::DrawGrid(wxDC& dc, const wxRect& clip, int rowsBottom, bool allRows) {
    const uint32_t style = GetStyle();
    const wxRect rows = GetRowsArea();
    const int left = rows.x - GetHScrollPos();
    const int right = left + GetTotalWidth();
    int lowest = rowsBottom;
    if (style & (RCS_HGRID | RCS_VGRID)) {
        const int bottom = (style & RCS_FILLGRID) ? rows.GetBottom() + 1 : rowsBottom;
        dc.DrawLine(left, rows.y, left, bottom);
        dc.DrawLine(right - 1, rows.y, right - 1, bottom);
    }
    if ((style & RCS_FILLGRID) && (style & RCS_HGRID) && allRows && clip.GetBottom() >= rowsBottom) {
        // Continues the horizontal lines over the empty space, beginning on the last row's own
        // line: with rowsBottom 100 and a row height of 18 they lie at 99, 117, 135. Then lowest
        // is one past the last of them, so the column lines reach down to it.
        for (int y = rowsBottom - 1; y <= clip.GetBottom(); y += GetRowHeight()) {
            dc.DrawLine(left, y, right, y);
            lowest = y + 1;
        }
    }
    if (style & RCS_VGRID) {
        int x = left;
        for (int position = 0; position < GetActiveColumnCount(); ++position) {
            FlatHeaderItem hi;
            hi.mask = HDI_WIDTH;
            m_header.GetItem(m_header.OrderToIndex(position), hi);
            // Here x is one past the column's right edge: from a left edge of 0, widths of 50 and
            // 30 give lines at 49 and 79.
            x += hi.width;
            if (x > clip.GetRight() + 1) break;
            dc.DrawLine(x - 1, rows.y, x - 1, lowest);
        }
    }
}

// Paints one row without its preview. The row's background is settled first, then the cells are
// walked in display order. The walk ends at the clip's right edge, or after the first cell of a
// group row.
void CReportCtrl::DrawItem(wxDC& dc, const wxRect& rowRect, const wxRect& clip, int row, ReportItemInfo& item,
                           bool odd) {
    if (item.state & RCIS_HIDDEN) return;
    const uint32_t style = GetStyle();
    const bool focused = HasFocus();
    const wxColour plain = GetSysColor((style & RCS_WS_DISABLED) ? kColorFace : kColorBackground);
    // Later choices win over earlier ones: plain colour, stripe, the item's own colour, selection.
    // Without the focus a selected row keeps its other colour unless RCS_SHOWSELALWAYS is set.
    wxColour colour = plain;
    if ((style & RCS_STRIPES) && odd && GetColorCount() > 0) colour = GetColor(0);
    if (item.mask & RCIF_BKCOLOR) colour = TableColour(item.bkColor, colour);
    const bool selected = (item.state & RCIS_SELECTED) && !(style & RCS_NOHIGHLIGHT);
    if (selected) {
        if (focused) colour = GetSysColor(kColorSelection);
        else if (style & RCS_SHOWSELALWAYS) colour = GetSysColor(kColorInactiveSelection);
    }
    // A row in the plain colour is left unfilled when there is a background image, so the image
    // shows through. The new-item row lies outside the image's area and is filled in any case.
    if (!(m_bkImage.IsOk() && colour == plain && row != -1)) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(rowRect);
    }
    // Kept for DrawImage, which blends towards this colour, so it must be set before the row's
    // cells are drawn.
    m_rowBackground = colour;
    dc.SetTextBackground(colour);
    dc.SetFont((item.state & RCIS_BOLD) ? m_boldFont : GetFont());
    int focusColumn = -1;
    const int focusRow = GetFocusedRow(&focusColumn);
    const bool editing = GetEditor() != nullptr;
    const int margin = GetCellMargin();
    const int indent = item.indent >= 0 ? item.indent * GetRowHeight() : 0;
    int x = rowRect.x;
    for (int position = 0; position < GetActiveColumnCount() && x <= clip.GetRight(); ++position) {
        FlatHeaderItem hi;
        hi.mask = HDI_WIDTH | HDI_LPARAM;
        m_header.GetItem(m_header.OrderToIndex(position), hi);
        // The header item's lParam is the column's number in the data, whereas position is its
        // place on the screen. Data is fetched by the first, and the focused column is compared
        // with the second.
        const int column = static_cast<int>(hi.lParam);
        // The row already starts further right by the indent, so the first cell is narrower by as
        // much: a column of 100 with an indent of 36 leaves 64. The other cells then stay in line
        // with the header.
        wxRect cell(x, rowRect.y, hi.width - (position == 0 ? indent : 0), GetRowHeight());
        x = cell.GetRight() + 1;
        // x has already moved on, so a cell left of the clip can be skipped without fetching its
        // data.
        if (cell.GetRight() < clip.x) continue;
        ReportItemInfo r;
        r.item = item.item;
        r.subItem = column;
        r.mask = 0xFFFFFFFFu;
        r.textMax = kTextBuffer;
        GetItem(&r);
        wxColour text = TableColour((r.mask & RCIF_TEXTCOLOR) ? r.textColor : -1, GetSysColor(kColorText));
        // The selection's text colour gives way to a colour the cell sets itself.
        if (selected && !(r.mask & RCIF_TEXTCOLOR)) {
            if (focused) text = GetSysColor(kColorSelectedText);
            else if (style & RCS_SHOWSELALWAYS) text = GetSysColor(kColorInactiveSelectedText);
        }
        // The focused cell is lifted out of the row's selection colour by the plain background.
        // The first position is left out and keeps the row's colour, though it can still get the
        // focus rectangle below.
        const bool focusCell =
            row == focusRow && position == focusColumn && (row == -1 || (style & RCS_CELLFOCUS)) && position > 0;
        if (focusCell) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(plain));
            dc.DrawRectangle(cell);
            text = GetSysColor(kColorText);
        }
        // Comes after the focus fill, so a cell's own colour also covers the focused cell.
        if (r.mask & RCIF_BKCOLOR) {
            const wxColour own = TableColour(r.bkColor, colour);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(own));
            dc.DrawRectangle(cell);
            dc.SetTextBackground(own);
        }
        dc.SetTextForeground(text);
        if (position == 0 && item.indent >= 0) {
            if (item.state & (RCIS_COLLAPSED | RCIS_EXPANDED)) {
                // The button takes the square just left of the first cell, in the room the row's
                // indent has left free.
                DrawTreeButton(dc, wxRect(cell.x - GetRowHeight(), cell.y, GetRowHeight(), GetRowHeight()),
                               (item.state & RCIS_EXPANDED) != 0);
            }
            const ReportTreeNode* node = (style & RCS_VIRTUAL) ? nullptr : GetTreeNode(item.item);
            if (node != nullptr && node->span >= 0) {
                // A group row: the span column's cell across the row.
                cell.width = rowRect.GetRight() + 1 - cell.x;
                ReportItemInfo span;
                span.item = item.item;
                span.subItem = node->span;
                span.mask = 0xFFFFFFFFu;
                span.textMax = kTextBuffer;
                GetItem(&span);
                DrawSubItem(dc, wxRect(cell.x + margin, cell.y, cell.width - 2 * margin, cell.height), span);
                // The span cell has used the whole row, so the remaining columns are not drawn.
                break;
            }
        }
        DrawSubItem(dc, wxRect(cell.x + margin, cell.y, cell.width - 2 * margin, cell.height), r);
        if (focused && !editing && row == focusRow && position == focusColumn &&
            (row == -1 || (style & RCS_CELLFOCUS)))
            DrawFocusRect(dc, cell);
    }
    dc.SetFont(GetFont());
}

// Draws a cell's content from left to right and returns the width of its text, or 0 when the
// parent drew the cell or no room was left.
int CReportCtrl::DrawSubItem(wxDC& dc, const wxRect& rect, ReportItemInfo& cell) {
    if (cell.state & RCIS_CUSTOMDRAW) {
        ReportCustomDrawRecord record;
        record.code = RCN_CUSTOMDRAW;
        record.cell = &cell;
        record.dc = &dc;
        record.rect = rect;
        // The record points to the cell itself. A non-zero answer means the parent has drawn it;
        // on zero the drawing goes on with the cell as the parent left it.
        if (Notify(record) != 0) return 0;
    }
    const int margin = GetCellMargin();
    wxRect rest = rect;
    int taken = DrawImage(dc, rest, cell);
    // With a rectangle at x 4 of width 100, an image 16 wide and a margin of 4, the rest starts at
    // 24 and is 80 wide.
    if (taken > 0) {
        rest.x += taken + margin;
        rest.width -= taken + margin;
    } else if (cell.mask & RCIF_IMAGE) {
        return 0;
    }
    taken = DrawCheck(dc, rest, cell);
    if (taken > 0) {
        rest.x += taken + margin;
        rest.width -= taken + margin;
    } else if (cell.mask & RCIF_CHECK) {
        return 0;
    }
    return DrawCellText(dc, rest, cell);
}

void CReportCtrl::DrawBlended(wxDC& dc, wxImageList& list, int index, const wxPoint& at, int width,
                              const wxColour& colour, int percent) {
    // The clip cuts an image that is wider than the room left in the cell.
    wxDCClipper clip(dc, wxRect(at, wxSize(width, list.GetSize().y)));
    if (percent == 0) {
        list.Draw(index, dc, at.x, at.y, wxIMAGELIST_DRAW_TRANSPARENT);
        return;
    }
    // The pixels are changed in a converted copy, so the image list keeps its own.
    wxImage image = list.GetBitmap(index).ConvertToImage();
    unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    // A weighted mean for each colour channel, reckoned in int so the products do not overflow:
    // 200 mixed with 100 at 25 percent gives (200 * 75 + 100 * 25) / 100 = 175.
    auto mix = [percent](unsigned char a, unsigned char b) {
        return static_cast<unsigned char>((a * (100 - percent) + b * percent) / 100);
    };
    for (size_t i = 0; i < n; ++i, p += 3) {
        p[0] = mix(p[0], colour.Red());
        p[1] = mix(p[1], colour.Green());
        p[2] = mix(p[2], colour.Blue());
    }
    dc.DrawBitmap(wxBitmap(image), at, true);
}

// Draws the cell's image and overlay and returns the width they take, which DrawSubItem removes
// from the cell.
int CReportCtrl::DrawImage(wxDC& dc, const wxRect& rect, const ReportItemInfo& cell) {
    const uint32_t style = GetStyle();
    const bool selected = (cell.state & RCIS_SELECTED) && !(style & RCS_NOHIGHLIGHT);
    wxImageList* list = selected && GetSelectedImageList() ? GetSelectedImageList() : GetImageList();
    // A cell without an image can still reserve the width when its column has RCF_IMAGESPACE, so
    // that its text lines up with the cells that have one. A negative subitem uses column 0's
    // format.
    if (!(cell.mask & RCIF_IMAGE)) {
        const structSUBITEM* column = GetColumn(cell.subItem < 0 ? 0 : cell.subItem);
        return column != nullptr && (column->format & RCF_IMAGESPACE) ? GetImageSize().x : 0;
    }
    if (list == nullptr || rect.width <= 0) return 0;
    const wxSize size = list->GetSize();
    // Tells ImageOrigin whether the image shares the cell with text, a text colour or a check.
    const bool atLeft = (cell.mask & (RCIF_TEXT | RCIF_TEXTCOLOR | RCIF_CHECK)) != 0;
    const wxPoint at = CReportCtrlGeometry::ImageOrigin(rect, size, atLeft);
    const int width = std::min(rect.width, size.x);
    // Blending by the image style (property 12).
    int percent = 0;
    wxColour with = m_rowBackground;
    const bool focusRow = (cell.state & RCIS_FOCUSED) && !(style & RCS_NOHIGHLIGHT);
    // Styles 1 to 3 blend towards the row's background: half for a selected cell, a quarter for a
    // focused one, and in style 3 selection comes before focus. In the other styles the cell's own
    // state gives the share, 25 before 50 if both are set, and the blend colour is used.
    switch (GetImageStyle()) {
    case 1: percent = selected ? 50 : 0; break;
    case 2: percent = focusRow ? 25 : 0; break;
    case 3: percent = selected ? 50 : focusRow ? 25 : 0; break;
    default:
        percent = (cell.state & RCIS_BLEND25) ? 25 : (cell.state & RCIS_BLEND50) ? 50 : 0;
        with = GetBlendColor();
        break;
    }
    if (cell.image < list->GetImageCount()) DrawBlended(dc, *list, cell.image, at, width, with, percent);
    if ((cell.mask & RCIF_OVERLAY) && cell.overlay < list->GetImageCount())
        DrawBlended(dc, *list, cell.overlay, at, width, with, percent);
    // The full image width is returned even when the image was cut or its index lies beyond the
    // list, so the text starts at the same place in each such case.
    return size.x;
}

// Draws the cell's check and returns the width it takes. RCF_CHECKSPACE reserves that width in
// cells without a check, as RCF_IMAGESPACE does for images.
int CReportCtrl::DrawCheck(wxDC& dc, const wxRect& rect, const ReportItemInfo& cell) {
    const wxSize size = GetCheckSize();
    if (!(cell.mask & RCIF_CHECK)) {
        const structSUBITEM* column = GetColumn(cell.subItem < 0 ? 0 : cell.subItem);
        return column != nullptr && (column->format & RCF_CHECKSPACE) ? size.x : 0;
    }
    // The cell must be wider than the check, not just as wide: a check of 19 in a rest of 19 is
    // not drawn, and DrawSubItem then leaves out the text as well.
    if (rect.width <= size.x) return 0;
    // An image list for checks takes the place of the native drawing. An index beyond it draws
    // nothing but still takes the room.
    if (wxImageList* checks = GetCheckImageList()) {
        if (cell.check < checks->GetImageCount()) {
            const wxPoint at = CReportCtrlGeometry::CheckImageOrigin(rect, size);
            wxDCClipper clip(dc, wxRect(at, size));
            checks->Draw(cell.check, dc, at.x, at.y, wxIMAGELIST_DRAW_TRANSPARENT);
        }
        return size.x;
    }
    const wxRect frame = CReportCtrlGeometry::CheckFrame(rect, size);
    const CReportCtrlGeometry::CheckLook look = CReportCtrlGeometry::CheckLookOf(cell.check);
    int flags = look.checked ? int(wxCONTROL_CHECKED) : 0;
    if (GetCheckStyle() == ReportCheckStyle::Flat) flags |= wxCONTROL_FLAT;
    if (look.radio) wxRendererNative::Get().DrawRadioBitmap(this, dc, frame, flags);
    else wxRendererNative::Get().DrawCheckBox(this, dc, frame, flags);
    // The cross is drawn last, so it lies over the native box or radio button.
    if (look.crossed) {
        dc.SetPen(wxPen(wxColour(255, 0, 0), 2));
        for (const auto& line : CReportCtrlGeometry::CrossLines(frame, look.radio)) dc.DrawLine(line.from, line.to);
    }
    return size.x;
}

// Draws the text shortened with an ellipsis and returns the width it uses: text of 130 in a cell
// of 80 returns 80. When TextAlignment answers false the text is measured but not drawn.
int CReportCtrl::DrawCellText(wxDC& dc, const wxRect& rect, const ReportItemInfo& cell) {
    if (rect.width <= 0 || !(cell.mask & RCIF_TEXT) || !cell.text || cell.text->empty()) return 0;
    const structSUBITEM* column = GetColumn(cell.subItem < 0 ? 0 : cell.subItem);
    int alignment = 0;
    const bool drawn = CReportCtrlGeometry::TextAlignment(column ? column->format : 0, alignment);
    const int extent = dc.GetTextExtent(*cell.text).x;
    if (drawn) {
        wxDCClipper clip(dc, rect);
        dc.DrawLabel(wxControl::Ellipsize(*cell.text, dc, wxELLIPSIZE_END, rect.width), rect, alignment);
    }
    const int width = std::min(extent, rect.width);
    return width < 1 ? 0 : width;
}

// Returns the button's right edge whether or not it was drawn.
int CReportCtrl::DrawTreeButton(wxDC& dc, const wxRect& rect, bool expanded) {
    const CReportCtrlGeometry::TreeButton button = CReportCtrlGeometry::TreeButtonAt(rect, expanded);
    if (!button.drawn) return button.right;
    wxRendererNative::Get().DrawTreeItemButton(this, dc, button.box, expanded ? int(wxCONTROL_EXPANDED) : 0);
    return button.right;
}

// Fills the rectangle with the colour and lays the image, if there is one, in tiles over the part
// inside the rows area. The result tells whether an image is set, even when the rectangle misses
// the rows.
bool CReportCtrl::DrawBkgnd(wxDC& dc, const wxRect& rect, const wxColour& colour) {
    if (!m_bkImage.IsOk()) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(rect);
        return false;
    }
    // The area outside the rows keeps the plain colour.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect);
    const wxRect area = rect.Intersect(GetRowsArea());
    if (area.IsEmpty()) return true;
    wxDCClipper clip(dc, area);
    const wxSize tile = m_bkImage.GetSize();
    // The first tile is found from the horizontal scroll position, so it may start outside the
    // area; the clip cuts off what lies beyond.
    const wxPoint first = CReportCtrlGeometry::FirstTile(area, GetHScrollPos(), tile);
    for (int x = first.x; x <= area.GetRight(); x += tile.x)
        for (int y = first.y; y <= area.GetBottom(); y += tile.y) dc.DrawBitmap(m_bkImage, x, y);
    return true;
}

// Invalidates one item when last equals first or is -2, and otherwise the whole rows area. That
// area is also used when the item's rectangle cannot be had.
void CReportCtrl::RedrawItems(int first, int last) {
    if (GetHandle() == nullptr) return;
    wxRect rows = GetRowsArea();
    wxRect rect;
    if ((last == first || last == -2) && GetItemRect(first, -1, rect, RCIR_BOUNDS)) {
        // The rectangle is widened to the whole rows area, so the strip of the indent with its
        // tree button is repainted too.
        rect.x = rows.x;
        rect.width = rows.width;
        // The preview lies below the item's bounds and is added here. Item -1, the new-item row,
        // is left out.
        if (GetPreviewOn() && first >= 0) rect.height += GetItemStruct(first, -1, RCIF_PREVIEW)->preview;
        Refresh(true, &rect);
        return;
    }
    Refresh(true, &rows);
}

// Takes row numbers, where RedrawItems takes items. -2 for both means there is nothing to redraw,
// and -2 for last alone means the single row first.
void CReportCtrl::RedrawRows(int first, int last, bool now) {
    if (GetHandle() == nullptr || (first == -2 && last == -2)) return;
    if (last == first || last == -2) {
        RedrawItems(GetItemFromRow(first), -2);
    } else {
        const wxRect rows = GetRowsArea();
        Refresh(true, &rows);
    }
    if (now) Update();
}

void CReportCtrl::SetRedraw(bool on) {
    SetRedrawOnChange(on);
    // wxWidgets counts nested Freeze calls, so m_frozen keeps them in pairs: two calls with false
    // freeze once, and a single call with true thaws.
    if (!on && !m_frozen) {
        Freeze();
        m_frozen = true;
    } else if (on && m_frozen) {
        Thaw();
        m_frozen = false;
    }
    // Brings the window up to date with the changes made while drawing was off, scroll bars first,
    // as they can change the area to paint.
    if (on) {
        UpdateScrollBars();
        Refresh();
        Update();
    }
}

bool CReportCtrl::SetBkImage(const wxBitmap& bitmap) {
    // A bitmap that is not valid removes the image, and the function then returns false although
    // the change has been made.
    m_bkImage = bitmap.IsOk() ? bitmap : wxBitmap();
    const bool palette = RebuildPalette();
    Refresh();
    return bitmap.IsOk() && palette;
}

// The size depends on the number of colours and the image's depth, so SetBkImage calls this after
// it has changed the image.
bool CReportCtrl::RebuildPalette() {
    m_paletteSize = CReportCtrlGeometry::PaletteSize(GetColorCount(), m_bkImage.IsOk() ? m_bkImage.GetDepth() : 0);
    return m_paletteSize != 0;
}

int CReportCtrl::GetTextLinesHeight(const wxFont& font, int lines) const {
    if (GetHandle() == nullptr) return -1;
    int w = 0;
    int h = 0;
    int descent = 0;
    int leading = 0;
    GetTextExtent("Ag", &w, &h, &descent, &leading, &font);
    // Line height without the two extra pixels of a row: 3 lines of 16 with no leading give 48.
    return lines * (h + leading);
}

// Wraps the text at the rectangle's width, or at the width of all columns when none is given, and
// multiplies the number of lines by the line height. Without a window nothing can be measured and
// the result is -1.
int CReportCtrl::GetTextHeight(const wxFont& font, const wxString& text, const wxRect* rect) const {
    if (GetHandle() == nullptr) return -1;
    const int width = rect ? rect->width : GetTotalWidth();
    const auto lines = CReportCtrlGeometry::WrapText(text, width, [this, &font](const wxString& s) {
        int w = 0;
        int h = 0;
        GetTextExtent(s, &w, &h, nullptr, nullptr, &font);
        return w;
    });
    return GetTextLinesHeight(font, static_cast<int>(lines.size()));
}

// ---------------------------------------------------------------------------
// Clipboard and column chooser

bool CReportCtrl::CopyToClipboard() {
    // The text is gathered before the clipboard is opened, so the clipboard is not held during
    // that work.
    const wxString text = GetSelectionText();
    if (!wxTheClipboard->Open()) return false;
    wxTheClipboard->Clear();
    bool ok = true;
    // The clipboard takes over the data object, so it is not deleted here. An empty selection
    // leaves the clipboard cleared and counts as success.
    if (!text.empty()) ok = wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
    return ok;
}

void CReportCtrl::SetSubItemListCtrl(CReportSubItemListCtrl* chooser) {
    // The old chooser must forget this control first, or it would keep a pointer to a control that
    // no longer updates it.
    if (m_chooser != nullptr && m_chooser != chooser) m_chooser->SetReportCtrl(nullptr);
    m_chooser = chooser;
    // The header gets the chooser as its drop target; a null chooser takes the target away again.
    if (m_headerWnd != nullptr) m_headerWnd->SetProperty(FHP_DROP_TARGET, reinterpret_cast<uintptr_t>(chooser));
    if (chooser != nullptr) {
        chooser->SetReportCtrl(this);
        chooser->UpdateList();
    }
}

void CReportCtrl::RefreshColumnChooser() {
    if (m_chooser != nullptr) m_chooser->UpdateList();
}

// ---------------------------------------------------------------------------
// What the model asks of the window

long CReportCtrl::SendNotify(ReportNMHDR& record) {
    // Without a parent there is nobody to ask, and the result is 0, which callers such as
    // DrawSubItem read as not handled.
    if (GetParent() == nullptr) return 0;
    record.window = this;
    record.id = GetId();
    CReportCtrlEvent event(qvxEVT_REPORT_NOTIFY, GetId(), &record);
    event.SetEventObject(this);
    // The parent handles the event within this call, so the record may live on the caller's stack,
    // and what a handler writes into it is there on return.
    GetParent()->ProcessWindowEvent(event);
    return event.GetResult();
}

void CReportCtrl::InvalidateArea(const wxRect* rect) {
    if (GetHandle() != nullptr) Refresh(false, rect);
}

void CReportCtrl::PlaceHeader(const wxRect& rect, bool shown) {
    if (m_headerWnd == nullptr) return;
    // The header is resized when its place has changed, but its visibility is set on each call.
    if (rect != m_headerPlace) {
        m_headerPlace = rect;
        m_headerWnd->SetSize(rect);
    }
    m_headerWnd->Show(shown);
}

void CReportCtrl::SetScrollBarInfo(int bar, int maximum, int page, int position) {
    if (GetHandle() == nullptr) return;
    // A range of 0 takes the bar away, which is how a horizontal bar that is not allowed stays
    // hidden.
    if (bar == 0 && !GetHScrollAllowed()) maximum = page = position = 0;
    std::array<int, 3>& last = m_bars[bar];
    if (last == std::array<int, 3>{maximum, page, position}) return;
    // The values are stored before SetScrollbar is called: showing or hiding a bar changes the
    // client size, and a nested call with the same values then returns at once.
    last = {maximum, page, position};
    // maximum is the last position, while wxWidgets wants the number of units: 99 becomes a range
    // of 100.
    const int range = maximum > 0 ? maximum + 1 : 0;
    SetScrollbar(bar == 0 ? wxHORIZONTAL : wxVERTICAL, position, range > 0 ? page : 0, range);
}

void CReportCtrl::PostScroll(int bar, int code) {
    // The scroll runs after the current event has been handled, not within the caller's work.
    CallAfter([this, bar, code] {
        if (bar == 0) OnHScroll(code);
        else OnVScroll(code);
    });
}

void CReportCtrl::UpdateNow() {
    if (GetHandle() != nullptr && IsShownOnScreen()) Update();
}

void CReportCtrl::TakeFocus() {
    // The flag is set at once, since the focus event that would set it may arrive later.
    SetHasFocus(true);
    if (FindFocus() != this) SetFocus();
}

bool CReportCtrl::ApplyWindowStyle(uint32_t oldStyle, uint32_t newStyle, int flags) {
    (void)flags;
    // The exclusive or leaves the bits that differ, so the native border is touched just when its
    // style bit has changed.
    if ((oldStyle ^ newStyle) & RCS_WS_BORDER) {
        long style = GetWindowStyleFlag() & ~wxBORDER_MASK;
        style |= (newStyle & RCS_WS_BORDER) ? wxBORDER_SUNKEN : wxBORDER_NONE;
        SetWindowStyleFlag(style);
    }
    Refresh();
    return true;
}

int CReportCtrl::TextWidth(const wxString& text, bool bold) const {
    // Without a window the model's own measure is used. Below, a null font makes GetTextExtent use
    // the window's font.
    if (GetHandle() == nullptr) return CReportCtrlModel::TextWidth(text, bold);
    int w = 0;
    int h = 0;
    GetTextExtent(text, &w, &h, nullptr, nullptr, bold && m_boldFont.IsOk() ? &m_boldFont : nullptr);
    return w;
}

void CReportCtrl::SetHeaderImageList(wxImageList* list) {
    if (m_headerWnd) m_headerWnd->SetImageList(list);
}

void CReportCtrl::HideTip() {
    if (m_tip != nullptr) m_tip->Hide();
}

bool CReportCtrl::ShowTip(const wxRect& rect, const wxString& text, bool bold) {
    return m_tip != nullptr && m_tip->Show(rect, text, bold ? &m_boldFont : nullptr);
}

bool CReportCtrl::IsTipVisible() const { return m_tip != nullptr && m_tip->IsShown(); }

wxWindow* CReportCtrl::CreateEditor(const ReportEditRecord& record, const wxRect& rect, bool bold) {
    auto* edit = new CReportEditCtrl(record.item, record.subItem, record.withButton);
    // The editor is a child of this control, so its end notification arrives in OnEditorNotify. If
    // its window cannot be made the object is deleted and the caller gets null.
    if (!edit->Create(this, rect, bold ? m_boldFont : GetFont(), record.text ? *record.text : wxString())) {
        delete edit;
        return nullptr;
    }
    // The key that began the edit is passed on once the window and its text exist, so it acts on
    // the cell's text.
    edit->HandleStartChar(record.key);
    return edit;
}

void CReportCtrl::ActivateEditor(wxWindow* editor) {
    auto focus = [](wxWindow* window) {
        if (auto* edit = dynamic_cast<CReportEditCtrl*>(window)) edit->TakeFocus();
        else window->SetFocus();
    };
    focus(editor);
    // A click that started the edit may still move the focus to the
    // control when its handling ends: the editor takes it back after.
    wxWeakRef<wxWindow> ref(editor);
    CallAfter([this, ref, focus] {
        // The weak reference turns null if the editor has been destroyed meanwhile, and the second
        // test leaves an editor alone that is no longer the current one.
        if (ref && ref == GetEditor() && FindFocus() != ref) focus(ref);
    });
}

bool CReportCtrl::ReadEditorText(wxWindow* editor, wxString& text) {
    // An editor being destroyed gives no text, and the caller's string stays untouched.
    if (editor->IsBeingDeleted()) return false;
    if (auto* edit = dynamic_cast<wxTextCtrl*>(editor)) text = edit->GetValue();
    else if (auto* combo = dynamic_cast<wxComboBox*>(editor)) text = combo->GetValue();
    else text = editor->GetLabel();
    return true;
}

void CReportCtrl::CloseEditor(wxWindow* editor) {
    wxWeakRef<wxWindow> ref(editor);
    // The caller may be running inside one of the editor's own events, so the window is destroyed
    // after that event is done. The weak reference covers an editor that has gone by then.
    CallAfter([ref] {
        if (ref && !ref->IsBeingDeleted()) ref->Destroy();
    });
    // The focus comes back to the control now if it is in the editor or one of its children;
    // elsewhere it is left where the user put it.
    if (editor->HasFocus() || editor->IsDescendant(FindFocus())) SetFocus();
}

bool CReportCtrl::FocusIsOnControl() const {
    const wxWindow* focus = FindFocus();
    return focus != nullptr && (focus == this || IsDescendant(const_cast<wxWindow*>(focus)));
}

// ---------------------------------------------------------------------------
// Events

uint32_t CReportCtrl::MouseKeys(const wxMouseEvent& event) {
    uint32_t keys = 0;
    if (event.LeftIsDown()) keys |= MK_LBUTTON;
    if (event.RightIsDown()) keys |= MK_RBUTTON;
    if (event.MiddleIsDown()) keys |= MK_MBUTTON;
    if (event.ShiftDown()) keys |= MK_SHIFT;
    if (event.ControlDown()) keys |= MK_CONTROL;
    return keys;
}

void CReportCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // The box of the update region becomes the clip, from which Draw works out the rows and cells
    // to paint.
    const wxRect update = GetUpdateRegion().GetBox();
    if (update.IsEmpty()) {
        Draw(dc);
        return;
    }
    wxDCClipper clip(dc, update);
    Draw(dc);
}

void CReportCtrl::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize size = GetClientSize();
    // Several size events can report the same client size; the layout is done once for each
    // change.
    if (size != m_layoutSize) {
        m_layoutSize = size;
        LayoutControl(size.x, size.y);
    }
    // GTK passes through sizes it takes back at once (a scroll bar shown
    // and hidden while a child editor appears): only a size that lasts
    // until the events are done ends an edit.
    if (m_sizeCheckPending) return;
    m_sizeCheckPending = true;
    CallAfter([this] {
        m_sizeCheckPending = false;
        if (GetClientSize() == m_settledSize) return;
        m_settledSize = GetClientSize();
        EndRunningEdit();
    });
}

void CReportCtrl::OnSetFocus(wxFocusEvent& event) {
    SetHasFocus(true);
    Refresh(false);
    event.Skip();
}

void CReportCtrl::OnKillFocus(wxFocusEvent& event) {
    // Focus moving into a child (an in-place editor) keeps the flag.
    wxWindow* to = event.GetWindow();
    // A null window means the focus went outside the program's windows, and the flag is cleared as
    // well.
    if (to == nullptr || !IsDescendant(to)) SetHasFocus(false);
    // The tip stays when it is the tip itself that got the focus.
    if (!HasFocus() && to != nullptr && to != m_tip) HideTip();
    Refresh(false);
    event.Skip();
}

void CReportCtrl::OnSysColourChanged(wxSysColourChangedEvent& event) {
    UpdateSysColors();
    Refresh();
    event.Skip();
}

void CReportCtrl::OnLeftDown(wxMouseEvent& event) {
    // A true answer from the model means the event is not used up, and Skip lets the default
    // handling have it. The double click, the right button and the character handler follow the
    // same rule.
    if (CReportCtrlModel::OnLButtonDown(MouseKeys(event), event.GetPosition())) event.Skip();
}

void CReportCtrl::OnLeftDClick(wxMouseEvent& event) {
    if (CReportCtrlModel::OnLButtonDblClk(MouseKeys(event), event.GetPosition())) event.Skip();
}

void CReportCtrl::OnRightDown(wxMouseEvent& event) {
    if (CReportCtrlModel::OnRButtonDown(MouseKeys(event), event.GetPosition())) event.Skip();
}

void CReportCtrl::OnMotion(wxMouseEvent& event) {
    CReportCtrlModel::OnMouseMove(MouseKeys(event), event.GetPosition());
    event.Skip();
}

void CReportCtrl::OnWheel(wxMouseEvent& event) {
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
        event.Skip();
        return;
    }
    OnMouseWheel(event.GetWheelRotation());
}

void CReportCtrl::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // A false answer means the model has used the key, and nothing more happens with it.
    if (!CReportCtrlModel::OnKeyDown(key, event.GetRawKeyFlags(), event.ShiftDown(), event.ControlDown())) return;
    // The control wants the arrows only: Tab moves on to the next control.
    if (key == WXK_TAB) {
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    // Without Skip no character event would follow, and OnChar would never see the typed key.
    event.Skip();
}

void CReportCtrl::OnChar(wxKeyEvent& event) {
    // Keys that stand for no character have no Unicode value, and their key code is passed
    // instead.
    const int character = static_cast<int>(event.GetUnicodeKey() != WXK_NONE ? event.GetUnicodeKey()
                                                                              : event.GetKeyCode());
    if (CReportCtrlModel::OnChar(character)) event.Skip();
}

void CReportCtrl::OnScroll(wxScrollWinEvent& event) {
    const wxEventType type = event.GetEventType();
    // Any type not listed below is passed on as the end of scrolling.
    int code = SB_ENDSCROLL;
    if (type == wxEVT_SCROLLWIN_LINEUP) code = SB_LINEUP;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN) code = SB_LINEDOWN;
    else if (type == wxEVT_SCROLLWIN_PAGEUP) code = SB_PAGEUP;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN) code = SB_PAGEDOWN;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK) code = SB_THUMBTRACK;
    else if (type == wxEVT_SCROLLWIN_THUMBRELEASE) code = SB_THUMBPOSITION;
    else if (type == wxEVT_SCROLLWIN_TOP) code = SB_TOP;
    else if (type == wxEVT_SCROLLWIN_BOTTOM) code = SB_BOTTOM;
    if (event.GetOrientation() == wxHORIZONTAL) OnHScroll(code, event.GetPosition());
    else OnVScroll(code, event.GetPosition());
}

void CReportCtrl::OnEditorNotify(CReportCtrlEvent& event) {
    // The control's own notifications start at its parent; what arrives
    // here comes from an editor.
    ReportEditRecord* record = event.GetEditRecord();
    // An end notification counts just for the editor now in use: one from an editor that has
    // already been replaced or closed must not end the current edit.
    if (event.GetCode() == RCN_ENDEDIT && record != nullptr && record->editor != nullptr &&
        record->editor == GetEditor()) {
        OnEndItemEdit(*record);
    }
}
