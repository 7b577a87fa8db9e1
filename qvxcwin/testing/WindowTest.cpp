/*
 * Drives the event loop by hand and draws into bitmaps in memory, so that tests can look at single
 * pixels without a main loop running.
 */
#include "qvxcwin/testing/WindowTest.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <cstdio>

void PumpEvents() {
    if (wxTheApp == nullptr) return;
    // The limit of 50 rounds keeps a window that goes on making events from holding the test here
    // for ever.
    for (int i = 0; i < 50; i++) {
        wxTheApp->ProcessPendingEvents();
        if (!wxTheApp->Pending()) break;
        wxTheApp->Dispatch();
    }
    wxTheApp->ProcessIdle();
    wxTheApp->ProcessPendingEvents();
}

wxImage RenderImage(const wxSize &size, const std::function<void(wxDC &)> &draw,
                    const wxColour &fill) {
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The scope ends the drawing before the bitmap is converted.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(fill));
        dc.Clear();
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

wxColour PixelAt(const wxImage &image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

std::string PixelText(const wxImage &image, int x, int y) {
    char text[16];
    snprintf(text, sizeof text, "#%02X%02X%02X", image.GetRed(x, y), image.GetGreen(x, y),
             image.GetBlue(x, y));
    return text;
}

int CountPixels(const wxImage &image, const wxRect &area, const wxColour &colour) {
    int n = 0;
    // GetBottom is the last row inside: y 2 and height 3 give rows 2, 3 and 4. The area must lie
    // within the image.
    for (int y = area.y; y < area.GetBottom() + 1; y++)
        for (int x = area.x; x < area.GetRight() + 1; x++)
            if (PixelAt(image, x, y) == colour) n++;
    return n;
}
