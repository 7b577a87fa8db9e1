#include "qvxcwin/controls/CReportCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "qvxcwin/controls/CReportCtrlEvent.h"
#include "qvxcwin/controls/CReportHeaderCtrl.h"

wxBEGIN_EVENT_TABLE(CReportCtrl, wxWindow)
    EVT_PAINT(CReportCtrl::OnPaint)
    EVT_SIZE(CReportCtrl::OnSize)
    EVT_SET_FOCUS(CReportCtrl::OnSetFocus)
    EVT_KILL_FOCUS(CReportCtrl::OnKillFocus)
    EVT_SYS_COLOUR_CHANGED(CReportCtrl::OnSysColourChanged)
wxEND_EVENT_TABLE()

CReportCtrl::~CReportCtrl() {
    // The header shows this control's header model: it goes first.
    if (m_headerWnd != nullptr) {
        m_headerWnd->Destroy();
        m_headerWnd = nullptr;
    }
}

bool CReportCtrl::Create(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos, const wxSize& size) {
    m_createdByCreate = true;
    const long border = (style & RCS_WS_BORDER) ? wxBORDER_SUNKEN : wxBORDER_NONE;
    if (!wxWindow::Create(parent, id, pos, size, border | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE)) return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    AssignWindowStyle(style);
    return Initialize();
}

bool CReportCtrl::Initialize() {
    m_headerWnd = new CReportHeaderCtrl(&m_header);
    if (!m_headerWnd->Create(this, kReportHeaderId, HDS_BUTTONS | HDS_DRAGDROP | HDS_FULLDRAG | HDS_TOP,
                             wxPoint(0, 0), wxSize(0, 0))) {
        delete m_headerWnd;
        m_headerWnd = nullptr;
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
    if (!(GetStyle() & RCS_VIRTUAL)) DeleteAllItems();
    return wxWindow::Destroy();
}

bool CReportCtrl::SetFont(const wxFont& font) {
    const bool changed = wxWindow::SetFont(font);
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
    GetTextExtent("Ag", &w, &h, &descent, &leading, &font);
    int row = h + leading + 2;
    // Before Initialize the style word is not taken yet: the creation style
    // tells whether grid lines share the rows.
    const uint32_t style = IsInitialized() ? GetStyle() : GetWindowStyleBits();
    if (style & RCS_HGRID) ++row;
    if (GetImageList() != nullptr) row = std::max(row, GetImageSize().y + 1);
    const uint32_t check = static_cast<uint32_t>(std::max(0, row - 2));
    SetProperty(RCP_CHECKSIZE, check | (check << 16));
    if (m_headerWnd) m_headerWnd->SetFont(font);
    SetRowHeight(row);
}

void CReportCtrl::UpdateSysColors() {
    const wxSystemColour system[kColorCount] = {
        wxSYS_COLOUR_WINDOW,     wxSYS_COLOUR_HIGHLIGHT,     wxSYS_COLOUR_BTNFACE,    wxSYS_COLOUR_WINDOWTEXT,
        wxSYS_COLOUR_HIGHLIGHTTEXT, wxSYS_COLOUR_WINDOWTEXT, wxSYS_COLOUR_BTNFACE,    wxSYS_COLOUR_BTNFACE,
        wxSYS_COLOUR_3DLIGHT,    wxSYS_COLOUR_BTNSHADOW,     wxSYS_COLOUR_BTNHIGHLIGHT, wxSYS_COLOUR_3DDKSHADOW,
    };
    for (int i = 0; i < kColorCount; ++i)
        SetSysColor(static_cast<ReportColor>(i), wxSystemSettings::GetColour(system[i]));
}

void CReportCtrl::Draw(wxDC& dc) {
    // Until the rows are drawn: the background of the control.
    const wxColour back = GetSysColor((GetStyle() & RCS_WS_DISABLED) ? kColorFace : kColorBackground);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(wxRect(wxPoint(0, 0), GetClientSize()));
}

long CReportCtrl::SendNotify(ReportNMHDR& record) {
    if (GetParent() == nullptr) return 0;
    record.window = this;
    record.id = GetId();
    CReportCtrlEvent event(qvxEVT_REPORT_NOTIFY, GetId(), &record);
    event.SetEventObject(this);
    GetParent()->ProcessWindowEvent(event);
    return event.GetResult();
}

void CReportCtrl::InvalidateArea(const wxRect* rect) {
    if (GetHandle() != nullptr) Refresh(false, rect);
}

void CReportCtrl::UpdateScrollBars() {
    if (m_headerWnd == nullptr) return;
    // The header spans the columns, at least the rows' width, and moves
    // with the horizontal position.
    const wxRect header = GetHeaderRect();
    const wxRect place(-GetHScrollPos(), header.y, std::max(GetRowsArea().width, GetTotalWidth()), header.height);
    if (place != m_headerPlace) {
        m_headerPlace = place;
        m_headerWnd->SetSize(place);
    }
    m_headerWnd->Show(!(GetStyle() & RCS_NOHEADER));
}

bool CReportCtrl::ApplyWindowStyle(uint32_t oldStyle, uint32_t newStyle, int flags) {
    (void)flags;
    if ((oldStyle ^ newStyle) & RCS_WS_BORDER) {
        long style = GetWindowStyleFlag() & ~wxBORDER_MASK;
        style |= (newStyle & RCS_WS_BORDER) ? wxBORDER_SUNKEN : wxBORDER_NONE;
        SetWindowStyleFlag(style);
    }
    Refresh();
    return true;
}

int CReportCtrl::TextWidth(const wxString& text, bool bold) const {
    if (GetHandle() == nullptr) return CReportCtrlModel::TextWidth(text, bold);
    int w = 0;
    int h = 0;
    GetTextExtent(text, &w, &h, nullptr, nullptr, bold && m_boldFont.IsOk() ? &m_boldFont : nullptr);
    return w;
}

void CReportCtrl::SetHeaderImageList(wxImageList* list) {
    if (m_headerWnd) m_headerWnd->SetImageList(list);
}

void CReportCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void CReportCtrl::OnSize(wxSizeEvent& event) {
    EndRunningEdit();
    const wxSize size = GetClientSize();
    LayoutControl(size.x, size.y);
    event.Skip();
}

void CReportCtrl::OnSetFocus(wxFocusEvent& event) {
    SetHasFocus(true);
    Refresh(false);
    event.Skip();
}

void CReportCtrl::OnKillFocus(wxFocusEvent& event) {
    // Focus moving into a child (an in-place editor) keeps the flag.
    wxWindow* to = event.GetWindow();
    if (to == nullptr || to->GetParent() != this) SetHasFocus(false);
    Refresh(false);
    event.Skip();
}

void CReportCtrl::OnSysColourChanged(wxSysColourChangedEvent& event) {
    UpdateSysColors();
    Refresh();
    event.Skip();
}
