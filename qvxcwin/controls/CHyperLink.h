// A clickable link in a dialog: its text in the link colour (underlined by
// default), another colour while the mouse is over it and after it was
// opened, a hand cursor and the target as tooltip. Only web (http, https)
// and mail (mailto) targets are opened, by the desktop's browser and never
// through a shell; any other target gives the open error.
#pragma once

#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/window.h>

// True for an http://, https:// or mailto: target (any case) without
// blanks, quotes or control characters.
bool IsOpenableLink(const wxString &target);
// "Unable to open hyperlink:\n\n" and the text for an open error code.
wxString LinkOpenErrorText(int code);
// The rectangle of a control fitted to its text's size: wxALIGN_CENTRE_
// VERTICAL keeps the vertical centre (else the top stays), wxALIGN_CENTRE_
// HORIZONTAL the centre, wxALIGN_RIGHT the right edge (else the left
// stays).
wxRect FitRectToText(const wxRect &rect, const wxSize &text, long style);

// What opens a link (tests record instead of starting a browser); true
// when it was opened.
using LinkOpener = bool (*)(const wxString &target);
// nullptr brings the desktop's browser back.
void SetLinkOpener(LinkOpener opener);

class CHyperLink : public wxWindow {
public:
    // A result of OpenLink above 32 means opened.
    static constexpr int k_opened = 33;
    // No application takes the target.
    static constexpr int k_no_association = 31;

    // style: the alignment flags of FitRectToText. An empty label shows the
    // target, an empty target opens the label.
    CHyperLink(wxWindow *parent, wxWindowID id, const wxString &label, const wxString &target = wxString(),
               const wxPoint &pos = wxDefaultPosition, const wxSize &size = wxDefaultSize, long style = 0);

    void SetUrl(const wxString &target);
    const wxString &GetUrl() const { return m_target; }
    // wxNullColour as hover colour: the system's highlight colour.
    void SetLinkColours(const wxColour &link, const wxColour &visited, const wxColour &hover);
    const wxColour &GetLinkColour() const { return m_link; }
    const wxColour &GetVisitedColour() const { return m_visited_colour; }
    const wxColour &GetHoverColour() const { return m_hover; }
    void SetVisitedState(bool visited);
    bool GetVisited() const { return m_visited; }
    // wxNullCursor: the hand cursor.
    void SetLinkCursor(const wxCursor &cursor);
    const wxCursor &GetLinkCursor() const { return m_cursor; }
    void SetUnderlined(bool underlined);
    bool GetUnderline() const { return m_underline; }
    void SetAutoSizing(bool auto_size);
    bool GetAutoSize() const { return m_auto_size; }
    bool IsOver() const { return m_over; }

    void SetLabel(const wxString &label) override;
    wxString GetLabel() const override { return m_text; }

    // What a click does: opens the target; visited on success, else a beep
    // and the error box.
    void Click();
    static int OpenLink(const wxString &target);
    static void ShowOpenError(int code, wxWindow *parent);

    // Paints the link as the window shows it, into any context.
    void Render(wxDC &dc, const wxSize &size) const;

private:
    void ApplyFont();
    void FitWindowToText();
    void OnPaint(wxPaintEvent &event);

    wxColour m_link{0, 0, 238};
    wxColour m_visited_colour{85, 26, 139};
    wxColour m_hover;
    bool m_over = false;
    bool m_visited = false;
    bool m_underline = true;
    bool m_auto_size = true;
    wxString m_target;
    wxString m_text;
    wxCursor m_cursor;
};
