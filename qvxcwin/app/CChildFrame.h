// The frame of every document window (device and log-data windows alike).
// It offers its views a toolbar, a plain status line and a bold state
// line, each made on demand and laid out as ordinary child windows around
// the view's own windows (the toolkit's tabbed child frames have no bars of
// their own).
#pragma once

#include <wx/docmdi.h>

class wxStatusBar;
class wxToolBar;
class XStatusBar;

class CChildFrame : public wxDocMDIChildFrame {
public:
    // Toolbar styles, with the framework's numbers: text beside the images
    // (list), flat buttons; the bar at the top or the bottom.
    enum : long {
        kToolbarList = 0x1000,
        kToolbarFlat = 0x0800,
        kBarAlignTop = 0x2000,
        kBarAlignBottom = 0x8000,
        // Images only: the buttons' labels are their names for screen
        // readers, not shown.
        kToolbarImagesOnly = 0x10000,
    };

    CChildFrame(wxDocument *doc, wxView *view, wxMDIParentFrame *parent, const wxString &title);

    // The plain status line, one pane; nullptr when it cannot be made.
    wxStatusBar *CreateStatusBar();
    // Pane 0 of the plain status line.
    void SetStatusText(const wxString &text, int number = 0) override;
    // The bold state line of a device window, one borderless text pane.
    XStatusBar *CreateStateBar();
    // The state text, red with alert, else black, on the button face.
    void SetStateText(const wxString &text, bool alert);
    // A toolbar with the buttons of a toolbar resource (none for 0), in
    // the control and bar styles above; nullptr when the resource is
    // missing.
    wxToolBar *CreateToolBar(unsigned toolbar_id, long control_style, long bar_style);
    void SetNoMaximize(bool no_maximize) { m_no_maximize = no_maximize; }
    bool GetNoMaximize() const { return m_no_maximize; }

    wxToolBar *GetFrameToolBar() const { return m_toolbar; }
    wxStatusBar *GetPlainStatusBar() const { return m_status; }
    XStatusBar *GetStateBar() const { return m_state; }
    // Bars at their edges, the view's windows in the rest.
    void RecalcLayout();
    // The rectangle left to the view's windows.
    wxRect GetViewRect() const;

private:
    bool IsBar(const wxWindow *window) const;
    void OnActivate(wxActivateEvent &event);

    bool m_no_maximize = false;
    wxToolBar *m_toolbar = nullptr;
    bool m_toolbar_bottom = false;
    wxStatusBar *m_status = nullptr;
    XStatusBar *m_state = nullptr;
    wxColour m_face;
};
