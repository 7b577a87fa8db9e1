#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "qvxcwin/logdata/ReportExport.h"
#include "qvxcwin/logdata/ReportTable.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr const char *kPlain = "x3.1||888.8|6|4|f830|157c|7fff|7";

class ReportTableTest : public ::testing::Test {
protected:
    ReportTableTest() : log(MemoryLog()) {}

    Rows Build(const ReportTableRequest &request) {
        table = std::make_unique<ReportTable>(*log, options);
        table->Build(request);
        Rows rows;
        for (size_t r = 0; r < table->RowCount(); r++) rows.push_back(table->Row(r));
        return rows;
    }
    std::string T(int h, int mi, int s) { return qdm_format_time(Local(2024, 1, 2, h, mi, s)); }

    std::unique_ptr<CLogDataNoFile> log;
    LogDataOptions options;
    std::unique_ptr<ReportTable> table;
};

TEST_F(ReportTableTest, SeriesMergeByTimeWithEmptyCellsWhereASeriesHasNoRecord) {
    AddRecords(*log, "a", kX31, {{Local(2024, 1, 2, 10, 0, 0), 215}, {Local(2024, 1, 2, 10, 0, 10), 216}});
    AddRecords(*log, "b", kX31, {{Local(2024, 1, 2, 10, 0, 5), 100}});
    Rows rows = Build({{"a", "b"}, 0, QDM_TIME_MAX, false});
    EXPECT_EQ((Rows{{T(10, 0, 0), "21,5", ""}, {T(10, 0, 5), "", "10,0"}, {T(10, 0, 10), "21,6", ""}}), rows);
    EXPECT_EQ((std::vector<std::string>{"Czas i data", "a [\xb0" "C]", "b [\xb0" "C]"}), table->Headings());
}

TEST_F(ReportTableTest, RowNumbersComeFirstAndTheTimeSecond) {
    AddRecords(*log, "a", kX31, {{Local(2024, 1, 2, 10, 0, 0), 1}, {Local(2024, 1, 2, 10, 0, 10), 2}});
    AddRecords(*log, "b", kX31, {{Local(2024, 1, 2, 10, 0, 5), 3}});
    Rows rows = Build({{"a", "b"}, 0, QDM_TIME_MAX, true});
    EXPECT_EQ((Rows{{"1", T(10, 0, 0), "0,1", ""}, {"2", T(10, 0, 5), "", "0,3"}, {"3", T(10, 0, 10), "0,2", ""}}),
              rows);
    ASSERT_EQ(4u, table->ColumnCount());
    EXPECT_EQ("Nr", table->Columns()[0].heading);
    EXPECT_EQ("Czas i data", table->Columns()[1].heading);
    // Every column has a sample of its own: the largest row number, the
    // time, the series' masks (none read past the series list).
    EXPECT_EQ("3", table->Columns()[0].sample);
    EXPECT_EQ(qdm_format_time(0), table->Columns()[1].sample);
    EXPECT_EQ("888.8", table->Columns()[2].sample);
    EXPECT_EQ("888.8", table->Columns()[3].sample);
}

TEST_F(ReportTableTest, RangeEndsAreIncludedAndALaterRecordEndsItsSeries) {
    const uint32_t from = Local(2024, 1, 2, 10), to = Local(2024, 1, 2, 11);
    // Before the range (skipped), both ends, after the range, then one
    // within it again: a record after the range ends the series' reading.
    AddRecords(*log, "a", kX31, {{from - 1, 1}, {from, 2}, {to, 3}, {to + 1, 4}, {from + 5, 5}});
    Rows rows = Build({{"a"}, from, to, false});
    EXPECT_EQ((Rows{{T(10, 0, 0), "0,2"}, {T(11, 0, 0), "0,3"}}), rows);
}

TEST_F(ReportTableTest, DuplicateTimesOfOneSeriesGiveRowsOfTheirOwn) {
    const uint32_t t = Local(2024, 1, 2, 10);
    AddRecords(*log, "a", kX31, {{t, 1}, {t, 2}});
    AddRecords(*log, "b", kX31, {{t, 9}});
    Rows rows = Build({{"a", "b"}, 0, QDM_TIME_MAX, false});
    EXPECT_EQ((Rows{{T(10, 0, 0), "0,1", "0,9"}, {T(10, 0, 0), "0,2", ""}}), rows);
}

