// The report control in a window: CReportCtrlModel with its header window,
// fonts, system colours, painting, the mouse, the keys, both scroll bars,
// the cell tip, in-place editors, the column chooser and the clipboard;
// the notifications go to the parent as CReportCtrlEvent.
#pragma once

#include <array>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "qvxcwin/controls/CReportCtrlModel.h"

class CReportHeaderCtrl;
class CReportSubItemListCtrl;
class CReportTipCtrl;
class CReportCtrlEvent;
class wxDC;

class CReportCtrl : public wxWindow, public CReportCtrlModel {
public:
    CReportCtrl() = default;
    ~CReportCtrl() override;

    // Names both bases have: the control's are meant.
    using CReportCtrlModel::GetScrollPos;
    using CReportCtrlModel::HitTest;
    using CReportCtrlModel::PageDown;
    using CReportCtrlModel::PageUp;

    // Creates the window with the control's style (RCS_ and RCS_WS_ bits)
    // and runs Initialize.
    bool Create(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    bool Initialize() override;
    bool IsCreatedByCreate() const { return m_createdByCreate; }
    // Deletes every item (with its notification) while the parent can still
    // hear it, then the window.
    bool Destroy() override;

    CReportHeaderCtrl* GetHeaderCtrl() const { return m_headerWnd; }
    CReportTipCtrl* GetTipCtrl() const { return m_tip; }
    const wxFont& GetBoldFont() const { return m_boldFont; }
    void UpdateSysColors() override;
    bool SetFont(const wxFont& font) override;
    bool HasFocus() const override { return CReportCtrlModel::HasFocus(); }

    // -- Painting ------------------------------------------------------------
    // Paints the control into a DC, within its clipping box when it has one.
    virtual void Draw(wxDC& dc);
    virtual void DrawItem(wxDC& dc, const wxRect& rowRect, const wxRect& clip, int row, ReportItemInfo& item,
                          bool odd);
    virtual int DrawSubItem(wxDC& dc, const wxRect& rect, ReportItemInfo& cell);
    virtual int DrawImage(wxDC& dc, const wxRect& rect, const ReportItemInfo& cell);
    virtual int DrawCheck(wxDC& dc, const wxRect& rect, const ReportItemInfo& cell);
    virtual int DrawCellText(wxDC& dc, const wxRect& rect, const ReportItemInfo& cell);
    virtual int DrawTreeButton(wxDC& dc, const wxRect& rect, bool expanded);
    virtual bool DrawBkgnd(wxDC& dc, const wxRect& rect, const wxColour& colour);
    // The item's row (last = first or -2) or, for a range, all rows.
    void RedrawItems(int first, int last);
    // The same by rows; now paints at once.
    void RedrawRows(int first, int last, bool now);
    void SetRedraw(bool on);
    // The tiled background of the rows; an invalid bitmap removes it.
    bool SetBkImage(const wxBitmap& bitmap);
    const wxBitmap& GetBkImage() const { return m_bkImage; }
    // The palette of the colour table and the background bitmap: false when
    // there is nothing to put in one. Painting is in true colour here, so it
    // is only kept.
    bool RebuildPalette();
    // Entries of the palette; -1 halftone, 0 none.
    int GetPaletteSize() const { return m_paletteSize; }
    int GetTextLinesHeight(const wxFont& font, int lines) const;
    // Height of the text wrapped in the width of rect (null: all columns).
    int GetTextHeight(const wxFont& font, const wxString& text, const wxRect* rect) const;

    // -- Clipboard and column chooser ------------------------------------------
    // The lines of the selected rows as text; false when the clipboard could
    // not be opened.
    bool CopyToClipboard();
    void SetSubItemListCtrl(CReportSubItemListCtrl* chooser);
    CReportSubItemListCtrl* GetSubItemListCtrl() const { return m_chooser; }

protected:
    long SendNotify(ReportNMHDR& record) override;
    bool HasNotifyTarget() const override { return GetParent() != nullptr; }
    void InvalidateArea(const wxRect* rect) override;
    void PlaceHeader(const wxRect& rect, bool shown) override;
    void SetScrollBarInfo(int bar, int maximum, int page, int position) override;
    void PostScroll(int bar, int code) override;
    void UpdateNow() override;
    void TakeFocus() override;
    bool ApplyWindowStyle(uint32_t oldStyle, uint32_t newStyle, int flags) override;
    int TextWidth(const wxString& text, bool bold) const override;
    void SetHeaderImageList(wxImageList* list) override;
    void RefreshColumnChooser() override;
    void HideTip() override;
    bool ShowTip(const wxRect& rect, const wxString& text, bool bold) override;
    bool IsTipVisible() const override;
    wxWindow* CreateEditor(const ReportEditRecord& record, const wxRect& rect, bool bold) override;
    void ActivateEditor(wxWindow* editor) override;
    bool ReadEditorText(wxWindow* editor, wxString& text) override;
    void CloseEditor(wxWindow* editor) override;
    bool FocusIsOnControl() const override;

private:
    void ApplyFontMetrics();
    wxColour TableColour(int index, const wxColour& otherwise) const;
    void DrawFocusRect(wxDC& dc, wxRect rect);
    void DrawNewItemRow(wxDC& dc, const wxRect& clip);
    void DrawGrid(wxDC& dc, const wxRect& clip, int rowsBottom, bool allRows);
    void DrawBlended(wxDC& dc, wxImageList& list, int index, const wxPoint& at, int width, const wxColour& colour,
                     int percent);
    static uint32_t MouseKeys(const wxMouseEvent& event);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnEditorNotify(CReportCtrlEvent& event);

    bool m_createdByCreate = false;
    CReportHeaderCtrl* m_headerWnd = nullptr;
    CReportTipCtrl* m_tip = nullptr;
    CReportSubItemListCtrl* m_chooser = nullptr;
    wxFont m_boldFont;
    wxRect m_headerPlace;
    wxSize m_layoutSize;
    wxSize m_settledSize;
    bool m_sizeCheckPending = false;
    // What each bar was last given: maximum, page, position.
    std::array<std::array<int, 3>, 2> m_bars{{{-1, -1, -1}, {-1, -1, -1}}};
    bool m_frozen = false;
    wxBitmap m_bkImage;
    int m_paletteSize = 0;
    // The background of the row being drawn, which image blending uses.
    wxColour m_rowBackground;

    wxDECLARE_EVENT_TABLE();
};
