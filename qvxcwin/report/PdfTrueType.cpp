/*
 * Reads layout metrics from a TrueType font and builds a smaller font file with chosen glyphs.
 * Both public functions wrap the bytes in a Bytes reader and call ReadFace, which checks the table
 * directory and glyph offsets and finds the character map. MapFormat4 then turns characters into
 * glyph numbers. Read failures stick in the reader, so callers may read several values and test
 * ok() afterwards.
 */
#include "qvxcwin/report/PdfTrueType.h"

#include <algorithm>
#include <map>

#include "common/conv.h"

namespace {

// Packs the characters high byte first, so a tag compares equal to a U32 read from the file:
// "head" is 0x68656164.
constexpr uint32_t Tag(const char (&t)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(t[3]));
}

// Big-endian reads that fail softly: a read past the end gives 0 and marks
// the font unreadable.
class Bytes {
public:
    // Only a reference is kept, so the string must outlive the reader.
    explicit Bytes(const std::string &data) : m_data(data) {}
    uint16_t U16(size_t at) {
        // The size is compared by subtraction, as at + 2 could wrap round for a huge offset.
        if (at > m_data.size() || m_data.size() - at < 2) return Fail();
        return conv_get_u16_be(reinterpret_cast<const uint8_t *>(m_data.data()) + at);
    }
    uint32_t U32(size_t at) { return static_cast<uint32_t>(U16(at)) << 16 | U16(at + 2); }
    uint8_t U8(size_t at) {
        if (at >= m_data.size()) return static_cast<uint8_t>(Fail());
        return static_cast<uint8_t>(m_data[at]);
    }
    bool ok() const { return m_ok; }
    size_t size() const { return m_data.size(); }

private:
    uint16_t Fail() {
        m_ok = false;
        return 0;
    }
    const std::string &m_data;
    bool m_ok = true;
};

void Put16(std::string &out, uint32_t v) {
    uint8_t b[2];
    conv_put_u16_be(b, static_cast<uint16_t>(v));
    out.append(reinterpret_cast<const char *>(b), sizeof b);
}

void Put32(std::string &out, uint32_t v) {
    uint8_t b[4];
    conv_put_u32_be(b, v);
    out.append(reinterpret_cast<const char *>(b), sizeof b);
}

void Set32(std::string &out, size_t at, uint32_t v) { conv_put_u32_be(reinterpret_cast<uint8_t *>(&out[at]), v); }

// Adds big-endian 32-bit words modulo 2^32, the last one filled up with zeros. The bytes 00 00 00
// 01 02 give 0x00000001 + 0x02000000 = 0x02000001.
uint32_t CheckSum(const std::string &data, size_t from, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; k++)
            word = word << 8 | (i + k < length ? static_cast<uint8_t>(data[from + i + k]) : 0u);
        sum += word;
    }
    return sum;
}

struct Span {
    size_t offset = 0;
    size_t length = 0;
};

// The glyph of a character through a format 4 character map, 0 for none.
uint16_t MapFormat4(Bytes &f, size_t sub, uint32_t c) {
    // Format 4 has 16-bit codes only, so characters beyond them have no glyph here.
    if (c > 0xFFFF) return 0;
    // The file stores twice the segment count, which is the byte length of each of the four
    // parallel arrays. Two bytes of padding separate the end codes from the start codes.
    const size_t seg2 = f.U16(sub + 6);
    const size_t ends = sub + 14;
    const size_t starts = ends + seg2 + 2;
    const size_t deltas = starts + seg2;
    const size_t ranges = deltas + seg2;
    for (size_t i = 0; i < seg2 && f.ok(); i += 2) {
        const uint32_t end = f.U16(ends + i);
        // Segments are sorted by end code, so the first one ending at or after c is the only one
        // that can hold it.
        if (c > end) continue;
        const uint32_t start = f.U16(starts + i);
        if (c < start) return 0;
        const uint32_t delta = f.U16(deltas + i);
        const uint32_t range = f.U16(ranges + i);
        // The delta is added modulo 65536: for 'A' (0x41) and delta 0xFFE3 the sum 0x10024 gives
        // glyph 0x24.
        if (range == 0) return static_cast<uint16_t>((c + delta) & 0xFFFF);
        // The range offset counts bytes from its own place in the array, hence ranges + i in the
        // address. A stored 0 means no glyph and gets no delta.
        const uint32_t g = f.U16(ranges + i + range + 2 * (c - start));
        return g == 0 ? 0 : static_cast<uint16_t>((g + delta) & 0xFFFF);
    }
    return 0;
}

