// Helpers of the window tests: pumping pending events, rendering a drawing
// into a bitmap and reading its pixels.
#pragma once

#include <functional>
#include <string>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

class wxDC;
class wxWindow;

// Runs pending events and idle handlers until none is left.
void PumpEvents();

// Draws into a fresh 24-bit bitmap of the size (first filled with fill)
// and gives it back as an image.
wxImage RenderImage(const wxSize &size, const std::function<void(wxDC &)> &draw,
                    const wxColour &fill = *wxWHITE);

wxColour PixelAt(const wxImage &image, int x, int y);
// "#RRGGBB" of a pixel, for readable failures.
std::string PixelText(const wxImage &image, int x, int y);
// Counts the pixels of a colour (exactly) in a rectangle of the image.
int CountPixels(const wxImage &image, const wxRect &area, const wxColour &colour);
