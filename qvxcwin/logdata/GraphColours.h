// The series colours of graphs: a free colour from a fixed table of 40,
// far enough from the graph's background.
#pragma once

#include <cstdint>
#include <vector>

// Colours are COLORREF values (R + 256 G + 65536 B).
constexpr int kGraphColourCount = 40;
uint32_t GraphColourAt(int index);

// The first table colour not in use whose distance |dR| + |dG| + |dB| from
// the background exceeds the limit, walking the table with the limits 128,
// 64, ... 1, 0; 0 when every colour is in use or equals the background.
uint32_t PickGraphColour(uint32_t background, const std::vector<uint32_t> &in_use);
