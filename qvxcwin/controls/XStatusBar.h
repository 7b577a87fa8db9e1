// A status bar that paints every pane itself from a pane record: a text in
// a font and colours of its own (separate ones for a disabled pane), a
// bitmap, or a progress bar, each optionally scrolling or repeated. It
// keeps the framework's pane layout (indicator ids, widths, styles) and
// hands mouse input to the window that created it first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

class XStatusBar;

// Pane styles, as the framework numbers them.
enum : unsigned {
    kPaneNoBorders = 0x0100,
    kPanePopout = 0x0200,
    kPaneDisabled = 0x04000000,
    kPaneStretch = 0x08000000,
};

// Mode flags of a pane.
enum : uint32_t {
    // Text placement of a text pane (kPaneAlign*); a bitmap pane reads the
    // same four bits.
    kPaneFormatMask = 0x000FFFFF,
    kPaneAlignCenter = 0x1,
    kPaneAlignRight = 0x2,
    kPaneAlignVCenter = 0x4,
    kPaneAlignBottom = 0x8,
    kPaneText = 0x100000,
    kPaneText2 = 0x200000,
    kPaneBitmap = 0x400000,
    kPaneChild = 0x800000,
    kPaneKindMask = 0xF00000,
    kPaneScrollX = 0x1000000,
    kPaneScrollY = 0x2000000,
    kPaneAnimatedMask = 0xF000000,
    kPaneRepeat = 0x10000000,
    kPaneStretchBitmap = 0x20000000,
    kPaneSmooth = 0x40000000,
};

// One pane's record. A copy has no progress bar of its own; assigning
// destroys the target's.
class XPaneInfo {
public:
    explicit XPaneInfo(XStatusBar *bar = nullptr);
    XPaneInfo(const XPaneInfo &other);
    XPaneInfo &operator=(const XPaneInfo &other);
    ~XPaneInfo();

    // wxNullColour as the disabled colour: the menu colour at half
    // brightness (text), the menu colour (background).
    void SetTextColors(const wxColour &enabled, const wxColour &disabled = wxNullColour);
    void SetBkColors(const wxColour &enabled, const wxColour &disabled = wxNullColour);
    void SetTexts(const wxString &enabled, const wxString &disabled);
    void SetNumbers(int enabled, int disabled);
    // Face and size in tenths of a point.
    void SetFont(const wxString &face, int tenths);
    // Stores the flags; a progress pane gets its bar (a child of the pane's
    // status bar) when it has none, any other pane loses it.
    void SetMode(uint32_t flags);
    void SetDefaults();

    // The kind bits (kPaneText, kPaneBitmap, kPaneChild; others draw only
    // the background) and whether the pane moves by itself.
    uint32_t Kind() const { return m_mode & kPaneKindMask; }
    bool IsAnimated() const { return (m_mode & kPaneAnimatedMask) != 0; }

    // One scroll step: the offset grows by one pixel and restarts at
    // restart once above limit; the rectangle's left (top) edge moves by
    // the offset.
    void ScrollStepX(int limit, int restart, wxRect &rect);
    void ScrollStepY(int limit, int restart, wxRect &rect);

    wxColour m_disabledText, m_enabledText, m_disabledBk, m_enabledBk;
    wxString m_disabledString, m_enabledString;
    wxFont m_font;
    uint32_t m_mode = kPaneText;
    int m_scrollX = 0;
    int m_scrollY = 0;

    wxWindow *GetChild() const { return m_child; }

private:
    void DestroyChild();

    XStatusBar *m_bar;
    wxWindow *m_child = nullptr;
};

class XStatusBar : public wxStatusBar {
public:
    static constexpr int k_timer_id = 20000;
    static constexpr int k_timer_ms = 100;

    XStatusBar();
    ~XStatusBar() override;

    // Creates the bar on the parent (which then gets its mouse input) with
    // the indicators and pane 0's style. False after the message "Unable to
    // create Statusbar.".
    bool CreateStatusBar(wxWindow *parent, const std::vector<int> &indicators, unsigned pane0_style);
    // One pane per id, each record at its defaults; a pane is as wide as the
    // string of its id (id 0: no width of its own).
    virtual bool SetIndicators(const std::vector<int> &indicators);

    // Throws std::out_of_range for an index without a pane.
    XPaneInfo &GetPane(int index);
    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
    int GetPaneId(int index) const;
    int GetPaneWidth(int index) const;
    unsigned GetPaneStyle(int index) const;
    // Return the old value.
    unsigned SetPaneStyle(int index, unsigned style);
    int SetPaneWidth(int index, int width);
    // The framework's text of a pane, shown when the record has none.
    void SetPaneText(int index, const wxString &text) { SetStatusText(text, index); }
    // Keeps a copy of the pane's record (an existing copy stays).
    void SavePane(int index);
    // Puts the saved copy back and forgets it; then repaints.
    void RestorePane(int index);
    bool HasSavedPane(int index) const { return m_saved.count(index) != 0; }

    // Paints the bar as the window shows it; every paint moves the
    // scrolling panes on by one pixel.
    void Render(wxDC &dc);
    bool IsAnimating() const { return m_timer.IsRunning(); }
    wxWindow *GetNotifyWindow() const { return m_notify; }

private:
    void ApplyWidths();
    void DrawTextPane(wxDC &dc, XPaneInfo &pane, int index, wxRect rect);
    void DrawBitmapPane(wxDC &dc, XPaneInfo &pane, int index, wxRect rect);
    // The pane's own text for its state, else the framework's.
    wxString PaneText(const XPaneInfo &pane, int index) const;
    void OnPaint(wxPaintEvent &event);
    void OnMouse(wxMouseEvent &event);

    std::vector<std::unique_ptr<XPaneInfo>> m_panes;
    std::vector<int> m_ids;
    std::vector<int> m_widths;
    std::vector<unsigned> m_styles;
    std::map<int, XPaneInfo> m_saved;
    wxTimer m_timer;
    wxWindow *m_notify = nullptr;
};
