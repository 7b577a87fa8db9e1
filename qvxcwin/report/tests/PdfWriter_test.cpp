/*
 * Exercises the PDF writer and the font and JPEG readers beneath it, taking libharu, FreeType,
 * qpdf and the poppler tools as independent judges of the results. The fixture opens a file in a
 * temporary folder and hands its descriptor to the writer; a document then runs through Begin,
 * loading fonts and pictures, NewPage, drawing with texts between BeginText and EndText, and
 * Finish. What the tools read back from the closed document is compared with what was drawn. Other
 * tests feed damaged, cut or oversized input and expect a refusal that leaves the writer usable.
 * The font tests need DejaVu Sans installed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ft2build.h>
#include <hpdf.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <wx/image.h>
#include <wx/mstream.h>

#include "common/file.h"
#include "qvxcwin/report/CSheetPdf.h"
#include "qvxcwin/report/PdfTrueType.h"
#include "qvxcwin/report/PdfWriter.h"
#include "qvxcwin/report/tests/damaged_fonts.h"
#include "qvxcwin/report/tests/pdf_tools.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// A file that cannot be opened gives an empty string, not an error, so a missing font shows up
// later as a failed size or parse check.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes a single-coloured picture, so that a pixel taken well inside it has a predictable colour
// after the lossy compression.
std::string Jpeg(int w, int h, bool grey) {
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), 200, 30, 30);
    // wxImage can save only formats with a registered handler. The handler list is global to the
    // process and owns what is added, hence the lookup before adding and no delete here.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
    if (grey) image = image.ConvertToGreyscale();
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_JPEG));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void IgnoreError(HPDF_STATUS, HPDF_STATUS, void *) {}

// The outline points FreeType finds for a character in a font held in memory.
class FreeTypeFace {
public:
    // FreeType reads a memory face from the caller's buffer for as long as the face lives, so the
    // bytes are copied into the object and the face is opened over that copy.
    explicit FreeTypeFace(const std::string &bytes) : m_bytes(bytes) {
        if (FT_Init_FreeType(&m_library) != 0) return;
        if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte *>(m_bytes.data()),
                               static_cast<FT_Long>(m_bytes.size()), 0, &m_face) != 0)
            m_face = nullptr;
    }
    // The face goes before the library that made it. Both go before m_bytes, since members are
    // destroyed after the destructor's body has run.
    ~FreeTypeFace() {
        if (m_face != nullptr) FT_Done_Face(m_face);
        if (m_library != nullptr) FT_Done_FreeType(m_library);
    }
    bool ok() const { return m_face != nullptr; }
    // Gives -1 when the character maps to glyph 0 or the glyph does not load, and 0 when the glyph
    // is there but has no outline. Unscaled loading works in font units, so no size has to be set
    // first. For a composite glyph the points of its parts are counted together. Call it only when
    // ok() is true.
    int Points(uint32_t character) {
        const FT_UInt glyph = FT_Get_Char_Index(m_face, character);
        if (glyph == 0 || FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return -1;
        return m_face->glyph->outline.n_points;
    }

private:
    std::string m_bytes;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The search for the fonts runs once per process, on first use. A font that is not found has an
// empty path.
const ReportFontFiles &Fonts() {
    static const ReportFontFiles fonts = FindReportFonts();
    return fonts;
}

// A writer over a new file in a private folder.
class PdfWriterTest : public ::testing::Test {
protected:
    // A failed assertion here leaves only this helper, not the calling test. Passing other flags
    // lets a test open a descriptor that refuses writes.
    void Open(const char *name, int flags = O_WRONLY | O_CREAT | O_TRUNC) {
        path = folder / name;
        fd = open(path.c_str(), flags, 0600);
        ASSERT_GE(fd, 0);
    }
    // The fixture closes the descriptor itself, and does so before the writer member is destroyed.
    void TearDown() override {
        if (fd >= 0) close(fd);
    }

    TempFolder folder;
    std::string path;
    int fd = -1;
    // A4 in points, with the origin at the bottom left, as PDF counts.
    PdfWriter pdf{595, 841};
};

}  // namespace

TEST(TrueTypeSubset, KeepsTheChosenGlyphsAndWhatTheyAreBuiltOf) {
    ASSERT_FALSE(Fonts().regular.empty()) << "DejaVu Sans is not installed";
    const std::string font = ReadAll(Fonts().regular);
    // 'ą' and 'Ż' are composite glyphs in DejaVu: their parts come along.
    const std::optional<std::string> subset = TrueTypeSubset(font, {'A', 'l', 0x0105, 0x017B, 0x0142});
    ASSERT_TRUE(subset);
    EXPECT_LT(subset->size(), font.size() / 4);
    FreeTypeFace whole(font);
    FreeTypeFace part(*subset);
    ASSERT_TRUE(whole.ok());
    ASSERT_TRUE(part.ok());
    for (uint32_t c : {uint32_t{'A'}, uint32_t{'l'}, uint32_t{0x0105}, uint32_t{0x017B}, uint32_t{0x0142}}) {
        // This check must stand beside the next one: two failed lookups would both give -1 and
        // compare equal.
        EXPECT_GT(part.Points(c), 0) << c;
        EXPECT_EQ(whole.Points(c), part.Points(c)) << c;
    }
    // Characters not asked for keep their place but lose their outlines.
    for (uint32_t c : {uint32_t{'B'}, uint32_t{0x0416}}) {
        // The full font draws both characters, so the 0 expected from the subset is a removed
        // outline. A character lost from the character map would give -1 instead.
        EXPECT_GT(whole.Points(c), 0) << c;
        EXPECT_EQ(0, part.Points(c)) << c;
    }
}

TEST(TrueTypeSubset, RefusesWhatIsNoTrueTypeFont) {
    const std::string font = ReadAll(Fonts().regular);
    // Makes sure the font was read, and that the first 600 bytes taken below are a cut font and
    // not a whole one.
    ASSERT_GT(font.size(), 1000u);
    // The file header takes 12 bytes, and a table record holds tag, checksum, offset and length of
    // four bytes each. Byte 20 is therefore the high byte of the first offset, and 0x7F there puts
    // the table near 2 GB.
    std::string bad_table = font;
    // The first table record's offset beyond the file.
    bad_table[12 + 8] = '\x7F';
    for (const std::string &bytes : {std::string(), std::string("OTTO") + std::string(100, '\0'), font.substr(0, 600),
                                     bad_table, Jpeg(4, 4, false)})
        EXPECT_FALSE(TrueTypeSubset(bytes, {'A'})) << bytes.size();
}

TEST(JpegHeader, SizeAndComponentsOrNothing) {
    // Width and height differ, so a reader that swapped them would fail; the JPEG frame header
    // stores the height first.
    const std::optional<JpegHeader> rgb = ReadJpegHeader(Jpeg(30, 20, false));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(30, rgb->width);
    EXPECT_EQ(20, rgb->height);
    EXPECT_EQ(3, rgb->components);
    const std::string jpeg = Jpeg(8, 9, false);
    // Nothing, another format's signature, a JPEG cut before its frame header, and a scan that
    // starts with no frame header before it. The last needs its length given, as a zero byte would
    // end the literal early.
    for (const std::string &bytes : {std::string(), std::string("\x89PNG\r\n\x1a\n", 8), jpeg.substr(0, 20),
                                     std::string("\xFF\xD8\xFF\xDA\x00\x02", 6)})
        EXPECT_FALSE(ReadJpegHeader(bytes)) << bytes.size();
}

// The widths the writer lays out with are libharu's, to the bit, though
// libharu never sees the font file.
TEST_F(PdfWriterTest, TextWidthsAreLibharusWidths) {
    Open("w.pdf");
    ASSERT_TRUE(pdf.Begin(fd));
    const int tt = pdf.LoadTrueType(Fonts().bold);
    const int helvetica = pdf.StandardFont("Helvetica");
    ASSERT_GE(tt, 0);
    ASSERT_GE(helvetica, 0);
    HPDF_Doc doc = HPDF_New(IgnoreError, nullptr);
    HPDF_Page page = HPDF_AddPage(doc);
    // The font is loaded without embedding, as this document serves only for measuring and is not
    // saved.
    const HPDF_Font lib_tt = HPDF_GetFont(doc, HPDF_LoadTTFontFromFile(doc, Fonts().bold.c_str(), HPDF_FALSE), "CP1250");
    const HPDF_Font lib_helvetica = HPDF_GetFont(doc, "Helvetica", "CP1250");
    // The bytes are CP1250. Literals are split after an escape where the next letter, such as d or
    // C, would be read as another hex digit.
    std::vector<std::string> texts{"Dane statystyczne:", "Ch\xB3odnia \xA3\xF3" "d\xBC 25,0\xB0" "C", "", "999,99xC"};
    // Code 0 is left out because libharu takes a C string, which would end there.
    for (unsigned code = 1; code < 256; code++) texts.push_back(std::string(1, static_cast<char>(code)));
    for (const std::string &text : texts) {
        for (float size : {8.0f, 10.0f, 16.0f}) {
            // libharu measures with the page's current font and size, so these are set before each
            // measurement.
            HPDF_Page_SetFontAndSize(page, lib_tt, size);
            EXPECT_EQ(HPDF_Page_TextWidth(page, text.c_str()), pdf.TextWidth(tt, size, text)) << text;
            HPDF_Page_SetFontAndSize(page, lib_helvetica, size);
            EXPECT_EQ(HPDF_Page_TextWidth(page, text.c_str()), pdf.TextWidth(helvetica, size, text)) << text;
        }
    }
    HPDF_Free(doc);
    EXPECT_EQ(0, pdf.Finish());
}

// The font descriptor's figures are libharu's too, for both faces.
TEST(TrueTypeMetrics, AsLibharuReadsThem) {
    for (const std::string &file : {Fonts().regular, Fonts().bold}) {
        ASSERT_FALSE(file.empty()) << "DejaVu Sans is not installed";
        // The first three are the characters behind the CP1250 codes used below; the last stands
        // for a character the font lacks.
        const std::optional<TrueTypeMetrics> m = ReadTrueTypeMetrics(ReadAll(file), {'A', 0x0142, 0x2030, 0});
        ASSERT_TRUE(m);
        HPDF_Doc doc = HPDF_New(IgnoreError, nullptr);
        const char *name = HPDF_LoadTTFontFromFile(doc, file.c_str(), HPDF_FALSE);
        ASSERT_NE(nullptr, name);
        const HPDF_Font f = HPDF_GetFont(doc, name, "CP1250");
        // The name belongs to the libharu document, so it is compared before HPDF_Free.
        EXPECT_EQ(name, m->name);
        const HPDF_Box box = HPDF_Font_GetBBox(f);
        EXPECT_EQ((std::vector<int>{static_cast<int>(box.left), static_cast<int>(box.bottom), static_cast<int>(box.right),
                                    static_cast<int>(box.top)}),
                  std::vector<int>(m->bbox, m->bbox + 4));
        EXPECT_EQ(HPDF_Font_GetAscent(f), m->ascent);
        EXPECT_EQ(HPDF_Font_GetDescent(f), m->descent);
        EXPECT_EQ(static_cast<int>(HPDF_Font_GetCapHeight(f)), m->cap_height);
        // 'A', 0x0142 and 0x2030 in CP1250, in the order of the widths asked for above.
        const HPDF_BYTE codes[] = {'A', 0xB3, 0x89};
        for (size_t i = 0; i < 3; i++) EXPECT_EQ(HPDF_Font_TextWidth(f, &codes[i], 1).width, m->widths[i]) << i;
        // A character the font lacks has the width of glyph 0.
        EXPECT_EQ(m->widths[3], ReadTrueTypeMetrics(ReadAll(file), {0xFFFF})->widths[0]);
        HPDF_Free(doc);
    }
}

// Fonts damaged in ways that crashed the PDF library are refused by the
// program's own reader; the document is whole without them.
TEST_F(PdfWriterTest, DamagedFontsAreRefused) {
    Open("damaged.pdf");
    ASSERT_TRUE(pdf.Begin(fd));
    for (const auto &[damage, bytes] : DamagedFonts(ReadAll(Fonts().regular))) {
        // Each damaged font overwrites the one before, and is tried both through the file and
        // straight from memory.
        folder.Write("damaged.ttf", bytes);
        EXPECT_EQ(-1, pdf.LoadTrueType(folder / "damaged.ttf")) << damage;
        EXPECT_FALSE(ReadTrueTypeMetrics(bytes, {'A'})) << damage;
    }
    // The same writer goes on after the refusals, so a trace of a refused font in the file would
    // show in qpdf's check.
    const int helvetica = pdf.StandardFont("Helvetica");
    ASSERT_TRUE(pdf.NewPage());
    pdf.SetFont(helvetica, 10);
    pdf.BeginText();
    pdf.TextOut(40, 800, "Strona 1");
    pdf.EndText();
    ASSERT_EQ(0, pdf.Finish());
    int status = -1;
    RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ("Strona 1\n", PdfText(path).substr(0, 9));
}

// The committed seeds of the font fuzz target: a small sound font, and the
// damages that crashed libharu made to it, refused. To write the damaged
// ones again:
//   QVX_WRITE_FUZZ_SEEDS=1 build/test/qvxcwin/report/report_tests --gtest_filter='FontFuzzSeeds.*'
TEST(FontFuzzSeeds, TheSoundSeedIsTakenAndTheDamagedOnesRefused) {
    // The source folder's corpus, beside the tests' data folder.
    std::string corpus = QVX_TEST_DATA_DIR;
    // Cuts the data folder's path back to the folder that holds report, then goes down to the
    // corpus: "x/report/tests/data" gives "x/fuzz/corpus/report_font_fuzz/".
    corpus = corpus.substr(0, corpus.rfind("/report/tests/data")) + "/fuzz/corpus/report_font_fuzz/";
    std::string font;
    ASSERT_EQ(0, file_read_all((corpus + "seed-font.ttf").c_str(), &font));
    // FreeType finds its outlines: 'H' drawn, 'A' made of it.
    FreeTypeFace face(font);
    ASSERT_TRUE(face.ok());
    EXPECT_EQ(4, face.Points('H'));
    EXPECT_EQ(4, face.Points('A'));
    PdfWriter pdf(595, 841);
    // Index 0 is the writer's first font. No document is begun, since only the results of
    // AddTrueType matter here.
    EXPECT_EQ(0, pdf.AddTrueType(font));
    for (const auto &[damage, bytes] : DamagedFonts(font)) {
        std::string name = "crash-" + damage + ".ttf";
        std::replace(name.begin(), name.end(), ' ', '-');
        // With the variable set the seeds are written first and then read back, so the comparison
        // below passes on what was just written.
        if (std::getenv("QVX_WRITE_FUZZ_SEEDS") != nullptr) {
            ASSERT_EQ(0, file_write_atomic((corpus + name).c_str(), bytes.data(), bytes.size(), 0));
        }
        std::string committed;
        ASSERT_EQ(0, file_read_all((corpus + name).c_str(), &committed)) << name;
        // Comparing inside EXPECT_TRUE keeps the font's bytes out of the failure message.
        EXPECT_TRUE(committed == bytes) << name;
        EXPECT_EQ(-1, pdf.AddTrueType(committed)) << name;
    }
}

// A font file is read up to its bound only.
TEST_F(PdfWriterTest, AFontFileTooLargeIsRefusedUnread) {
    Open("large.pdf");
    ASSERT_TRUE(pdf.Begin(fd));
    const std::string font = ReadAll(Fonts().regular);
    folder.Write("large.ttf", font);
    // The file grows to one byte over the bound with the sound font still at its start, so its
    // size is what gets it refused.
    ASSERT_EQ(0, truncate((folder / "large.ttf").c_str(), static_cast<off_t>(kMaxFontFileBytes) + 1));
    EXPECT_EQ(-1, pdf.LoadTrueType(folder / "large.ttf"));
    // The same font from memory is taken and gets index 0, so the refused file used up no index.
    EXPECT_EQ(0, pdf.AddTrueType(font));
    // A device that never ends and reports no size: the bound has to hold while reading, not just
    // against the file's stated length.
    EXPECT_EQ(-1, pdf.LoadTrueType("/dev/zero"));
}

// Pages, texts with the characters PDF strings escape, Polish letters in
// both kinds of font, filled bands and pictures, read by qpdf and poppler.
TEST_F(PdfWriterTest, ADocumentTheIndependentReadersAccept) {
    Open("doc.pdf");
    ASSERT_TRUE(pdf.Begin(fd));
    const int tt = pdf.LoadTrueType(Fonts().regular);
    const int helvetica = pdf.StandardFont("Helvetica-Bold");
    ASSERT_GE(tt, 0);
    ASSERT_GE(helvetica, 0);
    const std::optional<PdfImage> picture = pdf.AddJpeg(Jpeg(40, 20, false));
    const std::optional<PdfImage> grey = pdf.AddJpeg(Jpeg(10, 10, true));
    ASSERT_TRUE(picture);
    ASSERT_TRUE(grey);
    EXPECT_FALSE(pdf.AddJpeg("no picture"));
    for (int n = 1; n <= 3; n++) {
        ASSERT_TRUE(pdf.NewPage());
        pdf.SetFillRgb(0, 0.490196f, 0.737255f);
        pdf.FillRect(40, 700, 100, 50);
        pdf.SetFillRgb(0, 0, 0);
        // Pages 1 and 3 use the TrueType font and page 2 Helvetica, so the same text is read back
        // through both kinds.
        pdf.SetFont(n % 2 == 1 ? tt : helvetica, 10);
        pdf.BeginText();
        pdf.TextOut(40, 800, "Strona " + std::to_string(n));
        pdf.TextOut(40, 780, "(a) \\b\\ \xA5\xEA\xB3\xF1\x9C\xBF\x9F \xB0" "C");
        pdf.EndText();
        pdf.DrawImage(*picture, 200, 600, 80, 40);
    }
    // Drawn after the loop, so it lands on page 3 alone, the page rendered below.
    pdf.DrawImage(*grey, 300, 600, 10, 10);
    EXPECT_EQ(3, pdf.Pages());
    ASSERT_EQ(0, pdf.Finish());

    int status = -1;
    const std::string check = RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(0, status) << check;
    EXPECT_EQ("3\n", RunTool("qpdf --show-npages '" + path + "'"));
    const std::vector<std::string> lines = TextLinesOf(PdfText(path));
    const std::string polish = "(a) \\b\\ Ąęłńśżź °C";
    EXPECT_EQ((std::vector<std::string>{"Strona 1", polish, "Strona 2", polish, "Strona 3", polish}), lines);
    const std::string fonts = RunTool("pdffonts '" + path + "'");
    // The plus sign follows the tag that PDF puts before the name of a subset font.
    EXPECT_NE(std::string::npos, fonts.find("+DejaVuSans,Book")) << fonts;
    EXPECT_NE(std::string::npos, fonts.find("Helvetica-Bold")) << fonts;
    PageImage page;
    ASSERT_TRUE(page.Load(path, 3, folder / "page"));
    // Pixels count from the top, one per point. The band from y 700 to 750 lies 91 to 141 pixels
    // down, so 116 is its middle and 150 is below it. The fill 0.490196 and 0.737255 times 255
    // gives 125 and 188.
    EXPECT_EQ((Rgb{0, 125, 188}), page.At(90, 116));
    EXPECT_EQ((Rgb{255, 255, 255}), page.At(90, 150));
    // The picture, red through the JPEG's rounding, and the grey one.
    const Rgb red = page.At(240, 221);
    EXPECT_GT(red.r, 180);
    EXPECT_LT(red.g, 60);
    // The grey picture spans 231 to 241 pixels down. Its red (200, 30, 30) turns to a grey of
    // about 81, far from the white page.
    const Rgb mid = page.At(305, 236);
    EXPECT_EQ(mid.r, mid.g);
    EXPECT_LT(mid.r, 200);
}

TEST_F(PdfWriterTest, AFailedWriteIsReportedAndStopsThePages) {
    // Opening read-only gives a valid descriptor on which each write fails.
    Open("r.pdf", O_RDONLY | O_CREAT);
    pdf.Begin(fd);
    // The header waits in the buffer; the fonts' bytes push it out.
    pdf.LoadTrueType(Fonts().regular);
    // The page count is only a limit: the loop is left once NewPage reports the failed write.
    for (int i = 0; i < 5000 && pdf.NewPage(); i++) {
        pdf.BeginText();
        for (int row = 0; row < 80; row++) pdf.TextOut(40, static_cast<float>(800 - row * 10), std::to_string(i * row));
        pdf.EndText();
    }
    EXPECT_NE(0, pdf.Error());
    EXPECT_FALSE(pdf.NewPage());
    EXPECT_NE(0, pdf.Finish());
}

// A page tree longer than the writer's output buffer, as a long
// measurements table makes.
TEST_F(PdfWriterTest, ThousandsOfPagesInOneTree) {
    Open("long.pdf");
    ASSERT_TRUE(pdf.Begin(fd));
    const int font = pdf.StandardFont("Helvetica");
    for (int i = 1; i <= 6000; i++) {
        ASSERT_TRUE(pdf.NewPage());
        pdf.SetFont(font, 8);
        pdf.BeginText();
        pdf.TextOut(40, 800, "Strona " + std::to_string(i));
        pdf.EndText();
    }
    ASSERT_EQ(0, pdf.Finish());
    int status = -1;
    RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ("6000\n", RunTool("qpdf --show-npages '" + path + "'"));
    // Twelve characters are the text and its line end. A page near the end is reached through the
    // whole tree.
    EXPECT_EQ("Strona 5999\n", RunTool("pdftotext -f 5999 -l 5999 -raw '" + path + "' -").substr(0, 12));
}
