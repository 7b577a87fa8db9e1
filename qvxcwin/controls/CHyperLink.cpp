/*
 * Draws a text as a link and opens its target on a click. Click hands m_target to OpenLink, which
 * filters it through IsOpenableLink before calling the opener in g_opener, and the number that
 * comes back decides between the visited state and the error box. The opener is shared by all
 * links of the process. Changes of text, target or auto sizing go through FitWindowToText, while
 * changes of colour or mouse state just repaint, as Render picks the colour anew each time.
 */
#include "qvxcwin/controls/CHyperLink.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "qvxcwin/controls/Prompt.h"

namespace {

bool launch_browser(const wxString &target) { return wxLaunchDefaultBrowser(target); }

LinkOpener g_opener = launch_browser;

}  // namespace

bool IsOpenableLink(const wxString &target) {
    const wxString lower = target.Lower();
    if (!lower.StartsWith("http://") && !lower.StartsWith("https://") && !lower.StartsWith("mailto:")) return false;
    // The browser may be started by a command line that splits at blanks
    // and quotes; no valid address has them.
    for (wxUniChar c : target)
        if (c <= ' ' || c == '"' || c == '\'' || c == 0x7F) return false;
    return true;
}

wxString LinkOpenErrorText(int code) {
    wxString text;
    switch (code) {
        case 0: text = "The operating system is out\nof memory or resources."; break;
        case 2: text = "The specified file was not found."; break;
        case 3: text = "The specified path was not found."; break;
        case 5: text = "The operating system denied\naccess to the specified file."; break;
        case 8: text = "There was not enough memory to complete the operation."; break;
        case 11: text = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
        case 26: text = "A sharing violation occurred. "; break;
        case 27: text = "The filename association is\nincomplete or invalid."; break;
        case 28: text = "The DDE transaction could not\nbe completed because the request timed out."; break;
        case 29: text = "The DDE transaction failed."; break;
        case 30:
            text = "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
            break;
        case 31: text = "There is no application associated\nwith the given filename extension."; break;
        case 32: text = "The specified dynamic-link library was not found."; break;
        // Code 1 has no case, for instance, and gives "Unknown Error (1) occurred."
        default: text = wxString::Format("Unknown Error (%d) occurred.", code); break;
    }
    return "Unable to open hyperlink:\n\n" + text;
}

// Works on edges rather than sizes, so each alignment moves just the edges it does not hold. Right
// aligned, a rectangle at x 10 that is 100 wide with a text of 40 keeps its right edge at 110 and
// gets its left edge at 70.
wxRect FitRectToText(const wxRect &rect, const wxSize &text, long style) {
    int left = rect.x, top = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
    if (style & wxALIGN_CENTRE_VERTICAL) {
        const int d = (rect.height - text.y) / 2;
        top += d;
        bottom -= d;
    } else {
        bottom = top + text.y;
    }
    if (style & wxALIGN_CENTRE_HORIZONTAL) {
        // Whole-number halves: width 100 and text 41 give d = 29 and a width of 42, one pixel more
        // than the text. A text wider than the rectangle makes d negative, which widens it on both
        // sides.
        const int d = (rect.width - text.x) / 2;
        left += d;
        right -= d;
    } else if (style & wxALIGN_RIGHT) {
        left = right - text.x;
    } else {
        right = left + text.x;
    }
    return wxRect(left, top, right - left, bottom - top);
}

void SetLinkOpener(LinkOpener opener) { g_opener = opener != nullptr ? opener : launch_browser; }

CHyperLink::CHyperLink(wxWindow *parent, wxWindowID id, const wxString &label, const wxString &target,
                       const wxPoint &pos, const wxSize &size, long style)
    : wxWindow(parent, id, pos, size, style | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_hover(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)),
      m_target(target.empty() ? label : target),
      m_text(label.empty() ? target : label) {
    // wxAutoBufferedPaintDC in OnPaint needs this style; Render fills the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CHyperLink::OnPaint, this);
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent &) { Click(); });
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent &event) {
        m_over = true;
        Refresh();
        // Skipping lets the window's own enter and leave handling run as well.
        event.Skip();
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent &event) {
        m_over = false;
        Refresh();
        event.Skip();
    });
    // The font comes before the fit, because the text is measured in the window's font.
    ApplyFont();
    FitWindowToText();
    SetLinkCursor(wxNullCursor);
    wxWindow::SetToolTip(m_target);
}

