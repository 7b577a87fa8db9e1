/*
 * Composes a start-up picture in memory and shows it in one borderless window. ShowSplash does
 * nothing unless the switch is on and no splash is registered; the window registers itself in
 * g_current as it is constructed. It ends through its time-out, through a key or mouse press seen
 * by FilterAppMessage, or through Hide, the last two by way of CloseSplash. g_current does not own
 * the window; it is cleared when the splash closes.
 */
#include "qvxcwin/controls/CSplashScreen.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/event.h>
#include <wx/splash.h>

#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The window: the picture, closed by its timer or by the first key or
// mouse press of the program.
class SplashWindow : public wxSplashScreen {
public:
    SplashWindow(wxWindow *parent, const wxBitmap &picture);
    ~SplashWindow() override;
    void CloseSplash();
};

bool g_enabled = false;
SplashWindow *g_current = nullptr;

const wxColour k_slate(55, 79, 102);

// The height is in pixels, and the width of 0 leaves the width to the font. A sans-serif font of
// the same height stands in when the first cannot be made.
wxFont verdana(int pixel_height, bool bold) {
    wxFont font(wxFontInfo(wxSize(0, pixel_height)).FaceName("Verdana").Bold(bold));
    if (!font.IsOk()) font = wxFont(wxFontInfo(wxSize(0, pixel_height)).Family(wxFONTFAMILY_SWISS).Bold(bold));
    return font;
}

}  // namespace

wxBitmap MakeSplashPicture() {
    const int width = 420, height = 240;
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // A slate band with the maker's name; the texts go on the white part.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(k_slate));
    dc.DrawRectangle(0, 0, width, 150);
    dc.SetBrush(wxBrush(wxColour(220, 40, 40)));
    // The band fills rows 0 to 149 and this line rows 150 to 153, so the version text at row 166
    // lies on white.
    dc.DrawRectangle(0, 150, width, 4);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFont(wxFontInfo(wxSize(0, 56)).Family(wxFONTFAMILY_SWISS).Bold()));
    dc.DrawLabel("QELTRO", wxRect(0, 20, width, 80), wxALIGN_CENTER);
    dc.SetFont(wxFont(wxFontInfo(wxSize(0, 16)).Family(wxFONTFAMILY_SWISS)));
    dc.DrawLabel("RORIZI", wxRect(0, 100, width, 30), wxALIGN_CENTER);
    // The bitmap has to leave this DC first, because Compose selects it into another one and a
    // bitmap can be in only one at a time.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void CSplashScreen::Enable(bool enable) { g_enabled = enable; }

bool CSplashScreen::IsEnabled() { return g_enabled; }

wxWindow *CSplashScreen::Current() { return g_current; }

wxString CSplashScreen::VersionText() {
    const qvxs_version_t *v = qvxc_version();
    // The string resource is the format itself, so its placeholders must match these three numbers
    // in order.
    return wxString::Format(LoadString(102), v->major, v->minor, v->build);
}

wxString CSplashScreen::MakerText() { return LoadString(103); }

wxString CSplashScreen::WebAddress() { return "www.qeltro.example"; }

wxBitmap CSplashScreen::Compose() {
    wxBitmap picture = MakeSplashPicture();
    if (!picture.IsOk()) return picture;
    wxMemoryDC dc(picture);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    const int width = picture.GetWidth();
    dc.SetFont(verdana(22, true));
    dc.DrawLabel(VersionText(), wxRect(0, k_version_top, width, picture.GetHeight() - k_version_top),
                 wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);
    dc.SetFont(verdana(13, false));
    dc.DrawText(MakerText(), k_maker_left, k_maker_top);
    dc.SetFont(verdana(13, true));
    dc.DrawText(WebAddress(), k_maker_left, k_web_top);
    dc.SelectObject(wxNullBitmap);
    return picture;
}

void CSplashScreen::ShowSplash(wxWindow *parent) {
    if (!g_enabled || g_current != nullptr) return;
    wxBitmap picture = Compose();
    // Without a picture there is no splash; start-up goes on.
    if (!picture.IsOk()) return;
    auto *splash = new SplashWindow(parent, picture);
    // Paints at once instead of waiting for the event loop to deliver the paint event.
    splash->Update();
}

bool CSplashScreen::FilterAppMessage(const wxEvent &event) {
    if (g_current == nullptr) return false;
    wxEventType t = event.GetEventType();
    if (t == wxEVT_KEY_DOWN || t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN ||
        t == wxEVT_MIDDLE_DOWN || t == wxEVT_AUX1_DOWN || t == wxEVT_AUX2_DOWN) {
        g_current->CloseSplash();
        return true;
    }
    return false;
}

void CSplashScreen::Hide() {
    if (g_current != nullptr) g_current->CloseSplash();
}

namespace {

SplashWindow::SplashWindow(wxWindow *parent, const wxBitmap &picture)
    : wxSplashScreen(picture, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, CSplashScreen::k_show_ms, parent,
                     wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT) {
    g_current = this;
}

SplashWindow::~SplashWindow() {
    // Destroy can delay the deletion until after a new splash has registered, so a window clears
    // only its own entry.
    if (g_current == this) g_current = nullptr;
}

void SplashWindow::CloseSplash() {
    // From now on every event passes the filter.
    if (g_current == this) g_current = nullptr;
    wxWindow *main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    Destroy();
    // GetTopWindow can answer the splash itself when no main window is set; otherwise the main
    // window repaints now instead of at the next paint event.
    if (main != nullptr && main != this) main->Update();
}

}  // namespace
