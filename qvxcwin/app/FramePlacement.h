// The main window's placement as the profile ("logger.conf") keeps it in
// its "Frame" section, and where that puts the window on the desktop. Only
// wxWidgets' profile and geometry classes: no window is needed to read it.
#pragma once

#include <optional>

#include <wx/gdicmn.h>

class wxConfigBase;

// The profile's "Frame" values (-1: not stored).
struct FramePlacement {
    long status = -1;  // 1 normal, 2 minimised, 3 maximised
    long top = -1, left = -1, bottom = -1, right = -1;  // normal rectangle, work-area coordinates
};
// Where the stored placement puts the window: nullopt (the default place
// and size) when a value is missing or the rectangle lies outside the
// desktop widened by 10 pixels on each side; otherwise the rectangle moved
// by the work area's origin, its corner kept at least an icon's size inside
// the screen.
struct WindowPlacement {
    long status;
    wxRect rect;
};
std::optional<WindowPlacement> PlacementFromProfile(const FramePlacement &stored, const wxRect &desktop,
                                                    const wxPoint &work_origin, const wxSize &screen,
                                                    const wxSize &icon);
FramePlacement ReadFramePlacement(wxConfigBase &profile);
void WriteFramePlacement(wxConfigBase &profile, const FramePlacement &placement);
