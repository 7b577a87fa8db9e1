#include <gtest/gtest.h>

#include "common/qdb/tests/qdb_test_util.h"
#include "qvxcwin/logdata/LogDataFileInfo.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

TEST(FileInfo, SizesAreTenthsOfAKilobyteCutOffWithAFixedPoint) {
    EXPECT_EQ("1.5 kB", FileSizeText(1536));
    EXPECT_EQ("0.9 kB", FileSizeText(1023));
    EXPECT_EQ("0.0 kB", FileSizeText(0));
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
    CLogData log;
    log.Open(path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &params);
    log.WriteText("name", "%s", "n");
    LogDataOptions options;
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
