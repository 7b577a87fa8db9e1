/*
 * Writes reports from an in-memory data set and a sheet tree, then reads the PDF files back with
 * outside tools as text, font lists and page pixels. PdfTest holds what the tests share: the data
 * set, the sheet, a fixed clock, a fake graph renderer and a temporary folder; its Write runs the
 * writer from start to end. LayoutTest opens a document itself and calls single drawing steps, so
 * that it can set the writer's y and check positions in points. Data and sheet keys must be in
 * place before Write or Begin, because the writer reads its settings from the sheet there.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <sstream>

#include <wx/image.h>

#include "common/err.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"
#include "qvxcwin/report/CSheetPdf.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/report/tests/damaged_fonts.h"
#include "qvxcwin/report/tests/pdf_tools.h"
#include "qvxcwin/report/tests/report_test_util.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// Base of the sample times, 10:00:00 local time, in seconds: kT0 + 600 is printed as 10:10:00.
const uint32_t kT0 = Local(2024, 3, 5, 10, 0);

// Reads of the monotonic clock before it jumps past the budget.
class JumpClock : public ManualClock {
public:
    explicit JumpClock(int64_t wall_ms, int reads) : ManualClock(wall_ms), m_reads(reads) {}
    // The count goes up after the comparison, so m_reads reads return 0: with 1, the first read
    // gives 0 and the second and later ones 11000 ms.
    int64_t MonotonicMs() const override { return m_count++ < m_reads ? 0 : 11000; }

private:
    int m_reads;
    // Mutable because MonotonicMs is const and still has to count its calls.
    mutable int m_count = 0;
};

class PdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Texts of the data set are CP1250: the byte b3 is the letter ł, and the report prints
        // "Chłodnia".
        AddIdentity(*log, "TQ205", "12345", "Ch\xb3odnia");
        log->WriteText("time_start", "%u", kT0);
        // Values are tenths of a degree: 200 is printed as 20,0°C and 300 as 30,0°C, with the mean
        // 250 as 25,0°C.
        AddRecords(*log, "t", kX31, {{kT0, 200}, {kT0 + 600, 300}});
        AddAlarm(*log, "alarm/t", Local(2024, 3, 5, 10, 0), 7200, "Przekroczenie", true);
        // The default sheet takes its series from the data set, so the records are added first;
        // the keys set below then replace its defaults.
        ASSERT_EQ(0, BuildDefaultSheet(0, *log, sheet.get()));
        Set("title", "Raport chłodni\nmarzec");
        Set("logo_enable", "0");
        Set("var_db", "1");
        Set("alarms_list", "1");
        Set("footer_notes", "Koniec raportu");
        // A writer picks up the renderer and the images folder when it is constructed, so both are
        // set before Write makes one.
        env.renderer = &renderer;
        env.images = folder.path();
    }
    // A sheet key; the text is UTF-8 here and CP1250 in the sheet.
    void Set(const char *key, const char *utf8) {
        // A failed assertion here ends only this helper; the test that called it goes on and is
        // reported as failed.
        std::string text;
        ASSERT_TRUE(ToCp1250Text(utf8, &text));
        ASSERT_EQ(0, cfg_node_set(GetSheetNode(sheet.get()), key, text.c_str()));
    }
    // The first conversion has no target and only finds out whether CP1250 can hold the text. The
    // second must give as many bytes as there are characters, since CP1250 uses one byte for each.
    static bool ToCp1250Text(const char *utf8, std::string *out) {
        wxString s = wxString::FromUTF8(utf8);
        return wxCSConv("CP1250").FromWChar(nullptr, 0, s.wc_str()) != wxCONV_FAILED &&
               (*out = std::string(s.mb_str(wxCSConv("CP1250")))).size() == s.length();
    }
    // Without a writer of the caller's, each call makes a fresh one, so nothing carries over
    // between reports. A test passes its own to change fields such as m_fontFiles first. The
    // result is the writer's error code, 0 for success.
    int Write(const std::string &path, CSheetPdf *pdf = nullptr) {
        CSheetPdf own;
        CSheetPdf &p = pdf != nullptr ? *pdf : own;
        p.m_data = log.get();
        return p.Write(sheet.get(), path.c_str());
    }

    TempFolder folder;
    TestFormatOptions formats;
    TestEnvironment env;
    FakeRenderer renderer;
    // Wall time in milliseconds, 12:00:00, which the report prints as its creation time. The
    // seconds are widened to 64 bits before the multiplication, which would overflow 32 bits.
    ManualClock clock{int64_t{Local(2024, 3, 5, 12, 0)} * 1000};
    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
    Tree sheet;
};

}  // namespace

TEST_F(PdfTest, ReportPassesTheIndependentReaders) {
    const std::string pdf = folder / "report.pdf";
    ASSERT_EQ(0, Write(pdf));
    int status = -1;
    RunTool("qpdf --check '" + pdf + "'", &status);
    EXPECT_EQ(0, status);
    EXPECT_NE(std::string::npos, RunTool("pdfinfo '" + pdf + "'").find("595 x 841 pts"));
    const std::string fonts = RunTool("pdffonts '" + pdf + "'");
    // name, type, encoding, embedded: both DejaVu faces, embedded TrueType.
    std::vector<std::string> faces;
    for (const std::string &line : TextLinesOf(fonts)) {
        std::istringstream fields(line);
        std::string name, type, encoding, embedded;
        fields >> name >> type >> encoding >> embedded;
        // Also skips the heading lines that pdffonts prints above its table.
        if (name.find("DejaVu") == std::string::npos) continue;
        // An embedded subset has a tag and a plus sign before its name. Without a plus sign find
        // gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        faces.push_back(name.substr(name.find('+') + 1));
        EXPECT_EQ("TrueType", type) << line;
        EXPECT_EQ("yes", embedded) << line;
    }
    // Sorting makes the check independent of the order in which the fonts are listed; a comma
    // sorts before a hyphen, so the regular face comes first.
    std::sort(faces.begin(), faces.end());
    EXPECT_EQ((std::vector<std::string>{"DejaVuSans,Book", "DejaVuSans-Bold,Bold"}), faces) << fonts;

    const std::string text = PdfText(pdf);
    for (const char *expected :
         {"Raport chłodni", "marzec", "Informacje podstawowe:", "Dane od 2024-03-05 10:00:00 do 2024-03-05 12:00:00",
          "Data utworzenia raportu: 2024-03-05 12:00:00", "Nazwa: Chłodnia", "Nr seryjny: 12345",
          "Przekroczenia progów alarmowych:", "Lista przekroczeń progów alarmowych:", "Dane statystyczne:",
          "t 20,0°C 30,0°C 25,0°C 26,3°C", "Pomiary zarejestrowane w bazie danych:", "2024-03-05 10:10:00 30,0°C",
          "Koniec raportu"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << "\n" << text;
    // Header texts of the start and stop times are not printed.
    EXPECT_EQ(std::string::npos, text.find("Dane od:")) << text;
    EXPECT_EQ("Koniec raportu", TextLinesOf(text).back());

    PageImage page;
    ASSERT_TRUE(page.Load(pdf, 1, folder / "page"));
    // One pixel per point, so PDF distances serve as pixel positions, with y counted from the top
    // of the page.
    ASSERT_EQ(595, page.width());
    ASSERT_EQ(841, page.height());
    // The title band: 42.67 points from the top margin, x 40 to 555.
    const Rgb grey{244, 244, 244};
    const Rgb white{255, 255, 255};
    // The band covers rows 40 to about 82.67: 42 and 81 lie just inside it and 85, checked below,
    // lies under it. Columns 38 and 557 are just outside its sides.
    for (int y : {42, 81}) {
        EXPECT_EQ(grey, page.At(41, y)) << y;
        EXPECT_EQ(grey, page.At(553, y)) << y;
        EXPECT_EQ(white, page.At(38, y)) << y;
        EXPECT_EQ(white, page.At(557, y)) << y;
    }
    EXPECT_EQ(white, page.At(41, 85));
    EXPECT_GT(page.Count({0, 125, 188}), 500);
    // The graph the renderer drew.
    ASSERT_EQ(1u, renderer.calls.size());
    EXPECT_EQ((std::vector<std::string>{"t"}), renderer.calls[0]);
    // It was handed the table's statistics over its range, not to count
    // them again.
    ASSERT_EQ(1u, renderer.counted[0].size());
    const CountedSeriesStatistics &counted = renderer.counted[0][0];
    EXPECT_EQ("t", counted.name);
    EXPECT_EQ(renderer.ranges[0], std::make_pair(counted.from, counted.to));
    EXPECT_TRUE(counted.counted);
    EXPECT_TRUE(counted.with_mkt);
    EXPECT_EQ(LogDataOptions{}.mkt_activation_energy, counted.energy);
    EXPECT_EQ(250u, counted.figures.mean);
    EXPECT_EQ(200u, counted.figures.minimum);
    EXPECT_EQ(300u, counted.figures.maximum);
}

TEST_F(PdfTest, FontsFallBackToHelvetica) {
    const std::string pdf = folder / "helvetica.pdf";
    CSheetPdf writer;
    // One name leads to no file and the other is empty; both faces must fall back.
    writer.m_fontFiles = {folder / "missing.ttf", ""};
    ASSERT_EQ(0, Write(pdf, &writer));
    const std::string fonts = RunTool("pdffonts '" + pdf + "'");
    // The space after the name matters: without it "Helvetica-Bold" alone would satisfy the check
    // for the regular face.
    EXPECT_NE(std::string::npos, fonts.find("Helvetica ")) << fonts;
    EXPECT_NE(std::string::npos, fonts.find("Helvetica-Bold")) << fonts;
    EXPECT_NE(std::string::npos, PdfText(pdf).find("Przekroczenia progów alarmowych:"));
}

// A damaged font under DejaVu's name is refused with a message before any
// library parses it; the report is made in Helvetica.
TEST_F(PdfTest, DamagedFontsFallBackToHelveticaWithAMessage) {
    std::string font;
    ASSERT_EQ(0, file_read_all(FindReportFonts().regular.c_str(), &font)) << "DejaVu Sans is not installed";
    for (const auto &[damage, bytes] : DamagedFonts(font)) {
        // The same file is overwritten for each kind of damage, so the expected message keeps one
        // path throughout.
        folder.Write("DejaVuSans.ttf", bytes);
        const std::string pdf = folder / "damaged.pdf";
        CSheetPdf writer;
        // Both faces use the damaged file, so one report must give the message for the regular
        // face and the one for the bold face.
        writer.m_fontFiles = {folder / "DejaVuSans.ttf", folder / "DejaVuSans.ttf"};
        testing::internal::CaptureStderr();
        ASSERT_EQ(0, Write(pdf, &writer)) << damage;
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, messages.find("logger: the report font " + (folder / "DejaVuSans.ttf") +
                                                   " cannot be read or is damaged: Helvetica takes its place"))
            << damage << messages;
        EXPECT_NE(std::string::npos, messages.find("Helvetica-Bold takes its place")) << damage;
        const std::string fonts = RunTool("pdffonts '" + pdf + "'");
        EXPECT_NE(std::string::npos, fonts.find("Helvetica ")) << damage << fonts;
        EXPECT_EQ(std::string::npos, fonts.find("DejaVu")) << damage << fonts;
        EXPECT_NE(std::string::npos, PdfText(pdf).find("Przekroczenia progów alarmowych:")) << damage;
    }
}

TEST_F(PdfTest, ABudgetSpentAtOnceLeavesTheRedMessageLast) {
    // Declaring the clock is enough for the report to read it instead of the fixture's. With one
    // read allowed, the second already finds the budget spent, before a graph is drawn.
    JumpClock late(int64_t{Local(2024, 3, 5, 12, 0)} * 1000, 1);
    const std::string pdf = folder / "late.pdf";
    ASSERT_EQ(0, Write(pdf));
    const std::vector<std::string> lines = TextLinesOf(PdfText(pdf));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Wybrano zbyt wiele danych, generowanie raportu zostało przerwane", lines.back());
    EXPECT_EQ("Informacje podstawowe:", lines[lines.size() - 2]);
    EXPECT_TRUE(renderer.calls.empty());
    PageImage page;
    ASSERT_TRUE(page.Load(pdf, 1, folder / "page"));
    EXPECT_GT(page.CountIf([](const Rgb &c) { return c.r > 200 && c.g < 100 && c.b < 100; }), 50);
}

TEST_F(PdfTest, ABudgetSpentDuringTheGraphsLeavesOutTheTables) {
    // The time passes inside the renderer, so the graph that is under way is still finished; the
    // tables and the footer after it are left out.
    renderer.on_render = [this] { clock.Advance(11000); };
    const std::string pdf = folder / "graphs.pdf";
    ASSERT_EQ(0, Write(pdf));
    const std::string text = PdfText(pdf);
    EXPECT_EQ(1u, renderer.calls.size());
    EXPECT_EQ(std::string::npos, text.find("Dane statystyczne:"));
    EXPECT_EQ(std::string::npos, text.find("Koniec raportu"));
    EXPECT_EQ("Wybrano zbyt wiele danych, generowanie raportu zostało przerwane", TextLinesOf(text).back());
}

// A measurements table cut by the budget says which times it shows.
// The measurement table reads each series 4096 samples at a time: a series
// longer than that shows every sample once, in order, with its own value,
// also at the chunks' edge.
TEST_F(PdfTest, MeasurementsOfASeriesLongerThanAChunk) {
    // Together with the fixture's two samples the series has 4202, just over one chunk of 4096.
    // The first chunk ends with i = 4094 and the second begins with i = 4095.
    constexpr uint32_t kCount = 4200;
    std::vector<std::pair<uint32_t, uint32_t>> many;
    // Values run from 100 to 990 and repeat after 90 samples, so neighbours differ and a skipped
    // or doubled sample shows as a wrong value. The last one is at 4800 seconds, 11:20:00.
    for (uint32_t i = 1; i <= kCount; i++) many.push_back({kT0 + 600 + i, 100 + 10 * (i % 90)});
    AddRecords(*log, "t", kX31, many);
    // With time_span 1 the report covers time_from to time_to, here 10:00 to 12:00, which holds
    // the whole series.
    Set("time_span", "1");
    ASSERT_EQ(0, cfg_node_set_uint(GetSheetNode(sheet.get()), "time_from", kT0));
    ASSERT_EQ(0, cfg_node_set_uint(GetSheetNode(sheet.get()), "time_to", kT0 + 7200));
    Set("alarms_enable", "0");
    const std::string pdf = folder / "long.pdf";
    ASSERT_EQ(0, Write(pdf));
    std::vector<std::string> rows;
    for (const std::string &line : TextLinesOf(PdfText(pdf)))
        if (line.rfind("2024-03-05 1", 0) == 0 && line.find("\xc2\xb0" "C") != std::string::npos) rows.push_back(line);
    // Builds the expected line from seconds after 10:00:00 and a value in tenths: row(600, 300)
    // gives "2024-03-05 10:10:00 30,0°C".
    auto row = [](uint32_t seconds, uint32_t value) {
        char text[64];
        // The literal is split before the C because C is a hexadecimal digit and would otherwise
        // be read as part of the escape.
        snprintf(text, sizeof text, "2024-03-05 %02u:%02u:%02u %u,%u\xc2\xb0" "C", 10 + seconds / 3600, seconds / 60 % 60,
                 seconds % 60, value / 10, value % 10);
        return std::string(text);
    };
    // The count is asserted before the rows are indexed: a shorter list would be read past its end
    // below.
    ASSERT_EQ(kCount + 2, rows.size());
    EXPECT_EQ(row(0, 200), rows[0]);
    EXPECT_EQ(row(600, 300), rows[1]);
    // The fixture's samples take rows 0 and 1, so sample i is found in row i + 1.
    for (uint32_t i = 1; i <= kCount; i++) ASSERT_EQ(row(600 + i, 100 + 10 * (i % 90)), rows[i + 1]) << i;
}

TEST_F(PdfTest, ABudgetSpentDuringTheMeasurementsSaysWhereTheTableStopped) {
    std::vector<std::pair<uint32_t, uint32_t>> many;
    // The samples follow one another by a second, from 10:10:01 to 10:26:40.
    for (uint32_t i = 1; i <= 1000; i++) many.push_back({kT0 + 600 + i, 250 + i % 50});
    AddRecords(*log, "t", kX31, many);
    Set("time_span", "1");
    ASSERT_EQ(0, cfg_node_set_uint(GetSheetNode(sheet.get()), "time_from", kT0));
    ASSERT_EQ(0, cfg_node_set_uint(GetSheetNode(sheet.get()), "time_to", kT0 + 7200));
    // How often the whole report reads the clock before its table, then
    // a budget spent part way through the table.
    const std::string without_table = folder / "count.pdf";
    Set("var_db", "0");
    // Its time stands still, so the budget never runs out and the number of reads covers a
    // complete report.
    class Counting : public ManualClock {
    public:
        using ManualClock::ManualClock;
        int64_t MonotonicMs() const override {
            reads++;
            return 0;
        }
        mutable int reads = 0;
    } count(int64_t{Local(2024, 3, 5, 12, 0)} * 1000);
    ASSERT_EQ(0, Write(without_table));
    // Less the two reads after the table, plus the one of its column.
    const int before_rows = count.reads - 2 + 1;
    Set("var_db", "1");
    // Allows four more reads once the rows begin, so the table is started but cannot be finished.
    JumpClock late(int64_t{Local(2024, 3, 5, 12, 0)} * 1000, before_rows + 4);
    const std::string pdf = folder / "cut.pdf";
    ASSERT_EQ(0, Write(pdf));
    const std::vector<std::string> lines = TextLinesOf(PdfText(pdf));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("Wybrano zbyt wiele danych, generowanie raportu zostało przerwane", lines[lines.size() - 2]);
    const std::string &where = lines.back();
    EXPECT_EQ(0u, where.find("Pomiary zarejestrowane w bazie danych: Dane od 2024-03-05 10:00:00 do 2024-03-05 10:"))
        << where;
    // The last row of the table is the time the message names.
    const std::string last = where.substr(where.size() - 19);
    EXPECT_EQ(0u, lines[lines.size() - 3].find(last)) << lines[lines.size() - 3];
    // Comparing the texts compares the times, because the fields have fixed widths and run from
    // year to second. 10:26:40 is the last sample, at 600 + 1000 seconds.
    EXPECT_LT(last, "2024-03-05 10:26:40");  // not every row was written
}

TEST_F(PdfTest, AlarmPeriodsAreClippedToTheRange) {
    // 11:00 to 11:30; the episode runs from 10:00 for two hours, a second
    // one has no duration.
    AddAlarm(*log, "alarm/t", Local(2024, 3, 5, 11, 20), 0, "Chwilowe", true);
    Set("time_span", "1");
    ASSERT_EQ(0, cfg_node_set_uint(GetSheetNode(sheet.get()), "time_from", Local(2024, 3, 5, 11, 0)));
    ASSERT_EQ(0, cfg_node_set_uint(GetSheetNode(sheet.get()), "time_to", Local(2024, 3, 5, 11, 30)));
    const std::string pdf = folder / "alarms.pdf";
    ASSERT_EQ(0, Write(pdf));
    const std::string text = PdfText(pdf);
    // Of the two hours from 10:00 to 12:00 only the part from 11:00 to 11:30 counts, in the
    // summary as well as in the list.
    EXPECT_NE(std::string::npos, text.find("alarm/t Przekroczenie 30 min")) << text;
    EXPECT_NE(std::string::npos, text.find("2024.03.05 11:00:00 - 2024.03.05 11:30:00 30 min")) << text;
    EXPECT_NE(std::string::npos, text.find("alarm/t Chwilowe 2024.03.05 11:20:00 -")) << text;
    // No sample lies in the range: the measurements say so.
    EXPECT_NE(std::string::npos, text.find("Brak danych w dla wybranych zmiennych")) << text;
}

TEST_F(PdfTest, LastSampleMarkerIsResolvedWhenTheSheetIsLoaded) {
    Set("time_span", "1");
    // As a start the marker becomes kT0, the first sample's time; as an end it becomes kT0 + 600,
    // the last one's.
    ASSERT_EQ(0, cfg_node_set_uint(GetSheetNode(sheet.get()), "time_from", 0xFFFFFFFFu));
    ASSERT_EQ(0, cfg_node_set_uint(GetSheetNode(sheet.get()), "time_to", 0xFFFFFFFFu));
    CSheetPdf pdf;
    // LoadSettings is called without Write here, so the data set has to be given first: the
    // markers are resolved from its times.
    pdf.m_data = log.get();
    pdf.m_tree = sheet.get();
    pdf.LoadSettings(GetSheetNode(sheet.get()));
    EXPECT_EQ(kT0, pdf.m_from);
    EXPECT_EQ(kT0 + 600, pdf.m_to);
}

TEST_F(PdfTest, SeriesWithOnlyInvalidValuesHaveNoStatistics) {
    // 0x7fff marks a sample without a valid value, so this series has times but nothing to count.
    AddRecords(*log, "bad", kX31, {{kT0, 0x7fff}, {kT0 + 600, 0x7fff}});
    ASSERT_EQ(0, cfg_parse(sheet.get(), "/sheet/1\nvar_db 1\n/sheet/1/var/a\nvar_name bad\n/sheet/1/var/b\nvar_name t\nvar_pos 1\n"));
    const std::string pdf = folder / "invalid.pdf";
    ASSERT_EQ(0, Write(pdf));
    const std::string text = PdfText(pdf);
    // A statistics row begins with the name of its series, so only the start of each line is
    // checked; the name may still stand in a table's header.
    for (const std::string &line : TextLinesOf(text)) EXPECT_NE(0u, line.find("bad")) << line;
    // The invalid cells stay empty: each row shows the time and t's value.
    EXPECT_NE(std::string::npos, text.find("2024-03-05 10:00:00 20,0°C")) << text;
}

TEST_F(PdfTest, FailedWritesKeepTheOldFileAndSayWhy) {
    // Without a sheet nothing is written.
    Tree empty;
    CSheetPdf pdf;
    pdf.m_data = log.get();
    EXPECT_EQ(ERR_INTERNAL, pdf.Write(empty.get(), (folder / "none.pdf").c_str()));
    struct stat st;
    EXPECT_NE(0, stat((folder / "none.pdf").c_str(), &st));
    // A name that leaves no room for the temporary one: the old file stays.
    const std::string name(250, 'r');
    folder.Write(name, "old");
    EXPECT_NE(0, Write(folder / name));
    EXPECT_EQ("old", folder.Read(name));
    // A folder that does not exist.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, Write(folder / "no/such.pdf"));
}

TEST_F(PdfTest, AWriteCutShortKeepsTheOldFile) {
    // Files may not grow to the report's size: it fails and the old file
    // stays, whether an early write meets the limit or the library's last
    // one, which it never checks.
    ASSERT_EQ(0, Write(folder / "full.pdf"));
    struct stat full;
    ASSERT_EQ(0, stat((folder / "full.pdf").c_str(), &full));
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error that the writer can report.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    // 2048 bytes stop an early write, while one byte less than the full size is met only at the
    // very end.
    for (rlim_t limit : {rlim_t{2048}, static_cast<rlim_t>(full.st_size - 1)}) {
        SCOPED_TRACE(limit);
        folder.Write("report.pdf", "old");
        struct rlimit small = old;
        // Only the soft limit is lowered, so it can be raised again without special rights.
        small.rlim_cur = limit;
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
        const int rc = Write(folder / "report.pdf");
        // The limit is lifted before the checks, since it holds for every file the process writes,
        // the test's own included.
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_NE(0, rc);
        EXPECT_TRUE(folder.Read("report.pdf") == "old");
    }
    signal(SIGXFSZ, previous);
}

// ---- layout --------------------------------------------------------------------

class LayoutTest : public PdfTest {
protected:
    // The sheet's keys are read here, so a test sets them before the call; later changes need
    // another Begin. The document is opened only after the settings are loaded.
    void Begin(const std::string &file = "layout.pdf") {
        // The writer was made before the fixture set its folder and renderer.
        pdf.m_imagesFolder = folder.path();
        pdf.m_renderer = &renderer;
        pdf.m_data = log.get();
        pdf.m_tree = sheet.get();
        pdf.LoadSettings(GetSheetNode(sheet.get()));
        ASSERT_TRUE(pdf.BeginDocument((folder / file).c_str()));
    }
    // The content is a JPEG whatever ending the name has, which lets a test separate the two.
    void WriteLogo(const std::string &name, int w, int h) {
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), 10, 20, 200);
        // The handler list is global to wxWidgets and takes ownership of the handler, so it is
        // added only when no JPEG handler is there yet.
        if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
        ASSERT_TRUE(image.SaveFile(folder / name, wxBITMAP_TYPE_JPEG));
    }
    // Title and logo are both measured before either is drawn, because the band behind the title
    // takes its left edge and its height from the logo as well.
    void Heading() {
        pdf.MeasureTitle();
        pdf.MeasureLogo();
        pdf.DrawLogo();
        pdf.DrawTitle();
    }

    // As a member of the derived fixture it is destroyed before the data set and the sheet, to
    // which it holds plain pointers.
    CSheetPdf pdf;
};

TEST_F(LayoutTest, TwoLineTitleWithoutLogo) {
    Begin();
    Heading();
    // Each line takes its 16 points and a third more, 21.33, so two lines make 42.67. The band's y
    // is its lower edge, 801 less that height.
    const float band = 2 * (16 + 16.0f / 3);
    EXPECT_FLOAT_EQ(band, pdf.m_titleHeight);
    EXPECT_FLOAT_EQ(40, pdf.m_titleBand.x);
    EXPECT_FLOAT_EQ(515, pdf.m_titleBand.width);
    EXPECT_FLOAT_EQ(801 - band, pdf.m_titleBand.y);
    EXPECT_FLOAT_EQ(801 - band, pdf.m_belowTitle);
    EXPECT_FLOAT_EQ(801, pdf.m_belowLogo);
}

TEST_F(LayoutTest, LogoFitsItsBoxAndMovesTheBand) {
    WriteLogo("LOGO.JPG", 200, 100);
    Set("logo_enable", "1");
    Set("logo_file_name", "LOGO.JPG");
    Set("title", "Raport");
    Begin();
    Heading();
    // 200 by 100 pixels are scaled to 100 by 50 points, keeping the proportions; the lower edge is
    // then 801 - 50 = 751.
    EXPECT_FLOAT_EQ(100, pdf.m_logoWidth);
    EXPECT_FLOAT_EQ(50, pdf.m_logoHeight);
    EXPECT_FLOAT_EQ(40, pdf.m_logoRect.x);
    EXPECT_FLOAT_EQ(751, pdf.m_logoRect.y);
    // The band starts 5 points right of the logo, 40 + 100 + 5. One title line needs only 21.33
    // points, so the logo's 50 sets the height.
    EXPECT_FLOAT_EQ(145, pdf.m_titleBand.x);
    EXPECT_FLOAT_EQ(50, pdf.m_titleBand.height);
    EXPECT_FLOAT_EQ(751, pdf.m_belowLogo);
}

TEST_F(LayoutTest, OnlyJpegLogosAreUsed) {
    // The picture itself is a valid JPEG, so it is the name's ending that keeps it out.
    WriteLogo("logo.png", 200, 100);
    Set("logo_enable", "1");
    Set("logo_file_name", "logo.png");
    Begin();
    Heading();
    EXPECT_FLOAT_EQ(0, pdf.m_logoWidth);
    EXPECT_FLOAT_EQ(40, pdf.m_titleBand.x);
}

// A logo past its bound or damaged is left out, as a missing one is, with a
// message.
TEST_F(LayoutTest, LogosTooLargeOrDamagedAreLeftOutWithAMessage) {
    WriteLogo("LOGO.JPG", 200, 100);
    const std::string jpeg = folder.Read("LOGO.JPG");
    struct Case {
        const char *name;
        std::string bytes;
        off_t size;  // the file is lengthened to it, 0 not
        const char *message;
    };
    const Case cases[] = {
        {"large.jpg", jpeg, static_cast<off_t>(kMaxJpegFileBytes) + 1, "is larger than 16 MB"},
        {"cut.jpg", jpeg.substr(0, 20), 0, "is no JPEG picture or is damaged"},
        {"empty.jpg", "", 0, "is no JPEG picture or is damaged"},
    };
    for (const Case &c : cases) {
        folder.Write(c.name, c.bytes);
        if (c.size > 0) {
            // Lengthening adds zero bytes after a good picture, so nothing but the size can be the
            // reason for refusing it.
            ASSERT_EQ(0, truncate((folder / c.name).c_str(), c.size));
        }
        Set("logo_enable", "1");
        Set("logo_file_name", c.name);
        Set("title", "Raport");
        Begin(std::string(c.name) + ".pdf");
        // Capturing starts after Begin, so only messages from measuring and drawing are compared.
        testing::internal::CaptureStderr();
        Heading();
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_FLOAT_EQ(0, pdf.m_logoWidth) << c.name;
        EXPECT_FALSE(pdf.m_logo) << c.name;
        EXPECT_FLOAT_EQ(40, pdf.m_titleBand.x) << c.name;
        EXPECT_NE(std::string::npos, messages.find("logger: the logo " + (folder / c.name) + " " + c.message +
                                                   ": the report is made without it"))
            << c.name << messages;
    }
    // Within the bound the picture is used.
    ASSERT_EQ(0, truncate((folder / "LOGO.JPG").c_str(), static_cast<off_t>(kMaxJpegFileBytes)));
    Set("logo_file_name", "LOGO.JPG");
    Begin("within.pdf");
    Heading();
    EXPECT_FLOAT_EQ(100, pdf.m_logoWidth);
}

TEST_F(LayoutTest, AGraphBelow240StartsANewPage) {
    Begin();
    // A graph needs a gap of 10 and its own 200 points: from 240 it ends at 30, the lowest place
    // allowed.
    pdf.m_y = 240;
    pdf.DrawGraphs();
    EXPECT_EQ(1, pdf.m_pages);
    ASSERT_EQ(1u, pdf.m_graphRects.size());
    EXPECT_FLOAT_EQ(515, pdf.m_graphRects[0].width);
    EXPECT_FLOAT_EQ(200, pdf.m_graphRects[0].height);
    EXPECT_FLOAT_EQ(30, pdf.m_graphRects[0].y);

    // One point lower the graph moves to a new page, where it hangs 10 below the top at 801: 791 -
    // 200 = 591, which is also where y is left.
    pdf.m_y = 239;
    pdf.DrawGraphs();
    EXPECT_EQ(2, pdf.m_pages);
    EXPECT_FLOAT_EQ(791 - 200, pdf.m_graphRects[1].y);
    EXPECT_FLOAT_EQ(591, pdf.m_y);
}

TEST_F(LayoutTest, AGraphOutsideTheRangeOnlyMovesDown) {
    Begin();
    // The range now begins at 11:00, after both samples. The graph is not rendered and only the
    // gap of 10 is taken from y.
    pdf.m_from = kT0 + 3600;
    pdf.m_y = 500;
    pdf.DrawGraphs();
    EXPECT_TRUE(renderer.calls.empty());
    EXPECT_FLOAT_EQ(490, pdf.m_y);
}

// A table row goes on the page while the place above it has not passed
// the bottom margin: rows that end exactly on the margin stay, one point
// lower moves the last of them to a new page under the header again.
TEST_F(LayoutTest, TableRowsThatFitExactlyStayOnThePage) {
    // Draws a table of the given number of equal rows from y and returns how many pages were added
    // and where y ended.
    auto summary = [&](float y, size_t rows) {
        pdf.m_alarms.assign(rows, ReportAlarmSeries{"t", "opis", {qdm_alarm_t{kT0, 60, "x"}}, 60});
        pdf.m_y = y;
        const int pages = pdf.m_pages;
        pdf.DrawAlarmSummary();
        return std::make_pair(pdf.m_pages - pages, pdf.m_y);
    };
    Begin();
    // Where the heading and header leave the first row, from a page that
    // holds the table whole: 700 less the row's 10.
    const float first_row = summary(700, 1).second + 10;
    // The 51st row (index 50) starts exactly at the bottom margin (40).
    const float exact = 700 - (first_row - 40 - 500);
    const struct {
        float y;
        size_t rows;
        int new_pages;
    } cases[] = {{exact, 51, 0}, {exact - 1, 51, 1}, {exact, 52, 1}, {exact + 1, 52, 1}, {exact + 10, 52, 0}};
    // The last row starts at 40, 39, 30, 31 and 40 in turn; only the two at 40 stay on the page.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " " << c.rows);
        const auto [pages, y] = summary(c.y, c.rows);
        EXPECT_EQ(c.new_pages, pages);
        // After a page break y depends on the new page's header, so the end position is checked
        // only for tables that stay on one page.
        if (c.new_pages == 0) {
            EXPECT_FLOAT_EQ(c.y - (700 - first_row) - 10 * static_cast<float>(c.rows), y);
        }
    }
    ASSERT_EQ(0, pdf.SaveDocument());
}

TEST_F(LayoutTest, OddRowsCarryAGreyBand) {
    Begin("rows.pdf");
    pdf.m_y = 700;
    const std::vector<int> widths{60, 200, 60};
    pdf.DrawTableHeader({"Nazwa", "A", "B"}, widths, 0, 5);
    // The header takes 8 points and each row 10, so two rows lead from 692 to 672.
    EXPECT_FLOAT_EQ(692, pdf.m_y);
    bool drawn = false;
    for (size_t row = 0; row < 2; row++) {
        ASSERT_TRUE(pdf.DrawTableRow({"x", "1", "2"}, widths, 0, 5, row, &drawn));
        EXPECT_TRUE(drawn);
    }
    // Four cells for three widths are refused, and y does not move, as the check below shows.
    EXPECT_FALSE(pdf.DrawTableRow({"x", "1", "2", "3"}, widths, 0, 5, 2, &drawn));
    // A row of absent cells draws nothing and keeps y.
    ASSERT_TRUE(pdf.DrawTableRow({"x", std::nullopt, std::nullopt}, widths, 0, 5, 3, &drawn));
    EXPECT_FALSE(drawn);
    EXPECT_FLOAT_EQ(672, pdf.m_y);
    const std::string file = folder / "rows.pdf";
    // The document has to be saved before the page can be rendered from its file.
    ASSERT_EQ(0, pdf.SaveDocument());
    PageImage page;
    ASSERT_TRUE(page.Load(file, 1, folder / "rows"));
    // Row 0 at y 682 (page row 159 .. 150), row 1 at 672 (169 .. 160).
    EXPECT_EQ((Rgb{255, 255, 255}), page.At(250, 155));
    EXPECT_EQ((Rgb{244, 244, 244}), page.At(250, 165));
    EXPECT_EQ((Rgb{244, 244, 244}), page.At(80, 162));
    EXPECT_EQ((Rgb{0, 125, 188}), page.At(250, 145));
}
