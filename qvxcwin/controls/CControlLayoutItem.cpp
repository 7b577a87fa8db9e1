/*
 * Answers the layout's questions about one control: which size it prefers, whether that has
 * changed, and how its slot is cut before Move places the window.
 */
#include "qvxcwin/controls/CControlLayoutItem.h"

#include "qvxcwin/controls/CControlStaticBase.h"

void CControlLayoutItem::SetAutoSize(bool on) {
    auto_size = on;
    width_weight = 0;
    height_weight = 0;
}

double CControlLayoutItem::PreferredWidth() const {
    return control != nullptr ? control->GetPreferredSize(true) : own_width;
}

double CControlLayoutItem::PreferredHeight() const {
    return control != nullptr ? control->GetPreferredSize(false) : own_height;
}

bool CControlLayoutItem::IsDirty() const {
    return auto_size && (PreferredWidth() != last_width || PreferredHeight() != last_height);
}

PanelBox CControlLayoutItem::Fit(PanelBox r) const {
    if (min_aspect <= 0 || max_aspect <= 0) return r;
    const double w = r.right - r.left + 1;
    const double h = r.bottom - r.top + 1;
    // With limits 0.75 and 1.5, a slot 100 wide and 200 high is too tall (150 > 100), so bottom
    // becomes top + 133.
    if (h * min_aspect > w)
        r.bottom = r.top + static_cast<int>(w / min_aspect);
    else if (w > h * max_aspect)
        r.right = r.left + static_cast<int>(h * max_aspect);
    return r;
}

void CControlLayoutItem::Move(const PanelBox &r) const {
    if (control == nullptr || control->GetHandle() == nullptr) return;
    // The flag makes a coordinate of -1 a real position instead of the toolkit's default marker.
    control->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top, wxSIZE_ALLOW_MINUS_ONE);
}
