// What a report reads from a TrueType font, with its own bounds-checked
// reader so that no other library parses a font file a user may have
// damaged: the metrics it lays text out with, and the part of the font it
// embeds. That part has the glyphs of the characters it can show (and the
// glyphs they are built from), every other glyph left empty, so that a file
// carries tens of kilobytes of font rather than the whole face.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The metrics a PDF font dictionary gives, in thousandths of the em and
// rounded as libharu rounds them, so that reports keep their layout.
struct TrueTypeMetrics {
    std::string name;  // the PostScript name, ",Style" added unless Regular
    int bbox[4] = {};  // left, bottom, right, top
    int ascent = 0;
    int descent = 0;
    int cap_height = 0;
    std::vector<uint16_t> widths;  // the advance of each character asked for
};
// nullopt for bytes that TrueTypeSubset would refuse, and for a font
// without units per em, advances or a name.
std::optional<TrueTypeMetrics> ReadTrueTypeMetrics(const std::string &font, const std::vector<uint32_t> &characters);

// The font file with only the glyphs of these Unicode characters (and
// glyph 0); nullopt when the bytes are no TrueType font this can read (no
// glyph outlines, no Unicode character map, tables outside the file).
std::optional<std::string> TrueTypeSubset(const std::string &font, const std::vector<uint32_t> &characters);