void CHyperLink::SetUrl(const wxString &target) {
    // The shown text and the visited state stay as they are, even if the constructor took the text
    // from the old target.
    m_target = target;
    FitWindowToText();
    wxWindow::SetToolTip(m_target);
}

void CHyperLink::SetLinkColours(const wxColour &link, const wxColour &visited, const wxColour &hover) {
    m_link = link;
    m_visited_colour = visited;
    m_hover = hover.IsOk() ? hover : wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    Refresh();
}

void CHyperLink::SetVisitedState(bool visited) {
    m_visited = visited;
    Refresh();
}

void CHyperLink::SetLinkCursor(const wxCursor &cursor) {
    m_cursor = cursor.IsOk() ? cursor : wxCursor(wxCURSOR_HAND);
    SetCursor(m_cursor);
}

void CHyperLink::SetUnderlined(bool underlined) {
    m_underline = underlined;
    ApplyFont();
    Refresh();
}

void CHyperLink::SetAutoSizing(bool auto_size) {
    m_auto_size = auto_size;
    FitWindowToText();
}

void CHyperLink::SetLabel(const wxString &label) {
    m_text = label;
    FitWindowToText();
    Refresh();
}

void CHyperLink::ApplyFont() {
    // GetFont gives a copy, so the underline takes effect only once the font is set back.
    wxFont font = GetFont();
    if (!font.IsOk()) return;
    font.SetUnderlined(m_underline);
    SetFont(font);
}

void CHyperLink::FitWindowToText() {
    if (!m_auto_size) return;
    const wxSize text = GetTextExtent(m_text);
    // GetRect is in the parent's coordinates, as SetSize expects them, so a centred or
    // right-aligned link may move as well as change size.
    const wxRect rect = FitRectToText(GetRect(), text, GetWindowStyleFlag());
    SetSize(rect);
    SetMinSize(rect.GetSize());
}

int CHyperLink::OpenLink(const wxString &target) {
    // A refused target and a failed opener give the same code 31, so the user reads the same
    // message for both.
    if (!IsOpenableLink(target)) return k_no_association;
    return g_opener(target) ? k_opened : k_no_association;
}

void CHyperLink::ShowOpenError(int code, wxWindow *parent) {
    MessageBox(LinkOpenErrorText(code), wxOK | wxICON_EXCLAMATION, parent);
}

void CHyperLink::Click() {
    const int result = OpenLink(m_target);
    // A failure also clears a visited state left by an earlier success.
    SetVisitedState(result > 32);
    if (result > 32) return;
    wxBell();
    ShowOpenError(result, GetParent());
}

void CHyperLink::Render(wxDC &dc, const wxSize &size) const {
    wxWindow *parent = GetParent();
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The parent's background shows through.
    dc.SetBrush(wxBrush(parent != nullptr ? parent->GetBackgroundColour() : GetBackgroundColour()));
    dc.DrawRectangle(wxRect(size));
    dc.SetFont(GetFont());
    // Hover wins over visited, and visited over the plain link colour.
    dc.SetTextForeground(m_over ? m_hover : m_visited ? m_visited_colour : m_link);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    long align = wxALIGN_LEFT;
    // Centre is tested before right, the same order as in FitRectToText, so that the text and the
    // fitted window agree when both flags are set.
    if (HasFlag(wxALIGN_CENTRE_HORIZONTAL)) align = wxALIGN_CENTRE_HORIZONTAL;
    else if (HasFlag(wxALIGN_RIGHT)) align = wxALIGN_RIGHT;
    dc.DrawLabel(m_text, wxRect(size), static_cast<int>(align | (HasFlag(wxALIGN_CENTRE_VERTICAL) ? wxALIGN_CENTRE_VERTICAL : wxALIGN_TOP)));
}

void CHyperLink::OnPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc, GetClientSize());
}
