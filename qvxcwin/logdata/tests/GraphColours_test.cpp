#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "qvxcwin/logdata/GraphColours.h"

namespace {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// The colours a graph gets one after another.
std::vector<uint32_t> Sequence(uint32_t background, size_t count) {
    std::vector<uint32_t> used;
    for (size_t i = 0; i < count; i++) used.push_back(PickGraphColour(background, used));
    return used;
}

}  // namespace

TEST(GraphColours, OnBlackTheFifthIsOlive) {
    std::vector<uint32_t> s = Sequence(0, 5);
    EXPECT_EQ(rgb(255, 0, 0), s[0]);
    EXPECT_EQ(rgb(0, 216, 0), s[1]);
    EXPECT_EQ(rgb(0, 0, 255), s[2]);
    EXPECT_EQ(rgb(255, 255, 0), s[3]);
    // Indexes 4, 5 and 6 lie exactly 128 from black: skipped in the first pass.
    EXPECT_EQ(rgb(128, 128, 0), s[4]);
}

TEST(GraphColours, OnWhiteThePalestWaitForALowerLimit) {
    const uint32_t white = rgb(255, 255, 255);
    EXPECT_EQ(rgb(255, 0, 0), PickGraphColour(white, {}));
    std::vector<uint32_t> s = Sequence(white, kGraphColourCount);
    auto at = [&](uint32_t c) { return std::find(s.begin(), s.end(), c) - s.begin(); };
    // 25 and 27 are each 127 from white: they come only after every colour
    // farther than 128, and after one another in table order.
    const uint32_t c25 = GraphColourAt(25), c27 = GraphColourAt(27);
    EXPECT_GT(at(c25), at(GraphColourAt(39)));
    EXPECT_LT(at(c25), at(c27));
    EXPECT_EQ(kGraphColourCount, static_cast<int>(std::set<uint32_t>(s.begin(), s.end()).size()));
}

TEST(GraphColours, NoneFreeGivesBlackAndTheBackgroundIsNeverPicked) {
    std::vector<uint32_t> all;
    for (int i = 0; i < kGraphColourCount; i++) all.push_back(GraphColourAt(i));
    EXPECT_EQ(0u, PickGraphColour(0, all));
    // Red as the background: every other colour first, red never.
    std::vector<uint32_t> s = Sequence(rgb(255, 0, 0), kGraphColourCount);
    EXPECT_EQ(std::count(s.begin(), s.end(), rgb(255, 0, 0)), 0);
    EXPECT_EQ(0u, s.back());
}
