/*
 * Reads and writes the main window's stored rectangle and turns it into a place on the present
 * desktop. A key missing from the profile is read as -1, which makes PlacementFromProfile return
 * no placement.
 */
#include "qvxcwin/app/FramePlacement.h"

#include <algorithm>

#include <wx/config.h>

// GetRight and GetBottom name the last pixel inside, so 1 is added to get the edge: a desktop 1920
// wide, starting at 0, accepts a right edge up to 1930.
std::optional<WindowPlacement> PlacementFromProfile(const FramePlacement &p, const wxRect &desktop,
                                                    const wxPoint &work_origin, const wxSize &screen,
                                                    const wxSize &icon) {
    // A monitor removed since: the stored place is not used.
    if (p.left < desktop.GetLeft() - 10 || p.right > desktop.GetRight() + 1 + 10 || p.top < desktop.GetTop() - 10 ||
        p.bottom > desktop.GetBottom() + 1 + 10)
        return std::nullopt;
    if (p.status == -1 || p.top == -1 || p.left == -1 || p.bottom == -1 || p.right == -1) return std::nullopt;
    // With a left of 1900, an origin of 0, a screen of 1920 and an icon of 32, x becomes 1888.
    const long x = std::min(p.left + work_origin.x, static_cast<long>(screen.x - icon.x));
    const long y = std::min(p.top + work_origin.y, static_cast<long>(screen.y - icon.y));
    // The size comes from the stored edges, so moving the corner does not change it.
    return WindowPlacement{p.status, wxRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(p.right - p.left),
                                            static_cast<int>(p.bottom - p.top))};
}

FramePlacement ReadFramePlacement(wxConfigBase &profile) {
    FramePlacement p;
    p.status = profile.ReadLong("/Frame/Status", -1);
    p.top = profile.ReadLong("/Frame/Top", -1);
    p.bottom = profile.ReadLong("/Frame/Bottom", -1);
    p.left = profile.ReadLong("/Frame/Left", -1);
    p.right = profile.ReadLong("/Frame/Right", -1);
    return p;
}

void WriteFramePlacement(wxConfigBase &profile, const FramePlacement &p) {
    profile.Write("/Frame/Status", p.status);
    profile.Write("/Frame/Top", p.top);
    profile.Write("/Frame/Left", p.left);
    profile.Write("/Frame/Bottom", p.bottom);
    profile.Write("/Frame/Right", p.right);
}
