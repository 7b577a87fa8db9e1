/*
 * Writes a PDF file to a descriptor as it is being made, keeping in memory only the current page,
 * a write buffer and small lists. Begin reserves numbers for the catalog, page tree and shared
 * resources, and Finish writes those objects once the fonts, images and pages are known. Drawing
 * calls append operators to m_content, which EndPage writes as a deflated stream. The call order
 * is Begin, then fonts, images and pages, then Finish. The first write error is kept in m_error
 * and stops further output.
 */
#include "qvxcwin/report/PdfWriter.h"

#include <hpdf.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/err.h"
#include "common/file.h"
#include "qvxcwin/report/PdfTrueType.h"

namespace {

// Output is gathered to 1 MiB before it is written.
constexpr size_t kFlushAt = size_t{1} << 20;

// CP1250 from 0x80: the character and its glyph name (empty where the code
// page leaves the byte undefined). Below 0x80 it is ASCII.
struct Cp1250Char {
    uint16_t unicode;
    const char *name;
};
// Entry i stands for byte 0x80 + i, so the position is the mapping: entry 10 is byte 0x8A, U+0160.
// An entry must not be removed, only emptied.
constexpr Cp1250Char kHigh[128] = {
    {0x20AC, "Euro"},          {0, ""},                   {0x201A, "quotesinglbase"}, {0, ""},
    {0x201E, "quotedblbase"},  {0x2026, "ellipsis"},      {0x2020, "dagger"},         {0x2021, "daggerdbl"},
    {0, ""},                   {0x2030, "perthousand"},   {0x0160, "Scaron"},         {0x2039, "guilsinglleft"},
    {0x015A, "Sacute"},        {0x0164, "Tcaron"},        {0x017D, "Zcaron"},         {0x0179, "Zacute"},
    {0, ""},                   {0x2018, "quoteleft"},     {0x2019, "quoteright"},     {0x201C, "quotedblleft"},
    {0x201D, "quotedblright"}, {0x2022, "bullet"},        {0x2013, "endash"},         {0x2014, "emdash"},
    {0, ""},                   {0x2122, "trademark"},     {0x0161, "scaron"},         {0x203A, "guilsinglright"},
    {0x015B, "sacute"},        {0x0165, "tcaron"},        {0x017E, "zcaron"},         {0x017A, "zacute"},
    {0x00A0, "uni00A0"},       {0x02C7, "caron"},         {0x02D8, "breve"},          {0x0141, "Lslash"},
    {0x00A4, "currency"},      {0x0104, "Aogonek"},       {0x00A6, "brokenbar"},      {0x00A7, "section"},
    {0x00A8, "dieresis"},      {0x00A9, "copyright"},     {0x015E, "Scedilla"},       {0x00AB, "guillemotleft"},
    {0x00AC, "logicalnot"},    {0x00AD, "hyphen"},        {0x00AE, "registered"},     {0x017B, "Zdotaccent"},
    {0x00B0, "degree"},        {0x00B1, "plusminus"},     {0x02DB, "ogonek"},         {0x0142, "lslash"},
    {0x00B4, "acute"},         {0x00B5, "mu"},            {0x00B6, "paragraph"},      {0x00B7, "periodcentered"},
    {0x00B8, "cedilla"},       {0x0105, "aogonek"},       {0x015F, "scedilla"},       {0x00BB, "guillemotright"},
    {0x013D, "Lcaron"},        {0x02DD, "hungarumlaut"},  {0x013E, "lcaron"},         {0x017C, "zdotaccent"},
    {0x0154, "Racute"},        {0x00C1, "Aacute"},        {0x00C2, "Acircumflex"},    {0x0102, "Abreve"},
    {0x00C4, "Adieresis"},     {0x0139, "Lacute"},        {0x0106, "Cacute"},         {0x00C7, "Ccedilla"},
    {0x010C, "Ccaron"},        {0x00C9, "Eacute"},        {0x0118, "Eogonek"},        {0x00CB, "Edieresis"},
    {0x011A, "Ecaron"},        {0x00CD, "Iacute"},        {0x00CE, "Icircumflex"},    {0x010E, "Dcaron"},
    {0x0110, "Dcroat"},        {0x0143, "Nacute"},        {0x0147, "Ncaron"},         {0x00D3, "Oacute"},
    {0x00D4, "Ocircumflex"},   {0x0150, "Ohungarumlaut"}, {0x00D6, "Odieresis"},      {0x00D7, "multiply"},
    {0x0158, "Rcaron"},        {0x016E, "Uring"},         {0x00DA, "Uacute"},         {0x0170, "Uhungarumlaut"},
    {0x00DC, "Udieresis"},     {0x00DD, "Yacute"},        {0x0162, "Tcommaaccent"},   {0x00DF, "germandbls"},
    {0x0155, "racute"},        {0x00E1, "aacute"},        {0x00E2, "acircumflex"},    {0x0103, "abreve"},
    {0x00E4, "adieresis"},     {0x013A, "lacute"},        {0x0107, "cacute"},         {0x00E7, "ccedilla"},
    {0x010D, "ccaron"},        {0x00E9, "eacute"},        {0x0119, "eogonek"},        {0x00EB, "edieresis"},
    {0x011B, "ecaron"},        {0x00ED, "iacute"},        {0x00EE, "icircumflex"},    {0x010F, "dcaron"},
    {0x0111, "dcroat"},        {0x0144, "nacute"},        {0x0148, "ncaron"},         {0x00F3, "oacute"},
    {0x00F4, "ocircumflex"},   {0x0151, "ohungarumlaut"}, {0x00F6, "odieresis"},      {0x00F7, "divide"},
    {0x0159, "rcaron"},        {0x016F, "uring"},         {0x00FA, "uacute"},         {0x0171, "uhungarumlaut"},
    {0x00FC, "udieresis"},     {0x00FD, "yacute"},        {0x0163, "tcommaaccent"},   {0x02D9, "dotaccent"},
};

// The character of a CP1250 byte from the blank on; 0 where there is none.
uint16_t Unicode(unsigned code) {
    if (code < 0x20 || code == 0x7F) return 0;
    return code < 0x80 ? static_cast<uint16_t>(code) : kHigh[code - 0x80].unicode;
}

// Every result of the metrics document is looked at where it is made.
void IgnoreError(HPDF_STATUS, HPDF_STATUS, void *) {}

// A name object's characters: delimiters and anything outside the
// printable ASCII range as #xx.
std::string Name(const std::string &name) {
    std::string out = "/";
    for (unsigned char c : name) {
        // "Arial Bold" becomes /Arial#20Bold. The range tests come first, so strchr is not asked
        // for a zero byte, which it would find at the end of its string.
        if (c <= ' ' || c > '~' || std::strchr("#()<>[]{}/%", c) != nullptr) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "#%02X", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string Ref(uint32_t id) { return std::to_string(id) + " 0 R"; }

bool Deflate(const std::string &in, std::string *out) {
    // compressBound gives the worst case, so the buffer cannot be too small; compress2 then sets
    // size to the length used.
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    out->resize(size);
    if (compress2(reinterpret_cast<Bytef *>(out->data()), &size, reinterpret_cast<const Bytef *>(in.data()),
                  static_cast<uLong>(in.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    out->resize(size);
    return true;
}

// CP1250 codes as Unicode for text extraction.
std::string ToUnicodeCMap() {
    std::vector<std::string> entries;
    for (unsigned code = 0x20; code <= 0xFF; code++) {
        if (const uint16_t u = Unicode(code)) {
            char line[24];
            std::snprintf(line, sizeof line, "<%02X> <%04X>\n", code, u);
            entries.push_back(line);
        }
    }
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    // A bfchar block may hold at most 100 entries and states its count first, so the lines are
    // collected before they are written. The 218 characters of the code page make blocks of 100,
    // 100 and 18.
    for (size_t i = 0; i < entries.size(); i += 100) {
        const size_t n = std::min<size_t>(100, entries.size() - i);
        cmap += std::to_string(n) + " beginbfchar\n";
        for (size_t k = i; k < i + n; k++) cmap += entries[k];
        cmap += "endbfchar\n";
    }
    return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

std::string Differences() {
    // The names follow one another from code 128, so an undefined byte still needs its /.notdef,
    // or the names after it would move down by one code.
    std::string d = "<</Type/Encoding/BaseEncoding/WinAnsiEncoding/Differences[128";
    for (const Cp1250Char &c : kHigh) d += c.unicode != 0 ? Name(c.name) : std::string("/.notdef");
    return d + "]>>";
}

}  // namespace

// What text needs of a font once its objects are written: the object number for the resources, and
// an advance for each byte for TextWidth.
struct PdfWriter::Font {
    uint32_t object = 0;
    uint16_t widths[256] = {};

    // Each code's advance as libharu counts it, in thousandths.
    void Measure(HPDF_Font font) {
        for (unsigned code = 0; code < 256; code++) {
            const HPDF_BYTE b = static_cast<HPDF_BYTE>(code);
            widths[code] = static_cast<uint16_t>(HPDF_Font_TextWidth(font, &b, 1).width);
        }
    }
};

// Walks the marker segments up to the first frame header, which has the picture's size and
// component count. Nothing is decoded, and damage after that header goes unnoticed.
std::optional<JpegHeader> ReadJpegHeader(const std::string &bytes) {
    auto byte = [&bytes](size_t at) { return static_cast<unsigned>(static_cast<uint8_t>(bytes[at])); };
    if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (byte(at) != 0xFF) return std::nullopt;
        const unsigned marker = byte(at + 1);
        // Any number of 0xFF fill bytes may precede a marker, so only one is stepped over.
        if (marker == 0xFF) {
            at++;
            continue;
        }
        // These markers stand alone, with no length field after them.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        const size_t length = byte(at + 2) << 8 | byte(at + 3);
        // The length counts its own two bytes, so less than 2 is invalid. Scan data or the end of
        // the image before a frame header means the size cannot be known.
        if (length < 2 || marker == 0xDA || marker == 0xD9) return std::nullopt;
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditions).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The fields read reach byte at + 9. After the length come the sample precision, of
            // which only 8 bits is accepted, the height, the width and the component count.
            if (length < 8 || at + 10 > bytes.size() || byte(at + 4) != 8) return std::nullopt;
            JpegHeader h{static_cast<int>(byte(at + 7) << 8 | byte(at + 8)),
                         static_cast<int>(byte(at + 5) << 8 | byte(at + 6)), static_cast<int>(byte(at + 9))};
            if (h.width == 0 || h.height == 0 || (h.components != 1 && h.components != 3 && h.components != 4))
                return std::nullopt;
            return h;
        }
        // A segment at 2 with length 16 puts the next marker at 20, as the two marker bytes are
        // not counted in the length.
        at += 2 + length;
    }
    return std::nullopt;
}

PdfWriter::PdfWriter(float page_width, float page_height) : m_pageWidth(page_width), m_pageHeight(page_height) {}

PdfWriter::~PdfWriter() = default;

bool PdfWriter::Begin(int fd) {
    m_fd = fd;
    // Pages name their parent and resources by number, so these are reserved before any page is
    // written.
    m_catalog = NewObject();
    m_pageTree = NewObject();
    m_resources = NewObject();
    // The second line is a comment of bytes above 0x7F, which tells transfer programs that the
    // file is binary.
    Out("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    return m_error == 0;
}

uint32_t PdfWriter::NewObject() {
    // The offset stays 0 until StartObject sets it, so each number taken must be started before
    // Finish writes the table.
    m_offsets.push_back(0);
    return static_cast<uint32_t>(m_offsets.size() - 1);
}

void PdfWriter::StartObject(uint32_t id) {
    // The position counts flushed and buffered bytes: 1000 written and 24 waiting put the object
    // at 1024.
    m_offsets[id] = m_written + m_buffer.size();
    Out(std::to_string(id) + " 0 obj\n");
}

void PdfWriter::WriteStream(uint32_t id, const std::string &dict, const std::string &data, bool deflate,
                            const std::string &extra) {
    std::string packed;
    // When deflating fails the data goes out raw and without the filter entry, so the stream is
    // still readable.
    const bool packs = deflate && Deflate(data, &packed);
    const std::string &body = packs ? packed : data;
    StartObject(id);
    Out("<<" + dict + extra + (packs ? "/Filter/FlateDecode" : "") + "/Length " + std::to_string(body.size()) +
        ">>\nstream\n");
    Out(body);
    Out("\nendstream\nendobj\n");
}

void PdfWriter::Out(const std::string &bytes) { Out(bytes.data(), bytes.size()); }

void PdfWriter::Out(const char *bytes, size_t size) {
    if (m_error != 0) return;
    // A large piece skips the buffer. What is buffered has to go first, or the bytes would change
    // order and the offsets would be wrong.
    if (size >= kFlushAt) {
        Flush();
        if (m_error == 0) m_error = file_write_all(m_fd, bytes, size);
        m_written += size;
        return;
    }
    m_buffer.append(bytes, size);
    if (m_buffer.size() >= kFlushAt) Flush();
}

void PdfWriter::Flush() {
    if (m_error == 0 && !m_buffer.empty()) m_error = file_write_all(m_fd, m_buffer.data(), m_buffer.size());
    // The count moves on after a failed write too; by then the error is set and Out adds nothing
    // more.
    m_written += m_buffer.size();
    m_buffer.clear();
}

// Returns the font's index, or -1 when the file cannot be read within the size limit or the font
// is refused.
int PdfWriter::LoadTrueType(const std::string &file) {
    std::string bytes;
    if (file_read_all(file.c_str(), &bytes, kMaxFontFileBytes) != 0) return -1;
    return AddTrueType(bytes);
}

int PdfWriter::AddTrueType(const std::string &bytes) {
    // Every code's character (0 where CP1250 has none) for the widths; the
    // characters themselves for the glyphs embedded.
    std::vector<uint32_t> codes(256);
    std::vector<uint32_t> characters;
    for (unsigned code = 0; code < 256; code++)
        if ((codes[code] = Unicode(code)) != 0) characters.push_back(codes[code]);
    // Metrics and subset are both obtained before an object number is taken, so a refused font
    // leaves nothing behind in the file.
    const std::optional<TrueTypeMetrics> metrics = ReadTrueTypeMetrics(bytes, codes);
    if (!metrics) return -1;
    const std::optional<std::string> subset = TrueTypeSubset(bytes, characters);
    if (!subset) return -1;
    Font font;
    std::copy(metrics->widths.begin(), metrics->widths.end(), font.widths);

    // A subset's name carries a tag of six capitals.
    const std::string tagged = std::string("QVXRP") + static_cast<char>('A' + m_fonts.size() % 26) + "+" + metrics->name;
    const uint32_t file_object = NewObject();
    // Length1 is the size of the font before deflating; WriteStream adds the packed size as
    // Length.
    WriteStream(file_object, "/Length1 " + std::to_string(subset->size()), *subset, true);
    char descriptor[256];
    std::snprintf(descriptor, sizeof descriptor,
                  "/Flags 32/FontBBox[%d %d %d %d]/ItalicAngle 0/Ascent %d/Descent %d/CapHeight %d/StemV 80"
                  "/FontFile2 %u 0 R>>\nendobj\n",
                  metrics->bbox[0], metrics->bbox[1], metrics->bbox[2], metrics->bbox[3], metrics->ascent,
                  metrics->descent, metrics->cap_height, file_object);
    const uint32_t descriptor_object = NewObject();
    StartObject(descriptor_object);
    Out("<</Type/FontDescriptor/FontName" + Name(tagged) + descriptor);
    std::string widths;
    // Writes 224 widths, matching FirstChar 32 and LastChar 255, with a line break after every 16.
    for (unsigned code = 32; code < 256; code++) widths += std::to_string(font.widths[code]) + (code % 16 == 15 ? "\n" : " ");
    return AddFont(font, "/Subtype/TrueType/BaseFont" + Name(tagged) + "/FirstChar 32/LastChar 255/Widths[" + widths +
                             "]/FontDescriptor " + Ref(descriptor_object));
}

// Adds one of the standard PDF fonts, which is named but not embedded. A libharu document is made
// just to look up its widths.
int PdfWriter::StandardFont(const char *name) {
    HPDF_Doc metrics = HPDF_New(IgnoreError, nullptr);
    if (metrics == nullptr) return -1;
    Font font;
    HPDF_Font f = HPDF_GetFont(metrics, name, "CP1250");
    // Measured before HPDF_Free, which frees the font along with its document.
    if (f != nullptr) font.Measure(f);
    HPDF_Free(metrics);
    if (f == nullptr) return -1;
    return AddFont(font, "/Subtype/Type1/BaseFont" + Name(name));
}

int PdfWriter::AddFont(Font font, const std::string &description) {
    // Every font shares one encoding and one text map: all are CP1250.
    if (m_encoding == 0) {
        m_encoding = NewObject();
        StartObject(m_encoding);
        Out(Differences() + "\nendobj\n");
        m_toUnicode = NewObject();
        WriteStream(m_toUnicode, "", ToUnicodeCMap(), true);
    }
    // Fonts may be added while a page is open: the page's operators wait in m_content, so this
    // object does not land inside its stream.
    font.object = NewObject();
    StartObject(font.object);
    Out("<</Type/Font" + description + "/Encoding " + Ref(m_encoding) + "/ToUnicode " + Ref(m_toUnicode) +
        ">>\nendobj\n");
    if (m_error != 0) return -1;
    m_fonts.push_back(font);
    return static_cast<int>(m_fonts.size() - 1);
}

// The sum stays in whole thousandths and is scaled once, so rounding does not build up: widths 500
// and 600 at size 12 give 1100 * 12 / 1000 = 13.2. An unknown font gives 0, and a zero byte ends
// the text as it does in TextOut.
float PdfWriter::TextWidth(int font, float size, const std::string &text) const {
    if (font < 0 || static_cast<size_t>(font) >= m_fonts.size()) return 0;
    // As libharu counts: the widths summed in thousandths, then scaled.
    uint32_t sum = 0;
    for (unsigned char c : text) {
        if (c == 0) break;
        sum += m_fonts[static_cast<size_t>(font)].widths[c];
    }
    return static_cast<float>(sum) * size / 1000;
}

std::optional<PdfImage> PdfWriter::AddJpeg(const std::string &bytes) {
    const std::optional<JpegHeader> h = ReadJpegHeader(bytes);
    if (!h || m_error != 0) return std::nullopt;
    const char *space = h->components == 1 ? "/DeviceGray" : h->components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
    // Four-component JPEGs are stored inverted, as their writers do.
    const std::string decode = h->components == 4 ? "/Decode[1 0 1 0 1 0 1 0]" : "";
    const uint32_t id = NewObject();
    // The JPEG bytes are embedded as they are, since DCTDecode lets the viewer decode them;
    // deflating them again would need a second filter.
    WriteStream(id,
                "/Type/XObject/Subtype/Image/Width " + std::to_string(h->width) + "/Height " +
                    std::to_string(h->height) + "/ColorSpace" + space + "/BitsPerComponent 8" + decode +
                    "/Filter/DCTDecode",
                bytes, false);
    m_images.push_back(id);
    // Ids count from 1, being the list's size after the push. DrawImage refuses 0, and Finish
    // names the images /Im1, /Im2 in the same way.
    return PdfImage{static_cast<int>(m_images.size()), h->width, h->height};
}

bool PdfWriter::NewPage() {
    EndPage();
    if (m_error != 0) return false;
    m_pageOpen = true;
    m_content.clear();
    // A page's content starts with no font set, so the chosen one has to be written again before
    // text is shown.
    m_fontEmitted = false;
    return true;
}

void PdfWriter::EndPage() {
    // With no page open this does nothing, which lets NewPage and Finish call it in every case.
    if (!m_pageOpen) return;
    m_pageOpen = false;
    const uint32_t contents = NewObject();
    WriteStream(contents, "", m_content, true);
    const uint32_t page = NewObject();
    StartObject(page);
    char box[64];
    std::snprintf(box, sizeof box, "/MediaBox[0 0 %g %g]", static_cast<double>(m_pageWidth),
                  static_cast<double>(m_pageHeight));
    Out("<</Type/Page/Parent " + Ref(m_pageTree) + box + "/Resources " + Ref(m_resources) + "/Contents " +
        Ref(contents) + ">>\nendobj\n");
    m_kids.push_back(page);
    // Swapping gives the memory back, where clear would normally keep the capacity.
    std::string().swap(m_content);
}

// Appends a number and a blank, with at most five decimals: 12.5 gives "12.5" and 3 gives "3".
// to_chars ignores the locale, so the decimal sign is always a point. PDF has no form for infinity
// or NaN, so they become 0.
void PdfWriter::Number(float v) {
    if (!std::isfinite(v)) v = 0;
    char buf[48];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 5);
    if (ec != std::errc()) {
        m_content += "0 ";
        return;
    }
    char *last = end;
    // Zeros are cut only behind a point, or 100 would shrink to 1.
    if (std::memchr(buf, '.', static_cast<size_t>(end - buf)) != nullptr) {
        while (last[-1] == '0') last--;
        if (last[-1] == '.') last--;
    }
    // A tiny negative such as -0.000001 has been cut to "-0" by now and is written as "0".
    if (last - buf == 2 && buf[0] == '-' && buf[1] == '0') {
        buf[0] = '0';
        last = buf + 1;
    }
    m_content.append(buf, static_cast<size_t>(last - buf));
    m_content.push_back(' ');
}

void PdfWriter::EmitFont() {
    if (m_font < 0) return;
    // Font index 0 is /F1; Finish builds the resource names by the same rule.
    m_content += "/F" + std::to_string(m_font + 1) + " ";
    Number(m_fontSize);
    m_content += "Tf\n";
    m_fontEmitted = true;
}

void PdfWriter::SetFont(int font, float size) {
    if (font < 0 || static_cast<size_t>(font) >= m_fonts.size()) return;
    // An equal font is skipped only if this page already has it, which keeps tables with many
    // cells short.
    if (m_fontEmitted && font == m_font && size == m_fontSize) return;
    m_font = font;
    m_fontSize = size;
    EmitFont();
}

void PdfWriter::SetFillRgb(float r, float g, float b) {
    Number(r);
    Number(g);
    Number(b);
    m_content += "rg\n";
}

// Coordinates are the page's own: the origin is at the bottom left and y grows upwards, so x and y
// give the lower left corner.
void PdfWriter::FillRect(float x, float y, float width, float height) {
    Number(x);
    Number(y);
    Number(width);
    Number(height);
    m_content += "re f\n";
}

void PdfWriter::BeginText() {
    m_content += "BT\n";
    // BT sets the text position back to the origin, so the remembered line start must follow.
    m_lineX = m_lineY = 0;
}

void PdfWriter::TextOut(float x, float y, const std::string &text) {
    // A page begun after the font was chosen uses it still.
    if (!m_fontEmitted) EmitFont();
    // Td moves relative to the start of the previous line, while callers pass page positions. Text
    // at (50, 700) and then at (50, 686) writes "50 700 Td" and "0 -14 Td".
    Number(x - m_lineX);
    Number(y - m_lineY);
    m_lineX = x;
    m_lineY = y;
    m_content += "Td (";
    for (unsigned char c : text) {
        if (c == 0) break;
        // Unescaped, these would end or unbalance the string. Control bytes go out in octal, a tab
        // as \011, and bytes from 0x80 on go out as they are, being codes in the font's encoding.
        if (c == '(' || c == ')' || c == '\\') {
            m_content.push_back('\\');
            m_content.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            m_content += octal;
        } else {
            m_content.push_back(static_cast<char>(c));
        }
    }
    m_content += ") Tj\n";
}

void PdfWriter::EndText() { m_content += "ET\n"; }

void PdfWriter::DrawImage(const PdfImage &image, float x, float y, float width, float height) {
    if (image.id <= 0 || static_cast<size_t>(image.id) > m_images.size()) return;
    // An image fills the unit square, so the matrix scales it by width and height and moves it to
    // (x, y). q and Q keep that matrix from affecting later drawing.
    m_content += "q ";
    Number(width);
    m_content += "0 0 ";
    Number(height);
    Number(x);
    Number(y);
    m_content += "cm /Im" + std::to_string(image.id) + " Do Q\n";
}

// Closes the last page, writes the reserved objects, the cross-reference table and the trailer,
// and returns 0 or the first write error. The descriptor stays open.
int PdfWriter::Finish() {
    EndPage();
    std::string resources = "<</ProcSet[/PDF/Text/ImageB/ImageC]/Font<<";
    for (size_t i = 0; i < m_fonts.size(); i++) resources += "/F" + std::to_string(i + 1) + " " + Ref(m_fonts[i].object);
    resources += ">>";
    if (!m_images.empty()) {
        resources += "/XObject<<";
        for (size_t i = 0; i < m_images.size(); i++)
            resources += "/Im" + std::to_string(i + 1) + " " + Ref(m_images[i]);
        resources += ">>";
    }
    StartObject(m_resources);
    Out(resources + ">>\nendobj\n");
    StartObject(m_pageTree);
    Out("<</Type/Pages/Count " + std::to_string(m_kids.size()) + "/Kids[");
    std::string kids;
    for (uint32_t kid : m_kids) {
        kids += Ref(kid) + "\n";
        // Passed on in pieces of about 64 KiB, so a report of many pages does not build one huge
        // string.
        if (kids.size() >= 65536) {
            Out(kids);
            kids.clear();
        }
    }
    Out(kids + "]>>\nendobj\n");
    StartObject(m_catalog);
    Out("<</Type/Catalog/Pages " + Ref(m_pageTree) + ">>\nendobj\n");
    // Taken before the table is put out, since startxref must give the position of its first byte.
    const uint64_t xref = m_written + m_buffer.size();
    Out("xref\n0 " + std::to_string(m_offsets.size()) + "\n0000000000 65535 f \n");
    for (size_t id = 1; id < m_offsets.size(); id++) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(m_offsets[id]));
        // Each entry must be exactly 20 bytes, as readers find object n by multiplying: 10 digits,
        // a blank, 5 digits, a blank, the letter n, a blank and a line feed.
        Out(entry, 20);
    }
    Out("trailer\n<</Size " + std::to_string(m_offsets.size()) + "/Root " + Ref(m_catalog) + ">>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n");
    Flush();
    return m_error;
}
