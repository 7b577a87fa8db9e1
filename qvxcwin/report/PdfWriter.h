// A PDF written as it is drawn: each page goes to the file, deflated, as
// soon as the next one begins, so a report of many thousand pages holds one
// page in memory, not all of them. Texts are CP1250 bytes in one of the
// report's fonts: an embedded TrueType face (the glyphs CP1250 can show) or
// a standard one; pictures are JPEG files, written once and placed on any
// page. A TrueType font is read by the program's own reader only; the
// standard faces are measured by libharu. Widths are libharu's either way,
// so layouts agree to the point with what libharu would lay out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Files larger than these are refused unread: the report's fonts (DejaVu
// Sans is under a megabyte) and the pictures placed on it.
inline constexpr size_t kMaxFontFileBytes = size_t{32} << 20;
inline constexpr size_t kMaxJpegFileBytes = size_t{16} << 20;

struct PdfImage {
    int id = 0;  // its number among the document's pictures, from 1
    int width = 0;
    int height = 0;
};

// The size and components of a baseline or progressive 8-bit JPEG;
// nullopt for bytes that are no such picture.
struct JpegHeader {
    int width = 0;
    int height = 0;
    int components = 0;
};
std::optional<JpegHeader> ReadJpegHeader(const std::string &bytes);

class PdfWriter {
public:
    PdfWriter(float page_width, float page_height);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // The document goes to fd (left open): its header at once.
    bool Begin(int fd);

    // A font to draw with, or -1. A TrueType file is embedded; a standard
    // face ("Helvetica", "Helvetica-Bold") is named only. A file that cannot
    // be read, or is too large, damaged or no TrueType font, gives -1.
    int LoadTrueType(const std::string &file);
    int AddTrueType(const std::string &bytes);
    int StandardFont(const char *name);
    // The advance of a text at a size, in points.
    float TextWidth(int font, float size, const std::string &text) const;

    // A picture written into the document now; nullopt for no JPEG.
    std::optional<PdfImage> AddJpeg(const std::string &bytes);

    // Ends the page drawn so far (if any) and begins the next one; false
    // once a write has failed.
    bool NewPage();
    int Pages() const { return static_cast<int>(m_kids.size()) + (m_pageOpen ? 1 : 0); }

    void SetFont(int font, float size);
    void SetFillRgb(float r, float g, float b);
    void FillRect(float x, float y, float width, float height);
    void BeginText();
    void TextOut(float x, float y, const std::string &text);
    void EndText();
    void DrawImage(const PdfImage &image, float x, float y, float width, float height);

    // The last page, the fonts, the page tree and the cross-reference
    // table: 0 when every byte reached the file, else the failed write's
    // error.
    int Finish();
    int Error() const { return m_error; }

private:
    struct Font;
    uint32_t NewObject();
    void StartObject(uint32_t id);
    void WriteStream(uint32_t id, const std::string &dict, const std::string &data, bool deflate,
                     const std::string &extra = {});
    void EndPage();
    // The font's dictionary with the shared CP1250 encoding and text map.
    int AddFont(Font font, const std::string &description);
    void Out(const std::string &bytes);
    void Out(const char *bytes, size_t size);
    void Flush();
    void Number(float v);
    void EmitFont();

    float m_pageWidth;
    float m_pageHeight;
    int m_fd = -1;
    int m_error = 0;
    uint64_t m_written = 0;  // bytes that left the buffer
    std::string m_buffer;
    std::vector<uint64_t> m_offsets{0};  // of each object, by number
    std::vector<uint32_t> m_kids;
    std::vector<Font> m_fonts;
    std::vector<uint32_t> m_images;  // object numbers
    uint32_t m_catalog = 0;
    uint32_t m_pageTree = 0;
    uint32_t m_resources = 0;
    uint32_t m_encoding = 0;   // shared by every font
    uint32_t m_toUnicode = 0;
    std::string m_content;  // of the page being drawn
    bool m_pageOpen = false;
    int m_font = -1;
    float m_fontSize = 0;
    bool m_fontEmitted = false;
    float m_lineX = 0;
    float m_lineY = 0;
};
