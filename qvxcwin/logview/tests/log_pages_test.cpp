/*
 * Checks how the entries of a log become the pages of the data window. The fixture fills a log in
 * memory, Rebuild() turns it into pages by kind, and the tests read the rows, their cells and the
 * status line; after a change to the log, Rebuild() has to run again. The functions beside the
 * pages are tested without a log: splitting a text into lines, column widths, the commands a page
 * enables, and the histogram row a command acts on.
 */
#include <gtest/gtest.h>

#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/logview/LogDataPages.h"
#include "qvxcwin/logview/tests/logview_test_util.h"

namespace {

using Lines = std::vector<std::string>;

// A break at the end leaves an empty last line, and CR LF is one break, so "\r\n" gives two lines
// and not three. An empty value still gives one line.
TEST(SplitTextLines, BreaksAtLfCrCrLfAndNul) {
    const struct {
        // A std::string and not a pointer, so that the value with a NUL in the middle keeps its
        // three characters.
        std::string value;
        Lines lines;
    } cases[] = {
        {"a\r\nb\n", {"a", "b", ""}},
        {"a", {"a"}},
        {"", {""}},
        {"a\rb\n\nc", {"a", "b", "", "c"}},
        {std::string("a\0b", 3), {"a", "b"}},
        {"\r\n", {"", ""}},
    };
    for (const auto &c : cases) EXPECT_EQ(c.lines, SplitTextLines(c.value)) << c.value;
}

class Pages : public ::testing::Test {
protected:
    std::vector<int> Kinds() const {
        std::vector<int> kinds;
        for (size_t i = 0; i < pages.size(); i++) kinds.push_back(pages.page(i).kind());
        return kinds;
    }
    // To be called after Rebuild(), for a kind that has a page and a row that exists, because the
    // index is used as it comes.
    std::vector<wxString> Row(int kind, size_t row) {
        return pages.page(static_cast<size_t>(pages.IndexOfKind(kind))).rows()[row].cells;
    }
    size_t Rows(int kind) { return pages.page(static_cast<size_t>(pages.IndexOfKind(kind))).rows().size(); }
    wxString Status(int kind) {
        return pages.page(static_cast<size_t>(pages.IndexOfKind(kind))).StatusText(*log);
    }