TEST_F(ReportTableTest, InvalidMarkerEmptyUnitMissingSeriesAndText) {
    const uint32_t t = Local(2024, 1, 2, 10);
    AddRecords(*log, "a", kX31, {{t, 0x7fff}});
    AddRecords(*log, "plain", kPlain, {{t, 5}});
    qdm_cell_t cell{t, 0};
    char note[8] = "a,\"b\"";
    ASSERT_EQ(0, qdm_record_append(log.get(), nullptr, "note", "t8|||1|4|||", &cell, note));
    Rows rows = Build({{"a", "plain", "gone", "note"}, 0, QDM_TIME_MAX, false});
    EXPECT_EQ((Rows{{T(10, 0, 0), "-", "0,5", "", "a,\"b\""}}), rows);
    auto columns = table->Columns();
    EXPECT_EQ("plain", columns[2].heading);
    EXPECT_TRUE(columns[3].missing);
    EXPECT_EQ("", columns[3].heading);
    EXPECT_EQ("note", columns[4].heading);
}

// A text channel wider than a value cell ("t20": a 4-byte time and 20
// text bytes) shows each record's text, a full one without a NUL included,
// merged by time with a value series.
TEST_F(ReportTableTest, AWideTextChannelShowsEachRecordsText) {
    const uint32_t t = Local(2024, 1, 2, 10);
    AddRecords(*log, "a", kX31, {{t, 215}, {t + 20, 216}});
    const char *const texts[] = {"door open", "01234567890123456789", ""};
    qdb_entry_t *e = nullptr;
    for (uint32_t i = 0; i < 3; i++) {
        char bytes[20] = {};
        std::memcpy(bytes, texts[i], std::min<size_t>(20, std::strlen(texts[i])));
        qdm_cell_t cell{t + 10 * i, 0};
        ASSERT_EQ(0, qdm_record_append(log.get(), &e, "memo", "t20||||6|4|||", &cell, bytes));
    }
    Rows rows = Build({{"a", "memo"}, 0, QDM_TIME_MAX, false});
    EXPECT_EQ((Rows{{T(10, 0, 0), "21,5", "door open"},
                    {T(10, 0, 10), "", "01234567890123456789"},
                    {T(10, 0, 20), "21,6", ""}}),
              rows);
    EXPECT_EQ("memo", table->Columns()[2].heading);
}

TEST_F(ReportTableTest, NoRecordInRangeGivesHeadingsAndNoRow) {
    AddRecords(*log, "a", kX31, {{Local(2024, 1, 2, 10), 1}});
    Rows rows = Build({{"a"}, Local(2024, 1, 3), Local(2024, 1, 4), false});
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(2u, table->Headings().size());
}

TEST_F(ReportTableTest, RecordsAppendedAfterTheBuildAreNotShown) {
    const uint32_t t = Local(2024, 1, 2, 10);
    AddRecords(*log, "a", kX31, {{t, 1}});
    Build({{"a"}, 0, QDM_TIME_MAX, false});
    AddRecords(*log, "a", kX31, {{t + 10, 2}});
    EXPECT_EQ(1u, table->RowCount());
    EXPECT_EQ("0,1", table->Row(0)[1]);
    EXPECT_TRUE(table->Row(1).empty());
}

using SeriesRecords = std::map<std::string, std::vector<std::pair<uint32_t, uint32_t>>>;

