// Draws the program's pictures into PNG files of the given folder:
//   xvfb-run build/<config>/qvxcwin/res/draw_pictures qvxcwin/res/pictures
// The files are kept in the sources; the build carries them into the
// program. Run again only to change a picture.
#include <cstdio>
#include <memory>

#include <wx/app.h>
#include <wx/brush.h>
#include <wx/font.h>
#include <wx/pen.h>
#include <wx/graphics.h>
#include <wx/image.h>

namespace {

const wxColour k_slate(55, 79, 102);
const wxColour k_slate_light(84, 114, 143);
const wxColour k_red(220, 40, 40);

int g_status = 1;

wxFont Font(int pixels, bool bold) {
    return wxFont(wxFontInfo(wxSize(0, pixels)).Family(wxFONTFAMILY_SWISS).Bold(bold));
}

// A transparent image to draw on.
wxImage Canvas(int width, int height) {
    wxImage image(width, height);
    image.InitAlpha();
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) image.SetAlpha(x, y, 0);
    return image;
}

void Centred(wxGraphicsContext &gc, const wxString &text, double centre_x, double top) {
    double w, h;
    gc.GetTextExtent(text, &w, &h);
    gc.DrawText(text, centre_x - w / 2, top);
}

// 155: over the language choice, a band with a globe and the program's
// name in both languages' spirit.
wxImage Language() {
    const int width = 340, height = 96;
    wxImage image = Canvas(width, height);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, height - 4, k_slate, k_slate_light));
    gc->DrawRectangle(0, 0, width, height - 4);
    gc->SetBrush(wxBrush(k_red));
    gc->DrawRectangle(0, height - 4, width, 4);

    // The globe: outline, equator, two parallels, two meridians.
    const double cx = 52, cy = 46, r = 30;
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->SetPen(wxPen(*wxWHITE, 3));
    gc->DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
    gc->SetPen(wxPen(wxColour(255, 255, 255), 2));
    gc->DrawEllipse(cx - r * 0.45, cy - r, r * 0.9, 2 * r);
    gc->StrokeLine(cx, cy - r, cx, cy + r);
    gc->StrokeLine(cx - r, cy, cx + r, cy);
    for (double dy : {-0.55, 0.55}) {
        const double half = r * 0.835;
        gc->StrokeLine(cx - half, cy + dy * r, cx + half, cy + dy * r);
    }

    gc->SetFont(Font(34, true), *wxWHITE);
    gc->DrawText("RORIZI", 104, 14);
    gc->SetFont(Font(15, false), wxColour(225, 232, 240));
    gc->DrawText(wxString::FromUTF8("Polski  \u2022  English"), 106, 58);
    gc.reset();
    return image;
}

// 178: the maker's mark for the about box: a slate tile with a white ring
// and a red tail (a Q made of a dial), the name beneath.
wxImage Logo() {
    const int size = 96;
    wxImage image = Canvas(size, size);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, size, k_slate_light, k_slate));
    gc->DrawRoundedRectangle(0, 0, size, size, 14);

    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->SetPen(wxPen(*wxWHITE, 7));
    gc->DrawEllipse(48 - 21, 39 - 21, 42, 42);
    wxGraphicsPen tail = gc->CreatePen(wxGraphicsPenInfo(k_red, 7).Cap(wxCAP_ROUND));
    gc->SetPen(tail);
    gc->StrokeLine(55, 47, 70, 62);
    // The needle of the dial.
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(*wxWHITE, 3).Cap(wxCAP_ROUND)));
    gc->StrokeLine(48, 39, 40, 29);

    gc->SetFont(Font(14, true), *wxWHITE);
    Centred(*gc, "QELTRO", size / 2.0, 71);
    gc.reset();
    return image;
}

// 1010: beside the device type, an instrument with its display and keys,
// its cable and plug.
wxImage DeviceType() {
    const int width = 120, height = 156;
    wxImage image = Canvas(width, height);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));

    // The cable first, so that the body and the plug cover its ends.
    wxGraphicsPath cable = gc->CreatePath();
    cable.MoveToPoint(60, 104);
    cable.AddCurveToPoint(60, 122, 88, 112, 88, 126);
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(wxColour(40, 40, 40), 5).Cap(wxCAP_ROUND)));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->StrokePath(cable);

    // The body.
    gc->SetPen(wxPen(k_slate, 3));
    gc->SetBrush(gc->CreateLinearGradientBrush(0, 6, 0, 108, wxColour(246, 248, 250), wxColour(206, 213, 221)));
    gc->DrawRoundedRectangle(22, 6, 76, 102, 12);
    // The display with a reading.
    gc->SetPen(wxPen(wxColour(60, 70, 60), 2));
    gc->SetBrush(wxBrush(wxColour(196, 222, 184)));
    gc->DrawRoundedRectangle(31, 17, 58, 34, 4);
    gc->SetFont(Font(19, true), wxColour(30, 42, 30));
    Centred(*gc, "23.5", 60, 22);
    // The alarm lamp and three keys.
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(k_red));
    gc->DrawEllipse(34, 62, 10, 10);
    gc->SetBrush(wxBrush(k_slate));
    for (int i = 0; i < 3; i++) gc->DrawRoundedRectangle(34 + i * 18, 82, 14, 10, 3);

    // The plug.
    gc->SetBrush(wxBrush(k_slate));
    gc->DrawRoundedRectangle(78, 124, 20, 18, 3);
    gc->SetBrush(wxBrush(wxColour(170, 176, 182)));
    gc->DrawRectangle(82, 142, 12, 12);
    gc.reset();
    return image;
}

class DrawApp : public wxApp {
public:
    bool OnInit() override {
        if (argc != 2) {
            fprintf(stderr, "usage: draw_pictures FOLDER\n");
            return false;
        }
        wxImage::AddHandler(new wxPNGHandler);
        const wxString folder = argv[1];
        bool ok = Language().SaveFile(folder + "/language.png", wxBITMAP_TYPE_PNG);
        ok = Logo().SaveFile(folder + "/logo.png", wxBITMAP_TYPE_PNG) && ok;
        ok = DeviceType().SaveFile(folder + "/device_type.png", wxBITMAP_TYPE_PNG) && ok;
        g_status = ok ? 0 : 1;
        return false;
    }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(DrawApp);

int main(int argc, char **argv) {
    wxEntry(argc, argv);
    return g_status;
}
