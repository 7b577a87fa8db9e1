/*
 * Turns the preferred sizes of panel items into pixel boxes. PanelScale sets how strongly the band
 * counts against the column, PanelWeights stores percentages in the auto-sized items, and
 * PanelPlaces applies them to an area. The weights travel inside the items, so PanelWeights has to
 * run before PanelPlaces; items of fixed size keep the weights they came with.
 */
#include "qvxcwin/controls/ControlLayoutRules.h"

#include <algorithm>

double PanelScale(const PanelRegion &band, const PanelRegion &column) {
    if (band.empty() || column.empty()) return 1.0;
    double s = 0;
    for (const CControlLayoutItem *item : column)
        if (!item->separator) s += item->PreferredHeight();
    // A sum of 9 gives 5 + 2/10 = 5.2; in the branch below, a sum of 3 gives 3 + 2/4 = 3.5.
    if (s > 4) return 5 + 2 / (s + 1);
    if (s > 0) return 3 + 2 / (s + 1);
    return 1.0;
}

void PanelWeights(const PanelRegion &band, const PanelRegion &column, double scale) {
    double fixed_width = 0, fixed_height = 0, auto_width = 0, auto_height = 0;  // B, F, C, E
    for (CControlLayoutItem *item : band) {
        item->last_width = item->PreferredWidth();
        item->last_height = item->PreferredHeight();
        if (!item->auto_size) {
            fixed_width += item->width_weight;
            fixed_height = std::max(fixed_height, item->height_weight);
        } else {
            auto_width += item->last_width;
            auto_height = std::max(auto_height, item->last_height);
        }
    }
    double wanted = scale * auto_height;   // D
    double taken = scale * fixed_height;   // A
    for (CControlLayoutItem *item : column) {
        item->last_height = item->PreferredHeight();
        if (!item->auto_size)
            taken += item->height_weight;
        else
            wanted += item->last_height;
    }
    // Guards the divisions by wanted further down.
    if (wanted <= 0.1) return;
    double free_height = 100 - taken;
    // When fixed items already claim everything, the auto-sized ones still get 50 percent to share
    // rather than nothing or a negative size.
    if (free_height <= 0) free_height = 50;
    double free_width = 100 - fixed_width;
    if (free_width <= 0) free_width = 50;
    for (CControlLayoutItem *item : band) {
        if (!item->auto_size) continue;
        item->width_weight = free_width / auto_width;
        item->height_weight = scale * free_height / wanted;
    }
    for (CControlLayoutItem *item : column) {
        if (!item->auto_size) continue;
        item->width_weight = 100;
        // With scale 3.5, a gauge of height 1, three rows of height 1 and nothing fixed, wanted is
        // 6.5: the band gets 53.8 percent and each row 15.4, together 100.
        item->height_weight = free_height * item->last_height / wanted;
    }
}

std::vector<PanelBox> PanelPlaces(const PanelRegion &band, const PanelRegion &column, const PanelBox &area) {
    std::vector<PanelBox> places;
    const double width = area.right - area.left, height = area.bottom - area.top;
    double dx = 0, dy = 0, band_height = 0;
    for (const CControlLayoutItem *item : band) {
        // The offsets stay fractional and are truncated per item, so rounding does not add up:
        // three slots of 33.3 pixels start at 0, 33 and 66. The right and bottom set here are
        // replaced below.
        PanelBox r{area.left + static_cast<int>(dx), area.top + static_cast<int>(dy),
                   area.right + static_cast<int>(dx), area.bottom + static_cast<int>(dy)};
        const double w = item->width_weight / 100 * width;
        r.right = static_cast<int>(r.left + w);
        const double h = item->height_weight / 100 * height;
        r.bottom = static_cast<int>(r.top + h);
        band_height = std::max(band_height, h);
        places.push_back(item->Fit(r));
        dx += w;
    }
    dy += band_height;
    dx = 0;
    for (const CControlLayoutItem *item : column) {
        PanelBox r{area.left + static_cast<int>(dx), area.top + static_cast<int>(dy),
                   area.right + static_cast<int>(dx), area.bottom + static_cast<int>(dy)};
        r.right = static_cast<int>(r.left + item->width_weight / 100 * width);
        // At least one pixel, so a row with a tiny weight still moves the next one down.
        const double h = std::max(1.0, item->height_weight / 100 * height);
        // The bottom is the slot's last pixel row: top 10 and height 20 end at 29, and the next
        // slot starts at 30.
        r.bottom = static_cast<int>(r.top + h - 1);
        places.push_back(item->Fit(r));
        dy += h;
    }
    return places;
}
