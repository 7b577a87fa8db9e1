// The part of a TrueType font that a report embeds: the glyphs of the
// characters it can show (and the glyphs they are built from), every other
// glyph left empty, so that a file carries tens of kilobytes of font rather
// than the whole face.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The font file with only the glyphs of these Unicode characters (and
// glyph 0); nullopt when the bytes are no TrueType font this can read (no
// glyph outlines, no Unicode character map, tables outside the file).
std::optional<std::string> TrueTypeSubset(const std::string &font, const std::vector<uint32_t> &characters);
