/*
 * Checks what is reported about a log file: the counts of out-of-order and out-of-range records,
 * the size text, the names of check and cipher kinds, and the whole summary put together. Just the
 * last test needs a file on disk. It takes its expected values from the open log and from
 * FileSizeText, which an earlier test pins down with fixed numbers.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/qdb/tests/qdb_test_util.h"
#include "qvxcwin/logdata/LogDataFileInfo.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

// The series are read 1024 records at a time: a record earlier than the
// one before it is out of order also when the two lie in different chunks,
// and every record above the descriptor's maximum counts, in any chunk.
TEST(FileInfo, AnomaliesAreCountedAcrossChunks) {
    const struct {
        uint32_t back;  // the record moved back in time
        std::vector<uint32_t> high;  // the records above the maximum (5500)
        uint64_t out_of_order, out_of_range;
    } cases[] = {
        {1024, {1023, 1024}, 1, 2},
        {1023, {0, 2047, 2048, 2099}, 1, 4},
        {2048, {}, 1, 0},
        {0, {1100}, 0, 1},  // the first record has none before it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.back);
        auto log = MemoryLog();
        std::vector<std::pair<uint32_t, uint32_t>> records;
        for (uint32_t i = 0; i < 2100; i++) records.emplace_back(10000 + 10 * i, 215);
        // Records lie 10 s apart, so moving one back by 15 s puts it before its predecessor but
        // leaves its successor later: record 1024 goes from 20240 to 20225, behind 20230. That
        // makes exactly one record out of order, or none for index 0.
        records[c.back].first -= 15;
        for (uint32_t i : c.high) records[i].second = 5600;
        AddRecords(*log, "t", kX31, records);
        const LogDataAnomalies found = CountLogDataAnomalies(*log);
        EXPECT_EQ(c.out_of_order, found.out_of_order);
        EXPECT_EQ(c.out_of_range, found.out_of_range);
    }
}

TEST(FileInfo, SizesAreTenthsOfAKilobyteCutOffWithAFixedPoint) {
    EXPECT_EQ("1.5 kB", FileSizeText(1536));
    // 1023 bytes are 9.99 tenths; rounding would show 1.0, cutting off gives 0.9.
    EXPECT_EQ("0.9 kB", FileSizeText(1023));
    EXPECT_EQ("0.0 kB", FileSizeText(0));
    // A size past 32 bits must not wrap, neither itself nor when multiplied by ten for the tenths.
    EXPECT_EQ("4194304.0 kB", FileSizeText(uint64_t{1} << 32));
}

TEST(FileInfo, KindNames) {
    EXPECT_STREQ("-", CheckKindName(0));
    EXPECT_STREQ("MODULO 8BIT", CheckKindName(1));
    EXPECT_STREQ("SHA1", CheckKindName(7));
    EXPECT_STREQ("MDC2", CheckKindName(9));
    EXPECT_STREQ("?", CheckKindName(10));
    EXPECT_STREQ("-", CipherKindName(0));
    EXPECT_STREQ("DES (56 BIT)", CipherKindName(1));
    EXPECT_STREQ("BLOWFISH (128 BIT)", CipherKindName(2));
    EXPECT_STREQ("RC4 (128 BIT)", CipherKindName(3));
    EXPECT_STREQ("?", CipherKindName(4));
    // Choices count from 0 and have no entry for "none", so choice 6 is kind 7 and cipher choice 1
    // is kind 2. Outside the list a choice gives a null pointer, where a kind gives "?".
    EXPECT_STREQ("SHA1", CheckChoiceName(6));
    EXPECT_EQ(nullptr, CheckChoiceName(9));
    EXPECT_STREQ("BLOWFISH", CipherChoiceName(1));
    EXPECT_EQ(nullptr, CipherChoiceName(-1));
}

TEST(FileInfo, OfAnOpenFile) {
    TempDir dir;
    std::string path = dir.file("a.qdm");
    qdb_params_t params;
    qdb_params_default(&params);
    params.check_kind = 7;
    params.cipher_kind = 2;
    params.password = "x";
    // Declared after dir, so it is destroyed first, while its folder still exists.
    CLogData log;
    log.Open(path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &params);
    log.WriteText("name", "%s", "n");
    LogDataOptions options;
    // Read while the log is still open. Nothing may be written between this call and the checks,
    // as the expected size and times are taken from the file and header afterwards.
    LogDataFileInfo info = ReadLogDataFileInfo(log, options);
    EXPECT_EQ(path, info.name);
    EXPECT_EQ(FileSizeText(file_length(path)), info.size);
    EXPECT_EQ("QDB3." + std::to_string(log.prefix.version), info.type);
    EXPECT_EQ(qdm_format_time(log.header.created), info.created);
    EXPECT_EQ(qdm_format_time(log.header.modified), info.modified);
    EXPECT_EQ("SHA1", info.check);
    EXPECT_EQ("BLOWFISH (128 BIT)", info.cipher);
    EXPECT_EQ(std::to_string(log.header.block_size) + " B", info.block);
    EXPECT_EQ("0 B", info.free);
}

}  // namespace