// The Unicode (platform 0, or Windows BMP) format 4 subtable.
std::optional<size_t> Format4Map(Bytes &f, const Span &cmap) {
    const uint32_t count = f.U16(cmap.offset + 2);
    for (uint32_t i = 0; i < count && f.ok(); i++) {
        const size_t record = cmap.offset + 4 + 8 * i;
        const uint16_t platform = f.U16(record);
        const uint16_t encoding = f.U16(record + 2);
        // Subtable offsets count from the start of the cmap table, not of the file.
        const size_t sub = cmap.offset + f.U32(record + 4);
        if (((platform == 3 && encoding == 1) || platform == 0) && f.U16(sub) == 4) return sub;
    }
    return std::nullopt;
}

// The tables every reader of a face needs, checked against the file: the
// glyph locations and the Unicode character map.
struct Face {
    std::map<uint32_t, Span> tables;
    Span glyf;
    bool long_offsets = false;
    uint32_t glyph_count = 0;
    std::vector<uint32_t> offsets;  // of each glyph in glyf, and its end
    size_t map = 0;                 // the format 4 subtable
};

std::optional<Face> ReadFace(Bytes &f) {
    const uint32_t version = f.U32(0);
    // Fonts with other version tags, such as OpenType fonts with CFF outlines, are refused.
    if (!f.ok() || (version != 0x00010000 && version != Tag("true"))) return std::nullopt;
    Face face;
    const uint32_t table_count = f.U16(4);
    for (uint32_t i = 0; i < table_count; i++) {
        const size_t record = 12 + 16 * size_t{i};
        const Span span{f.U32(record + 8), f.U32(record + 12)};
        // Once a span passes this test it lies wholly inside the file, which the later substr and
        // append calls rely on. The order of the tests keeps the subtraction from wrapping.
        if (!f.ok() || span.offset > f.size() || f.size() - span.offset < span.length) return std::nullopt;
        face.tables[f.U32(record)] = span;
    }
    for (const uint32_t need : {Tag("head"), Tag("maxp"), Tag("loca"), Tag("glyf"), Tag("cmap"), Tag("hhea"), Tag("hmtx")})
        if (face.tables.count(need) == 0) return std::nullopt;
    const Span head = face.tables[Tag("head")];
    const Span loca = face.tables[Tag("loca")];
    face.glyf = face.tables[Tag("glyf")];
    // These lengths cover the fields used: the offset format at byte 50 of head, the glyph count
    // at byte 4 of maxp, and the checksum field that TrueTypeSubset rewrites in head.
    if (head.length < 54 || face.tables[Tag("maxp")].length < 6) return std::nullopt;
    face.long_offsets = f.U16(head.offset + 50) != 0;
    face.glyph_count = f.U16(face.tables[Tag("maxp")].offset + 4);
    // The location table has one entry more than there are glyphs, so glyph g spans offsets[g] to
    // offsets[g + 1], also for the last one.
    if (face.glyph_count == 0 || loca.length < (size_t{face.glyph_count} + 1) * (face.long_offsets ? 4 : 2))
        return std::nullopt;
    face.offsets.resize(size_t{face.glyph_count} + 1);
    for (size_t g = 0; g <= face.glyph_count; g++) {
        // Short entries hold half the offset: a stored 150 means byte 300.
        face.offsets[g] = face.long_offsets ? f.U32(loca.offset + 4 * g) : 2u * f.U16(loca.offset + 2 * g);
        // Offsets never decrease and stay inside glyf, so a glyph's length can be had by plain
        // subtraction without wrapping.
        if (face.offsets[g] > face.glyf.length || (g > 0 && face.offsets[g] < face.offsets[g - 1])) return std::nullopt;
    }
    const std::optional<size_t> map = Format4Map(f, face.tables[Tag("cmap")]);
    if (!map || !f.ok()) return std::nullopt;
    face.map = *map;
    return face;
}