    TestClientOptions client;
    // Stands after client, as members are built in the order of their declaration and the test's
    // client options have to be in place first.
    LogDataOptions options = CurrentLogDataOptions();
    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
    LogDataPageList pages;
};

TEST_F(Pages, TheTextPageComesFirstAndTheOthersInTheOrderFirstMet) {
    AddRecords(*log, "t", kX31, {{Local(2024, 1, 2, 10), 1}});
    EXPECT_EQ(0, pages.Rebuild(*log, options));
    EXPECT_EQ((std::vector<int>{kPageRecords}), Kinds());
    // The last argument makes this a soft alarm. It is written before the plain one, and that
    // order decides which of the two pages comes first.
    AddAlarm(*log, "t", Local(2024, 1, 2, 10), 60, "> 25,0", true);
    AddAlarm(*log, "t", Local(2024, 1, 2, 10), 60, "> 25,0");
    log->WriteText("name", "%s", "Lab");
    // The number returned is the index of the records page in both calls: 0 while it is alone, 1
    // once the text page has been put in front of it.
    EXPECT_EQ(1, pages.Rebuild(*log, options));
    EXPECT_EQ((std::vector<int>{kPageInfo, kPageRecords, kPageSoftAlarms, kPageAlarms}), Kinds());
    EXPECT_EQ(-1, pages.KindAt(-1));
    EXPECT_EQ(kPageInfo, pages.KindAt(0));
    EXPECT_EQ(0, pages.KindAt(9));
}

TEST_F(Pages, TextValuesBecomeOneRowPerLine) {
    log->WriteText("description", "%s", "a\r\nb\n");
    log->WriteText("domain", "%s", "hidden");
    log->WriteText("2/sn", "%s", "12");
    pages.Rebuild(*log, options);
    // Three rows for the description, the last one empty because of the break at its end, and one
    // for the serial number; the domain gets no row. The caption stands only on the first row of a
    // value.
    ASSERT_EQ(4u, Rows(kPageInfo));
    EXPECT_EQ((std::vector<wxString>{"Opis:", "a"}), Row(kPageInfo, 0));
    EXPECT_EQ((std::vector<wxString>{"", "b"}), Row(kPageInfo, 1));
    EXPECT_EQ((std::vector<wxString>{"", ""}), Row(kPageInfo, 2));
    EXPECT_EQ((std::vector<wxString>{"2/Nr seryjny:", "12"}), Row(kPageInfo, 3));
    EXPECT_EQ("", Status(kPageInfo));
}

TEST_F(Pages, RecordSeriesRowsAndTheirStatusLine) {
    AddRecords(*log, "t", kX31, {{Local(2024, 1, 2, 10, 20, 30), 1}, {Local(2024, 1, 2, 11), 2}});
    AddRecords(*log, "rh", kX31, {{Local(2024, 1, 2, 9), 1}, {Local(2024, 1, 2, 9, 30), 2}, {Local(2024, 1, 3), 3}});
    AddRecords(*log, "empty", kX31, {});
    pages.Rebuild(*log, options);
    ASSERT_EQ(3u, Rows(kPageRecords));
    EXPECT_EQ((std::vector<wxString>{"t", "2", "2024.01.02 10:20:30", "2024.01.02 11:00:00"}), Row(kPageRecords, 0));
    EXPECT_EQ((std::vector<wxString>{"empty", "0", "-", "-"}), Row(kPageRecords, 2));
    // The empty series counts as a variable but adds no records: 2 + 3 + 0 = 5. The span runs over
    // all series, and here both of its ends come from "rh".
    EXPECT_EQ(wxString::FromUTF8("Ilość zmiennych: 3, ilość rekordów: 5, dane od 2024.01.02 09:00:00 do "
                                 "2024.01.03 00:00:00"),
              Status(kPageRecords));
    // Rebuilt after more records: the row follows.
    qdb_entry_t *cache = nullptr;
    log->AppendRecord(&cache, "t", kX31, qdm_cell_t{Local(2024, 1, 4), 3});
    pages.Rebuild(*log, options);
    EXPECT_EQ((std::vector<wxString>{"t", "3", "2024.01.02 10:20:30", "2024.01.04 00:00:00"}), Row(kPageRecords, 0));
}

TEST_F(Pages, AlarmSeriesWithoutEpisodesHaveNoRowButCount) {
    AddAlarm(*log, "t", Local(2024, 1, 2, 10), 3725, "> 25,0");
    AddAlarm(*log, "t", Local(2024, 1, 2, 12), 60, "> 25,0");
    AddAlarm(*log, "rh", Local(2024, 1, 2, 12), 0, "< 10");
    qdb_entry_t *empty = nullptr;
    ASSERT_EQ(0, qdb_entry_open(log.get(), &empty, QDM_ALARMS, "p", "", 0, QDM_ALARM_SIZE));
    pages.Rebuild(*log, options);
    ASSERT_EQ(2u, Rows(kPageAlarms));
    // The durations are added up: 3725 + 60 = 3785 s, which is 1 h, 3 min and 5 s. A total of 0 is
    // shown as a dash.
    EXPECT_EQ((std::vector<wxString>{"t", "2", "1 h 03 min 05 s"}), Row(kPageAlarms, 0));
    EXPECT_EQ((std::vector<wxString>{"rh", "1", "-"}), Row(kPageAlarms, 1));
    // "p" was opened without an episode. It has no row, yet it is the third alarm type in the
    // count.
    EXPECT_EQ(wxString::FromUTF8("Ilość typów alarmów: 3, ilość wszystkich alarmów: 3"), Status(kPageAlarms));
}

TEST_F(Pages, HistogramsShowTheirRangeEvenWithoutBins) {
    CLogDataHistogram h;
    h.m_header.start = Local(2024, 1, 2);
    h.m_header.stop = Local(2024, 1, 3);
    std::strcpy(h.m_header.type, "x3.1");
    log->WriteHistogram("hist", h);
    pages.Rebuild(*log, options);
    ASSERT_EQ(1u, Rows(kPageHistograms));
    EXPECT_EQ((std::vector<wxString>{"hist", "2024.01.02 00:00:00", "2024.01.03 00:00:00"}), Row(kPageHistograms, 0));
    EXPECT_EQ(wxString::FromUTF8("Ilość histogramów: 1"), Status(kPageHistograms));
}

TEST(PageColumns, WidthsOfTheClientArea) {
    auto widths = [](int kind, int w) {
        std::vector<int> out;
        for (const PageColumn &c : PageColumns(kind, w)) out.push_back(c.width);
        return out;
    };
    // For records and histograms the columns fill the width, and the last one takes what the
    // division leaves: 403 in three parts is 134, 134 and 135. The text page's columns add up to
    // 383, which is 20 less than the width.
    EXPECT_EQ((std::vector<int>{100, 283}), widths(kPageInfo, 403));
    EXPECT_EQ((std::vector<int>{100, 100, 100, 103}), widths(kPageRecords, 403));
    EXPECT_EQ((std::vector<int>{162, 80, 160}), widths(kPageAlarms, 402));
    EXPECT_EQ((std::vector<int>{134, 134, 135}), widths(kPageHistograms, 403));
    EXPECT_EQ(1560u, PageTabText(kPageSoftAlarms));
}

TEST(PageCommands, EnabledByTheShownPage) {
    // info, graph, report, histogram, sheets, save, calc
    const struct {
        int kind;
        // In the two rows for records this changes only the first command: the file's properties
        // need a file, while the other commands work on data in memory as well.
        bool file;
        std::vector<bool> enabled;
    } cases[] = {
        {-1, false, {false, false, false, false, false, false, false}},
        {kPageInfo, true, {true, false, false, false, true, true, false}},
        {kPageRecords, true, {true, true, true, true, true, true, true}},
        {kPageRecords, false, {false, true, true, true, true, true, true}},
        {kPageAlarms, false, {false, false, true, false, true, false, false}},
        {kPageHistograms, false, {false, false, false, true, false, false, false}},
        {kPageSoftAlarms, false, {false, false, true, false, true, false, false}},
    };
    for (const auto &c : cases) {
        LogDataCommandState s = CommandStateOf(c.kind, c.file);
        EXPECT_EQ(c.enabled, (std::vector<bool>{s.info, s.graph, s.report, s.histogram, s.sheets, s.save, s.calc}))
            << c.kind;
    }
}

TEST(PageCommands, TheHistogramRow) {
    // The first argument is the number of histograms, the second the selected rows. A single
    // histogram is taken without a selection; with more, exactly one must be selected, so both
    // none and two lead to the question. With no histogram there is nothing to ask about.
    EXPECT_EQ(0, HistogramActionRow(1, {}));
    EXPECT_EQ(0, HistogramActionRow(1, {0}));
    EXPECT_EQ(kAskForRow, HistogramActionRow(2, {}));
    EXPECT_EQ(1, HistogramActionRow(2, {1}));
    EXPECT_EQ(kAskForRow, HistogramActionRow(3, {0, 2}));
    EXPECT_EQ(kNoRow, HistogramActionRow(0, {}));
}

}  // namespace
