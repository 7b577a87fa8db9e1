#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "qvxcwin/logdata/ReportExport.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"
#include "common/qdb/tests/qdb_test_util.h"

namespace {

// Rows from a table of texts.
class FixedRows : public ReportRows {
public:
    FixedRows(std::vector<std::string> headings, std::vector<std::vector<std::string>> rows)
        : m_headings(std::move(headings)), m_rows(std::move(rows)) {}
    std::vector<std::string> Headings() const override { return m_headings; }
    void ForEachRow(const ReportRowFn &fn) override {
        for (const auto &r : m_rows) fn(r);
        if (fail_after_rows) throw CLogDataException(13, "set");
    }
    bool fail_after_rows = false;

private:
    std::vector<std::string> m_headings;
    std::vector<std::vector<std::string>> m_rows;
};

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> FolderEntries(const std::string &folder) {
    std::vector<std::string> names;
    for (auto &e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The data set of the examples: one series "t" in °C with 21,5 at
// 2024-01-02 10:20:30.
class ExportTest : public ::testing::Test {
protected:
    ExportTest() : log(MemoryLog()) {
        AddRecords(*log, "t", kX31, {{Local(2024, 1, 2, 10, 20, 30), 215}});
    }
    std::string Export(char decimal, int list_option, const char *path) {
        options.decimal_separator = decimal;
        ReportTable table(*log, options);
        table.Build({{"t"}, 0, QDM_TIME_MAX, false});
        ReportFileFormat format = ReportFormatOfPath(path);
        std::string file = folder.path + "/" + path;
        EXPECT_TRUE(SaveReportFile(file, table, format, ReportSeparatorsFor(format, decimal, list_option)).ok());
        return ReadFile(file);
    }

    TempDir folder;
    std::unique_ptr<CLogDataNoFile> log;
    LogDataOptions options;
};

TEST_F(ExportTest, CsvAndTextFilesByteForByte) {
    struct Case {
        char decimal;
        int list_option;
        const char *path;
        const char *text;
    };
    const Case cases[] = {
        {',', 0, "r.csv", "Czas i data;t [\xb0" "C]\r\n2024.01.02 10:20:30;\"21,5\"\r\n"},
        {'.', 0, "r.csv", "Czas i data,t [\xb0" "C]\r\n2024.01.02 10:20:30,\"21.5\"\r\n"},
        {'.', 1, "r.csv", "Czas i data;t [\xb0" "C]\r\n2024.01.02 10:20:30;\"21.5\"\r\n"},
        {',', 2, "r.csv", "Czas i data\tt [\xb0" "C]\r\n2024.01.02 10:20:30\t\"21,5\"\r\n"},
        // The extension test is case-sensitive: "X.CSV" is a text file.
        {',', 0, "X.CSV", "Czas i data;t [\xb0" "C]\r\n2024.01.02 10:20:30;\"21,5\"\r\n"},
        {'.', 0, "X.CSV", "Czas i data;t [\xb0" "C]\r\n2024.01.02 10:20:30;\"21.5\"\r\n"},
        {'.', 0, "r.txt", "Czas i data;t [\xb0" "C]\r\n2024.01.02 10:20:30;\"21.5\"\r\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.text, Export(c.decimal, c.list_option, c.path)) << c.path << c.decimal;
}

TEST(ReportExport, FormatOfPathAndSeparators) {
    EXPECT_EQ(ReportFileFormat::kCsv, ReportFormatOfPath("a.csv"));
    EXPECT_EQ(ReportFileFormat::kText, ReportFormatOfPath(".csv"));
    EXPECT_EQ(ReportFileFormat::kText, ReportFormatOfPath("X.CSV"));
    EXPECT_EQ(ReportFileFormat::kText, ReportFormatOfPath("a.csvx"));
    EXPECT_EQ(ReportFileFormat::kText, ReportFormatOfPath("a.txt"));
    auto sep = ReportSeparatorsFor(ReportFileFormat::kText, ',', 2);
    EXPECT_EQ(';', sep.list);
    EXPECT_EQ('.', sep.decimal);
}

TEST(ReportExport, CsvCommasBecomeTheDecimalCharacterTextKeepsThem) {
    FixedRows rows({"Czas", "v"}, {{"1,5", "2,5"}});
    EXPECT_EQ("Czas,v\r\n1.5,\"2.5\"\r\n", ReportFileText(rows, {',', '.'}, ReportFileFormat::kCsv));
    EXPECT_EQ("Czas;v\r\n1,5;\"2,5\"\r\n", ReportFileText(rows, {';', ','}, ReportFileFormat::kCsv));
    EXPECT_EQ("Czas;v\r\n1,5;\"2,5\"\r\n", ReportFileText(rows, {';', '.'}, ReportFileFormat::kText));
}

// Quotes inside cells are doubled and a bare cell or heading that holds
// the separator, a quote or a line break is quoted (RFC 4180), so that a
// reader splits every line where it was meant; other cells are written as
// they always were.
TEST(ReportExport, QuotingFollowsRfc4180) {
    FixedRows rows({"a;b", "say \"x\"", "plain"}, {{"1;2", "he said \"hi\"", "two\nlines"}});
    EXPECT_EQ("\"a;b\";\"say \"\"x\"\"\";plain\r\n\"1;2\";\"he said \"\"hi\"\"\";\"two\r\nlines\"\r\n",
              ReportFileText(rows, {';', '.'}, ReportFileFormat::kText));
}

// A heading or a first cell is written bare unless it would break its
// line: a series named with a line feed or a carriage return, or a first
// cell that holds one, is quoted in both formats; so is one that holds the
// separator in force, a tab included.
TEST(ReportExport, HeadingsAndFirstCellsThatWouldSplitTheLineAreQuoted) {
    FixedRows rows({"Czas i data", "T1\nzewn.", "T2\rwewn.", "RH"},
                   {{"2024.01.02\n10:20:30", "1", "2", "3"}, {"2024.01.02\r10:20:40", "4", "5", "6"}});
    const char *expected =
        "Czas i data;\"T1\r\nzewn.\";\"T2\rwewn.\";RH\r\n"
        "\"2024.01.02\r\n10:20:30\";\"1\";\"2\";\"3\"\r\n"
        "\"2024.01.02\r10:20:40\";\"4\";\"5\";\"6\"\r\n";
    EXPECT_EQ(expected, ReportFileText(rows, {';', ','}, ReportFileFormat::kCsv));
    EXPECT_EQ(expected, ReportFileText(rows, {';', '.'}, ReportFileFormat::kText));
    FixedRows tabs({"a\tb", "c"}, {{"1\t2", "3"}, {"4;5", "6"}});
    EXPECT_EQ("\"a\tb\"\tc\r\n\"1\t2\"\t\"3\"\r\n4;5\t\"6\"\r\n",
              ReportFileText(tabs, {'\t', ','}, ReportFileFormat::kCsv));
}

// Texts from a file (text channels, series names) must not become
// formulas when a spreadsheet opens the CSV; numbers stay numbers.
TEST(ReportExport, CsvTextsThatLookLikeFormulasGetAnApostrophe) {
    FixedRows rows({"Czas", "=cmd|' /C calc'!A0", "+x", "-2,5", "@SUM(A1)"},
                   {{"=1+1", "-12,5", "+3", "-", "=HYPERLINK(\"x\")", "@a", "-x", "+", "1-2", "- 1", "-1,"}});
    EXPECT_EQ("Czas;'=cmd|' /C calc'!A0;'+x;-2,5;'@SUM(A1)\r\n"
              "'=1+1;\"-12,5\";\"+3\";\"-\";\"'=HYPERLINK(\"\"x\"\")\";\"'@a\";\"'-x\";\"'+\";\"1-2\";\"'- 1\";\"-1,\"\r\n",
              ReportFileText(rows, {';', ','}, ReportFileFormat::kCsv));
    // With '.' as the decimal character the values' commas become dots
    // and the numbers stay bare of the apostrophe.
    EXPECT_EQ("Czas,'=cmd|' /C calc'!A0,'+x,\"-2,5\",'@SUM(A1)\r\n"
              "'=1+1,\"-12.5\",\"+3\",\"-\",\"'=HYPERLINK(\"\"x\"\")\",\"'@a\",\"'-x\",\"'+\",\"1-2\",\"'- 1\",\"-1.\"\r\n",
              ReportFileText(rows, {',', '.'}, ReportFileFormat::kCsv));
    // Text files and the clipboard keep the texts as they are.
    EXPECT_EQ(0u, ReportFileText(rows, {';', '.'}, ReportFileFormat::kText).find("Czas;=cmd"));
    EXPECT_EQ(0u, ReportClipboardText(rows).find("Czas;=cmd"));
}

// Cells are looked at many bytes at a time: a byte that changes the cell
// is found at every place of cells of every length, and cells without one
// come out whole.
TEST(ReportExport, EveryPlaceOfAByteThatChangesTheCellIsFound) {
    // What a cell becomes in CSV with ';' and '.', first (bare) or after
    // the separator (between quotes).
    const auto expected = [](const std::string &text, bool first) {
        const bool quoted = !first || text.find_first_of("\"\n\r;") != std::string::npos;
        std::string out = quoted ? "\"" : "";
        for (char c : text) {
            if (c == ',') c = '.';
            if (c == '"' && quoted) out += '"';
            if (c == '\n') out += '\r';
            out += c;
        }
        return quoted ? out + "\"" : out;
    };
    for (size_t length = 0; length <= 40; length++) {
        for (size_t at = 0; at <= length; at++) {
            for (char special : {'"', '\n', '\r', ';', ','}) {
                std::string text(length, 'a');
                for (size_t i = 0; i < length; i++) text[i] = static_cast<char>('a' + i % 26);
                // at == length: none.
                if (at < length) text[at] = special;
                FixedRows rows({"a", "b"}, {{text, text}});
                EXPECT_EQ("a;b\r\n" + expected(text, true) + ";" + expected(text, false) + "\r\n",
                          ReportFileText(rows, {';', '.'}, ReportFileFormat::kCsv))
                    << "length " << length << ", byte " << int(special) << " at " << at;
            }
        }
    }
}

TEST(ReportExport, CellsAreCutAt255Characters) {
    FixedRows rows({"t", "v"}, {{std::string(300, 'a'), std::string(300, 'b')}});
    std::string text = ReportFileText(rows, {';', '.'}, ReportFileFormat::kText);
    EXPECT_EQ("t;v\r\n" + std::string(255, 'a') + ";\"" + std::string(255, 'b') + "\"\r\n", text);
}

TEST(ReportExport, ClipboardTextJoinsBySemicolonWithoutQuoting) {
    FixedRows rows({"Czas i data", "a", "b", "c"}, {{"2024.01.02 10:20:30", "1,5", "", "x\"y"}});
    EXPECT_EQ("Czas i data;a;b;c\r\n2024.01.02 10:20:30;1,5;;x\"y\r\n", ReportClipboardText(rows));
}

TEST_F(ExportTest, SavingReplacesAnExistingFileWholeAndLeavesNothingElse) {
    const std::string file = folder.path + "/r.csv";
    std::ofstream(file) << "old";
    FixedRows rows({"t"}, {{"1"}});
    ASSERT_TRUE(SaveReportFile(file, rows, ReportFileFormat::kCsv, {';', ','}).ok());
    EXPECT_EQ("t\r\n1\r\n", ReadFile(file));
    EXPECT_EQ(std::vector<std::string>{"r.csv"}, FolderEntries(folder.path));
}

// A file of more than a MiB goes out in parts; the parts join to exactly the
// text of the table, each row once, the last part included.
TEST_F(ExportTest, ALargeFileIsTheWholeTextOnce) {
    std::vector<std::vector<std::string>> many;
    for (int i = 0; i < 120000; i++) many.push_back({std::to_string(i), std::to_string(i % 977) + ",5"});
    FixedRows rows({"n", "v"}, many);
    const std::string text = ReportFileText(rows, {';', '.'}, ReportFileFormat::kCsv);
    ASSERT_GT(text.size(), 1u << 20);
    const std::string file = folder.path + "/big.csv";
    ASSERT_TRUE(SaveReportFile(file, rows, ReportFileFormat::kCsv, {';', '.'}).ok());
    const std::string saved = ReadFile(file);
    EXPECT_EQ(text.size(), saved.size());
    EXPECT_TRUE(text == saved);
    EXPECT_EQ("119999;\"805.5\"\r\n", saved.substr(saved.rfind("\r\n", saved.size() - 3) + 2));
}

TEST_F(ExportTest, AFailedOpenIsMessage1585) {
    FixedRows rows({"t"}, {{"1"}});
    ReportSaveResult r = SaveReportFile(folder.path + "/missing/r.csv", rows, ReportFileFormat::kCsv, {';', ','});
    EXPECT_EQ(1585u, r.message);
    EXPECT_NE(0, r.code);
}

TEST_F(ExportTest, AReadOnlyFileIsRefusedAsTheOpen) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    const std::string file = folder.path + "/r.csv";
    std::ofstream(file) << "old";
    chmod(file.c_str(), 0444);
    FixedRows rows({"t"}, {{"1"}});
    EXPECT_EQ(1585u, SaveReportFile(file, rows, ReportFileFormat::kCsv, {';', ','}).message);
    EXPECT_EQ("old", ReadFile(file));
}

// A failure while the rows are read, or while writing, keeps the old file
// and leaves no temporary file behind.
TEST_F(ExportTest, AFailureWhileWritingIsReportedAndKeepsTheOldFile) {
    const std::string file = folder.path + "/r.csv";
    std::ofstream(file) << "old";
    FixedRows failing({"t"}, {{"1"}});
    failing.fail_after_rows = true;
    ReportSaveResult r = SaveReportFile(file, failing, ReportFileFormat::kCsv, {';', ','});
    EXPECT_EQ(1149u, r.message);
    EXPECT_EQ(13, r.code);
    EXPECT_EQ("old", ReadFile(file));
    EXPECT_EQ(std::vector<std::string>{"r.csv"}, FolderEntries(folder.path));

    // A file size limit makes the writes themselves fail.
    std::vector<std::vector<std::string>> many(100000, {"2024.01.02 10:20:30", "21,5"});
    FixedRows big({"t", "v"}, many);
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {4096, old_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    r = SaveReportFile(file, big, ReportFileFormat::kCsv, {';', ','});
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(1149u, r.message);
    EXPECT_NE(0, r.code);
    EXPECT_EQ("old", ReadFile(file));
    EXPECT_EQ(std::vector<std::string>{"r.csv"}, FolderEntries(folder.path));
}

}  // namespace