// A name record's text as single bytes (a Windows name's UTF-16 keeps its
// low bytes), up to a NUL and at most 63 bytes; empty when there is none.
std::string NameText(Bytes &f, const Span &name, uint16_t id) {
    const uint32_t count = f.U16(name.offset + 2);
    const size_t strings = name.offset + f.U16(name.offset + 4);
    for (uint32_t i = 0; i < count && f.ok(); i++) {
        const size_t record = name.offset + 6 + 12 * size_t{i};
        const uint16_t platform = f.U16(record);
        const uint16_t encoding = f.U16(record + 2);
        const bool mac = platform == 1 && encoding == 0;
        // Only the US English record (0x0409) of the Windows names is taken.
        const bool windows = platform == 3 && encoding == 1 && f.U16(record + 4) == 0x0409;
        if (f.U16(record + 6) != id || !(mac || windows)) continue;
        const size_t length = f.U16(record + 8);
        const size_t at = strings + f.U16(record + 10);
        std::string text;
        // Windows text is big-endian UTF-16, so starting at byte 1 in steps of 2 picks the low
        // bytes: 00 41 gives 'A'.
        for (size_t k = windows ? 1 : 0; k < length && text.size() < 63; k += windows ? 2 : 1) {
            const char c = static_cast<char>(f.U8(at + k));
            if (c == 0) break;
            text.push_back(c);
        }
        if (f.ok()) return text;
    }
    return {};
}

// Signed font units in thousandths of the em, truncated toward zero as
// the PDF library does.
int Thousandths(uint16_t value, uint32_t units) {
    // The cast restores the sign before scaling. With 2048 units, 0xFE01 is -511 and gives -249,
    // not -250.
    return static_cast<int16_t>(value) * 1000 / static_cast<int>(units);
}

}  // namespace

