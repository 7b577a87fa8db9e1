/*
 * Serves series colours from a fixed table of packed colours, either by position or by search. The
 * search compares table entries with the background by summed channel differences and skips those
 * already taken. It first asks for a wide distance and relaxes it pass by pass, so a distant
 * colour late in the table beats a close one near its start.
 */
#include "qvxcwin/logdata/GraphColours.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// The order is the order of preference: within one pass the first entry that qualifies wins.
const uint32_t kColours[kGraphColourCount] = {
    rgb(255, 0, 0),     rgb(0, 216, 0),     rgb(0, 0, 255),     rgb(255, 255, 0),   rgb(128, 0, 0),
    rgb(0, 128, 0),     rgb(0, 0, 128),     rgb(128, 128, 0),   rgb(128, 0, 128),   rgb(0, 128, 128),
    rgb(64, 0, 0),      rgb(0, 64, 0),      rgb(0, 0, 64),      rgb(64, 64, 0),     rgb(64, 0, 64),
    rgb(0, 64, 64),     rgb(176, 0, 0),     rgb(0, 176, 0),     rgb(0, 0, 176),     rgb(176, 176, 0),
    rgb(176, 0, 176),   rgb(0, 176, 176),   rgb(255, 128, 128), rgb(128, 255, 128), rgb(128, 128, 255),
    rgb(255, 255, 128), rgb(255, 128, 255), rgb(128, 255, 255), rgb(64, 128, 128),  rgb(128, 64, 128),
    rgb(128, 128, 64),  rgb(64, 64, 128),   rgb(64, 128, 64),   rgb(128, 64, 64),   rgb(176, 128, 128),
    rgb(128, 176, 128), rgb(128, 128, 176), rgb(176, 176, 128), rgb(176, 128, 176), rgb(128, 176, 176),
};

// Ranges from 0 to 765. The table's first two entries, (255, 0, 0) and (0, 216, 0), are 255 + 216
// + 0 = 471 apart.
int distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return d;
}

}  // namespace

uint32_t GraphColourAt(int index) { return index >= 0 && index < kGraphColourCount ? kColours[index] : 0; }

uint32_t PickGraphColour(uint32_t background, const std::vector<uint32_t> &in_use) {
    for (int limit = 128;; limit /= 2) {
        for (uint32_t colour : kColours) {
            if (distance(colour, background) > limit &&
                std::find(in_use.begin(), in_use.end(), colour) == in_use.end())
                return colour;
        }
        // At limit 0 a colour only had to differ from the background, so no later pass could find
        // more.
        if (limit <= 0) return 0;
    }
}