// The rows of a table with row numbers by a plain merge of the same
// records, each series' records filtered in order.
Rows PlainMerge(SeriesRecords &series, const std::vector<std::string> &names, uint32_t from, uint32_t to) {
    Rows expected;
    std::map<std::string, size_t> next;
    auto current = [&](const std::string &n) -> const std::pair<uint32_t, uint32_t> * {
        auto &r = series[n];
        while (next[n] < r.size() && r[next[n]].first < from) next[n]++;
        if (next[n] >= r.size() || r[next[n]].first > to) return nullptr;
        return &r[next[n]];
    };
    for (;;) {
        uint32_t t = UINT32_MAX;
        for (auto &n : names)
            if (auto *c = current(n)) t = std::min(t, c->first);
        if (t == UINT32_MAX) break;
        std::vector<std::string> row = {std::to_string(expected.size() + 1), qdm_format_time(t)};
        for (auto &n : names) {
            auto *c = current(n);
            if (c != nullptr && c->first == t) {
                qdm_cell_t cell{c->first, c->second};
                row.push_back(qdm_format_value(&cell, "x3.1", ','));
                next[n]++;
            } else {
                row.push_back("");
            }
        }
        expected.push_back(row);
    }
    return expected;
}

// Rows made on demand, in any order and across checkpoints, and walks over
// chosen rows, equal a plain merge of the same records.
TEST_F(ReportTableTest, RowsOnDemandEqualAPlainMerge) {
    std::mt19937 random(7);
    const uint32_t start = Local(2024, 3, 1);
    SeriesRecords series;
    for (const char *name : {"a", "b", "c"}) {
        uint32_t t = start;
        auto &records = series[name];
        for (int i = 0; i < 700; i++) {
            t += random() % 3 * 30;  // repeats, shared and own times
            records.push_back({t, static_cast<uint32_t>(random() % 500)});
        }
        AddRecords(*log, name, kX31, records);
    }
    const uint32_t from = start + 600, to = start + 20000;
    std::vector<std::string> names = {"a", "b", "c"};
    const Rows expected = PlainMerge(series, names, from, to);
    ASSERT_GT(expected.size(), 3 * ReportTable::kCheckpointRows);

    table = std::make_unique<ReportTable>(*log, options);
    table->Build({names, from, to, true});
    ASSERT_EQ(expected.size(), table->RowCount());
    std::vector<size_t> order(expected.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (size_t r : order) ASSERT_EQ(expected[r], table->Row(r)) << "row " << r;

    Rows all;
    table->ForEachRow(nullptr, [&](const std::vector<std::string> &cells) { all.push_back(cells); });
    EXPECT_EQ(expected, all);

    std::vector<size_t> chosen = {0, 1, 63, 64, 65, 200, 201, expected.size() - 1};
    Rows picked;
    table->ForEachRow(&chosen, [&](const std::vector<std::string> &cells) { picked.push_back(cells); });
    ASSERT_EQ(chosen.size(), picked.size());
    for (size_t i = 0; i < chosen.size(); i++) EXPECT_EQ(expected[chosen[i]], picked[i]);
}

// Series longer than the records read ahead at a time (1024) and tables
// longer than the blocks of made rows kept: every row the same whether it
// is shown, printed, saved or copied, all rows or chosen ones, however the
// walk meets the boundaries of those chunks.
TEST_F(ReportTableTest, LongSeriesGiveTheSameRowsEveryWay) {
    const uint32_t start = Local(2024, 3, 1);
    SeriesRecords series;
    // "a" every 10 s, "b" every 13 s: rows of both, of one and of the other.
    for (uint32_t i = 0; i < 3100; i++) series["a"].push_back({start + 10 * i, i % 1000});
    for (uint32_t i = 0; i < 2500; i++) series["b"].push_back({start + 13 * i, (7 * i) % 1000});
    AddRecords(*log, "a", kX31, series["a"]);
    AddRecords(*log, "b", kX31, series["b"]);
    const std::vector<std::string> names = {"a", "b"};
    const uint32_t from = start + 20, to = start + 31000;
    const Rows expected = PlainMerge(series, names, from, to);
    ASSERT_GT(expected.size(), 3000u);

    table = std::make_unique<ReportTable>(*log, options);
    table->Build({names, from, to, true});
    ASSERT_EQ(expected.size(), table->RowCount());
    // Every row the way out (print, save, copy) walks them.
    Rows all;
    table->ForEachRow(nullptr, [&](const std::vector<std::string> &cells) { all.push_back(cells); });
    ASSERT_EQ(expected.size(), all.size());
    for (size_t r = 0; r < all.size(); r++) ASSERT_EQ(expected[r], all[r]) << "row " << r;
    // Chosen rows around the boundaries of the chunks read ahead.
    std::vector<size_t> chosen;
    for (size_t r : {0, 1022, 1023, 1024, 1025, 1100, 1600, 2047, 2048, 2049, 2800})
        if (r < expected.size()) chosen.push_back(r);
    chosen.push_back(expected.size() - 1);
    Rows picked;
    table->ForEachRow(&chosen, [&](const std::vector<std::string> &cells) { picked.push_back(cells); });
    ASSERT_EQ(chosen.size(), picked.size());
    for (size_t i = 0; i < chosen.size(); i++) EXPECT_EQ(expected[chosen[i]], picked[i]) << "row " << chosen[i];
    // Rows as the list shows them: down the whole table, then back up past
    // the blocks kept.
    for (size_t r = 0; r < expected.size(); r++) ASSERT_EQ(expected[r], table->Row(r)) << "row " << r;
    for (size_t r = expected.size(); r-- > 0;) ASSERT_EQ(expected[r], table->Row(r)) << "row " << r;
    // The saved file and the clipboard hold the same rows.
    std::string text = "Nr;Czas i data;a [\xb0" "C];b [\xb0" "C]\r\n";
    for (const auto &row : expected) text += row[0] + ";" + row[1] + ";" + row[2] + ";" + row[3] + "\r\n";
    EXPECT_EQ(text, ReportClipboardText(*table));
    const std::string file = ReportFileText(*table, {';', ','}, ReportFileFormat::kText);
    const size_t line1025 = [&] {
        size_t at = 0;
        for (int i = 0; i < 1025; i++) at = file.find("\r\n", at) + 2;
        return at;
    }();
    const auto &row1025 = expected[1024];
    EXPECT_EQ(row1025[0] + ";\"" + row1025[1] + "\";\"" + row1025[2] + "\";\"" + row1025[3] + "\"\r\n",
              file.substr(line1025, file.find("\r\n", line1025) + 2 - line1025));
}

// A long run keeps the texts of narrow values; its rows read as rows made
// one at a time, invalid markers, signs and every type included.
TEST_F(ReportTableTest, LongRunsGiveTheSameCellsAsSingleRows) {
    const uint32_t start = Local(2024, 3, 1);
    std::vector<std::pair<uint32_t, uint32_t>> x, b, w;
    for (uint32_t i = 0; i < 6000; i++) {
        x.push_back({start + 10 * i, i % 97 == 0 ? 0x7fffu : static_cast<uint32_t>(static_cast<uint16_t>(i * 37 % 2000 - 1000))});
        b.push_back({start + 20 * i, i % 300});
        w.push_back({start + 15 * i, i * 11});
    }
    AddRecords(*log, "x", kX31, x);
    AddRecords(*log, "b", "b3|-||6|4|||0", b);
    AddRecords(*log, "w", "w5.2|%||6|4|||0", w);
    Rows single = Build({{"x", "b", "w"}, 0, QDM_TIME_MAX, true});
    ASSERT_GT(single.size(), 4096u);
    Rows run;
    table->ForEachRow(nullptr, [&](const std::vector<std::string> &cells) { run.push_back(cells); });
    EXPECT_EQ(single, run);
    EXPECT_EQ("-", single[0][2]);
    EXPECT_EQ("-96,3", single[1][2]);
}

TEST(ReportTimeText, FixedFormEqualsTheLogDataTimeTextAcrossDaylightSaving) {
    LogDataOptions options;
    ReportTimeText text(options);
    // Over the change to summer time and back, and a time before 1970.
    for (int64_t t = Local(2024, 3, 30); t < Local(2024, 4, 1); t += 599) ASSERT_EQ(qdm_format_time(t), text.Text(t));
    for (int64_t t = Local(2024, 10, 26); t < Local(2024, 10, 28); t += 599) ASSERT_EQ(qdm_format_time(t), text.Text(t));
    EXPECT_EQ("????.??.?? ??:??:??", text.Text(-1));
    options.date_time_text = [](int64_t) { return std::string("own"); };
    EXPECT_EQ("own", text.Text(0));
}

}  // namespace