std::optional<TrueTypeMetrics> ReadTrueTypeMetrics(const std::string &font, const std::vector<uint32_t> &characters) {
    Bytes f(font);
    const std::optional<Face> face = ReadFace(f);
    if (!face) return std::nullopt;
    const Span head = face->tables.at(Tag("head"));
    const Span hhea = face->tables.at(Tag("hhea"));
    const Span hmtx = face->tables.at(Tag("hmtx"));
    const auto name = face->tables.find(Tag("name"));
    const uint32_t units = f.U16(head.offset + 18);
    const uint32_t long_metrics = f.U16(hhea.offset + 34);
    // Units are a divisor and long_metrics - 1 is an index below, so neither may be 0. Each long
    // metric takes 4 bytes, an advance and a side bearing.
    if (units == 0 || hhea.length < 36 || long_metrics == 0 || hmtx.length / 4 < long_metrics ||
        name == face->tables.end())
        return std::nullopt;

    TrueTypeMetrics m;
    // The PostScript name, with the style unless it is the regular one.
    m.name = NameText(f, name->second, 6);
    std::string style = NameText(f, name->second, 2);
    if (m.name.empty()) return std::nullopt;
    // A style that merely starts with "Regular" counts as regular too. "Bold Italic" is added as
    // ",BoldItalic".
    if (style.compare(0, 7, "Regular") != 0) {
        std::erase(style, ' ');
        m.name += "," + style;
    }
    for (size_t i = 0; i < 4; i++) m.bbox[i] = Thousandths(f.U16(head.offset + 36 + 2 * i), units);
    m.ascent = Thousandths(f.U16(hhea.offset + 4), units);
    m.descent = Thousandths(f.U16(hhea.offset + 6), units);
    // A zero ascent in hhea falls back to the typographic ascender and descender in OS/2, at bytes
    // 68 and 70, hence the minimum length of 72.
    if (auto os2 = face->tables.find(Tag("OS/2")); m.ascent == 0 && os2 != face->tables.end() && os2->second.length >= 72) {
        m.ascent = Thousandths(f.U16(os2->second.offset + 68), units);
        m.descent = Thousandths(f.U16(os2->second.offset + 70), units);
    }
    // Some fonts store the depth as a positive number; the result is kept at or below zero.
    if (m.descent > 0) m.descent = -m.descent;

    // Glyphs past the long metrics share the last advance; a glyph the font
    // lacks has the width of glyph 0.
    auto advance = [&](uint32_t g) {
        // With 3 long metrics, glyph 10 reads entry 2. An advance of 1229 at 2048 units then
        // becomes 600.
        const uint32_t width = f.U16(hmtx.offset + 4 * size_t{std::min(g, long_metrics - 1)});
        return static_cast<uint16_t>(std::min<uint32_t>(width * 1000 / units, 0xFFFF));
    };
    // One width per requested character, in the same order, duplicates and unmapped characters
    // included; callers match them by index.
    for (uint32_t c : characters) {
        const uint32_t g = MapFormat4(f, face->map, c);
        m.widths.push_back(advance(g < face->glyph_count ? g : 0));
    }
    // The cap height is the top of the outline of 'H'.
    if (const uint32_t h = MapFormat4(f, face->map, 'H'); h != 0 && h < face->glyph_count) {
        const size_t at = face->glyf.offset + face->offsets[h];
        // A glyph starts with a 10-byte header whose last field, at byte 8, is the top of its box.
        // An empty or missing 'H' leaves the cap height 0.
        if (face->offsets[h + 1] - face->offsets[h] >= 10)
            m.cap_height = Thousandths(f.U16(at + 8), units);
    }
    // One test covers the reads above: a single one past the end rejects the whole font.
    if (!f.ok()) return std::nullopt;
    return m;
}

