/*
 * Arranges up to three optional bars around the view's windows in a document frame. A bar exists
 * once its create method has run. That method stores the pointer and then calls RecalcLayout,
 * which also runs on every resize and gives the other child windows the rectangle left over by
 * GetViewRect. The text setters do nothing until their bar exists.
 */
#include "qvxcwin/app/CChildFrame.h"

#include <wx/artprov.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Toolbars.h"

CChildFrame::CChildFrame(wxDocument *doc, wxView *view, wxMDIParentFrame *parent, const wxString &title)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, title),
      m_face(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)) {
    // The event is not skipped, so the base class's own size handling cannot move the children
    // again after this layout.
    Bind(wxEVT_SIZE, [this](wxSizeEvent &) { RecalcLayout(); });
    Bind(wxEVT_ACTIVATE, &CChildFrame::OnActivate, this);
}

bool CChildFrame::IsBar(const wxWindow *window) const {
    return window == m_toolbar || window == m_status || window == m_state;
}

// With a client area of 800 x 600, a top toolbar 30 high, a status line of 20 and a state line of
// 24, the view gets y 30 and height 526. Hidden bars take no room, and a frame shorter than its
// bars gives height 0, not a negative one.
wxRect CChildFrame::GetViewRect() const {
    const wxSize size = GetClientSize();
    int top = 0, bottom = size.y;
    if (m_toolbar != nullptr && m_toolbar->IsShown()) {
        if (m_toolbar_bottom)
            bottom -= m_toolbar->GetBestSize().y;
        else
            top += m_toolbar->GetBestSize().y;
    }
    for (wxWindow *bar : {static_cast<wxWindow *>(m_status), static_cast<wxWindow *>(m_state)})
        if (bar != nullptr && bar->IsShown()) bottom -= bar->GetBestSize().y;
    return wxRect(0, top, size.x, std::max(0, bottom - top));
}

void CChildFrame::RecalcLayout() {
    const wxSize size = GetClientSize();
    const wxRect view = GetViewRect();
    // From the bottom up: the status line, the state line, a bottom
    // toolbar.
    int bottom = size.y;
    for (wxWindow *bar : {static_cast<wxWindow *>(m_status), static_cast<wxWindow *>(m_state)}) {
        if (bar == nullptr || !bar->IsShown()) continue;
        const int h = bar->GetBestSize().y;
        bottom -= h;
        bar->SetSize(0, bottom, size.x, h);
    }
    if (m_toolbar != nullptr && m_toolbar->IsShown()) {
        const int h = m_toolbar->GetBestSize().y;
        m_toolbar->SetSize(0, m_toolbar_bottom ? bottom - h : 0, size.x, h);
    }
    // Dialogs owned by the frame are among its children too; the top-level test keeps them from
    // being stretched over the view.
    for (wxWindow *child : GetChildren())
        if (!IsBar(child) && !child->IsTopLevel()) child->SetSize(view);
}

wxStatusBar *CChildFrame::CreateStatusBar() {
    if (m_status != nullptr) return m_status;
    auto *bar = new wxStatusBar(this, wxID_ANY, wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE);
    bar->SetFieldsCount(1);
    m_status = bar;
    RecalcLayout();
    return m_status;
}

void CChildFrame::SetStatusText(const wxString &text, int number) {
    if (m_status == nullptr || number != 0) return;
    m_status->SetStatusText(text, 0);
    // Repaints at once, so the text shows even when the caller stays busy and does not return to
    // the event loop.
    m_status->Update();
}

XStatusBar *CChildFrame::CreateStateBar() {
    if (m_state != nullptr) return m_state;
    auto *bar = new XStatusBar;
    // m_state is set only after success, so a failed attempt leaves it null and a later call can
    // try again.
    if (!bar->CreateStatusBar(this, {0}, kPaneStretch | kPaneNoBorders | kPaneText)) {
        delete bar;
        return nullptr;
    }
    bar->GetPane(0).m_font.SetWeight(wxFONTWEIGHT_BOLD);
    bar->Refresh(false);
    m_state = bar;
    RecalcLayout();
    return m_state;
}

void CChildFrame::SetStateText(const wxString &text, bool alert) {
    if (m_state == nullptr) return;
    XPaneInfo &pane = m_state->GetPane(0);
    const wxColour colour = alert ? *wxRED : *wxBLACK;
    pane.SetTextColors(colour, colour);
    pane.SetBkColors(m_face, m_face);
    m_state->SetPaneText(0, text);
    m_state->Refresh(false);
}

wxToolBar *CChildFrame::CreateToolBar(unsigned toolbar_id, long control_style, long bar_style) {
    const std::vector<ToolbarButton> *buttons = nullptr;
    // The lookup comes before the old toolbar is destroyed: an unknown id returns with the present
    // toolbar still in place.
    if (toolbar_id != 0 && (buttons = LoadToolbar(toolbar_id)) == nullptr) return nullptr;
    long style = wxTB_HORIZONTAL | wxTB_NODIVIDER;
    if (control_style & kToolbarFlat) style |= wxTB_FLAT;
    // Images only wins over the list style; without either, the text goes below the images.
    if (!(control_style & kToolbarImagesOnly)) style |= control_style & kToolbarList ? wxTB_HORZ_TEXT : wxTB_TEXT;
    if (m_toolbar != nullptr) m_toolbar->Destroy();
    m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    m_toolbar_bottom = (bar_style & kBarAlignBottom) != 0;
    if (buttons != nullptr) {
        for (const ToolbarButton &button : *buttons) {
            if (button.command == 0) {
                m_toolbar->AddSeparator();
                continue;
            }
            m_toolbar->AddTool(MenuId(button.command), wxString(),
                               wxArtProvider::GetBitmap(button.art, wxART_TOOLBAR),
                               CommandToolTip(button.command));
        }
    }
    m_toolbar->Realize();
    RecalcLayout();
    return m_toolbar;
}

void CChildFrame::OnActivate(wxActivateEvent &event) {
    // Skipping lets the document framework see the activation as well and keep track of the active
    // view.
    event.Skip();
    // The device menu follows the active window.
    if (auto *main = dynamic_cast<CMainFrame *>(GetMDIParent())) main->RefreshDeviceMenu();
    // A tab cannot be restored from maximised: the no-maximise flag asks
    // for nothing more here.
}
