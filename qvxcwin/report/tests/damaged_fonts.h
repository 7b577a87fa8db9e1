// Damaged copies of a good TrueType font, each of a kind that once crashed
// the PDF library when it parsed the file for its metrics.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Where a table of the font begins, 0 when it has none.
inline size_t FontTableOffset(const std::string &font, const char *tag) {
    auto u32 = [&font](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(font[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(font[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(font[at + 2])) << 8 | static_cast<uint8_t>(font[at + 3]);
    };
    const size_t tables = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
    for (size_t i = 0; i < tables; i++)
        if (font.compare(12 + 16 * i, 4, tag) == 0) return u32(12 + 16 * i + 8);
    return 0;
}

// Each damage by name.
inline std::vector<std::pair<std::string, std::string>> DamagedFonts(const std::string &font) {
    auto patched = [&font](const char *tag, size_t at, std::string bytes) {
        std::string copy = font;
        copy.replace(FontTableOffset(font, tag) + at, bytes.size(), bytes);
        return copy;
    };
    std::string past_end = font;
    past_end[12 + 8] = '\x7F';  // the first table's offset
    return {
        {"11 bytes", font.substr(0, 11)},
        {"no glyphs", patched("maxp", 4, std::string(2, '\0'))},
        {"a table past the end", past_end},
        {"no units per em", patched("head", 18, std::string(2, '\0'))},
        {"more advances than glyphs", patched("hhea", 34, "\xFF\xFF")},
        {"no advances", patched("hhea", 34, std::string(2, '\0'))},
    };
}