std::optional<std::string> TrueTypeSubset(const std::string &font, const std::vector<uint32_t> &characters) {
    Bytes f(font);
    const std::optional<Face> face = ReadFace(f);
    if (!face) return std::nullopt;
    const std::map<uint32_t, Span> &tables = face->tables;
    const Span glyf = face->glyf;
    const bool long_offsets = face->long_offsets;
    const uint32_t glyph_count = face->glyph_count;
    const std::vector<uint32_t> &offsets = face->offsets;
    const size_t map = face->map;

    // The glyphs shown and, for composite glyphs, the glyphs they are made of.
    std::vector<bool> used(glyph_count, false);
    // Glyph 0 is always kept, since it stands in for characters the font lacks.
    std::vector<uint32_t> pending{0};
    for (uint32_t c : characters) pending.push_back(MapFormat4(f, map, c));
    while (!pending.empty() && f.ok()) {
        const uint32_t g = pending.back();
        pending.pop_back();
        // Skipping glyphs already marked also ends the loop when composite glyphs refer to each
        // other in a circle.
        if (g >= glyph_count || used[g]) continue;
        used[g] = true;
        const size_t start = glyf.offset + offsets[g];
        const size_t end = glyf.offset + offsets[g + 1];
        // A negative contour count marks a composite glyph; simple and empty ones have no parts to
        // follow.
        if (end - start < 10 || static_cast<int16_t>(f.U16(start)) >= 0) continue;
        size_t at = start + 10;
        for (;;) {
            if (at > end || end - at < 4) return std::nullopt;
            const uint16_t flags = f.U16(at);
            pending.push_back(f.U16(at + 2));
            // Flag 0x0001 makes the two arguments 16-bit. One scale (0x0008), two (0x0040) or a 2
            // by 2 matrix (0x0080) may follow, and 0x0020 announces another part. Flags 0x0029
            // thus take 4 + 4 + 2 = 10 bytes.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020)) break;
        }
    }
    if (!f.ok()) return std::nullopt;

    std::string new_glyf;
    std::string new_loca;
    // Glyph numbers do not change: an unused glyph gets two equal offsets, so the copied cmap and
    // hmtx tables and the composite references stay valid. The extra round at glyph_count writes
    // the end offset.
    for (size_t g = 0; g <= glyph_count; g++) {
        const uint32_t at = static_cast<uint32_t>(new_glyf.size());
        // Halving loses nothing: with short offsets each glyph starts at an even byte, so the
        // lengths copied are even too.
        if (long_offsets)
            Put32(new_loca, at);
        else
            Put16(new_loca, at / 2);
        if (g < glyph_count && used[g])
            new_glyf.append(font, glyf.offset + offsets[g], offsets[g + 1] - offsets[g]);
    }

    // Tables a viewer needs to draw the glyphs; the glyph names go (a post
    // table of format 3), layout and device tables are left out.
    std::map<uint32_t, std::string> out;
    for (const uint32_t keep : {Tag("head"), Tag("hhea"), Tag("maxp"), Tag("hmtx"), Tag("cmap"), Tag("cvt "),
                                Tag("fpgm"), Tag("prep"), Tag("OS/2"), Tag("name")})
        if (auto t = tables.find(keep); t != tables.end()) out[keep] = font.substr(t->second.offset, t->second.length);
    if (auto post = tables.find(Tag("post")); post != tables.end() && post->second.length >= 32) {
        std::string p = font.substr(post->second.offset, 32);
        Set32(p, 0, 0x00030000);
        out[Tag("post")] = p;
    }
    out[Tag("glyf")] = std::move(new_glyf);
    out[Tag("loca")] = std::move(new_loca);
    // The file's checksum adjustment must be 0 while the sums are taken; the real value is set at
    // the end.
    Set32(out[Tag("head")], 8, 0);

    const uint32_t n = static_cast<uint32_t>(out.size());
    uint32_t selector = 0;
    while ((2u << selector) <= n) selector++;
    // The header describes a binary search over the directory. For 12 tables the selector is 3,
    // the range 128 and the rest 192 - 128 = 64.
    const uint32_t range = 16u << selector;
    std::string file;
    Put32(file, 0x00010000);
    Put16(file, n);
    Put16(file, range);
    Put16(file, selector);
    Put16(file, n * 16 - range);
    size_t data = 12 + 16 * size_t{n};
    size_t head_at = 0;
    // The map iterates in ascending tag order, as the directory requires. Recorded lengths leave
    // out the padding, while offsets include it: a 10-byte table moves the next one by 12.
    for (const auto &[tag, bytes] : out) {
        Put32(file, tag);
        Put32(file, CheckSum(bytes, 0, bytes.size()));
        Put32(file, static_cast<uint32_t>(data));
        Put32(file, static_cast<uint32_t>(bytes.size()));
        if (tag == Tag("head")) head_at = data;
        data += (bytes.size() + 3) & ~size_t{3};
    }
    // The order and padding must match the loop above, or the recorded offsets would point at the
    // wrong bytes.
    for (const auto &[tag, bytes] : out) {
        file += bytes;
        file.append((4 - bytes.size() % 4) % 4, '\0');
    }
    // The adjustment makes the sum over the finished file come out as 0xB1B0AFBA, so nothing may
    // be changed after it.
    Set32(file, head_at + 8, 0xB1B0AFBAu - CheckSum(file, 0, file.size()));
    return file;
}
