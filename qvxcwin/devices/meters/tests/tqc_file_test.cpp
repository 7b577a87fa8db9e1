// Calibration data files: layouts, CRC and the refusals, checked against
// images written out here byte by byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qvxcwin/devices/meters/TqcFile.h"

namespace {

// Each byte holds its own index, so a block that is shifted, cut or reordered no longer compares
// equal. The longest block here is 128 bytes, short of the 256 at which the values would start
// again from 0.
std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i);
    return data;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// One row for each file kind. file_size counts the tag without a terminating zero, the block and
// two CRC bytes: for "tq231" that is 5 + 64 + 2 = 71, so the block length need not be listed.
struct KindCase {
    TqcKind kind;
    const char *tag;
    size_t file_size;
    uint16_t crc;  // over the tag and a block counting 0, 1, 2, ...
};

// Sizes from the file table; CRCs from CRC-16/MODBUS computed apart.
const KindCase kKinds[] = {
    {TqcKind::Tq231Panel, "tq231", 71, 0xC33A},         {TqcKind::Tq231Probe, "tq23x", 55, 0x0E9A},
    {TqcKind::Tq241Panel, "tq241", 71, 0x6E8B},         {TqcKind::Tq246Panel, "tq246", 71, 0x5E19},
    {TqcKind::Tq246Probe, "tq246x", 56, 0x462F},        {TqcKind::Tq246Bluetooth, "tq246b", 131, 0x71C7},
    {TqcKind::Tq251Panel, "tq251", 71, 0xBADA},         {TqcKind::Tq251Probe, "tq25x", 71, 0x275D},
    {TqcKind::Tq251v2Panel, "tq251v2", 73, 0x79F4},     {TqcKind::Tq251v2Probe, "tq251v2x", 138, 0xE14E},
    {TqcKind::Tq251v2Bluetooth, "tq251v2b", 133, 0x31AF},
};

// Gives each test a new empty folder of its own and removes it with everything in it afterwards,
// so a test may count the folder's entries or leave odd file types behind.
class TqcFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/tqc_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char *name) const { return dir_ + "/" + name; }
    void Write(const std::string &path, const std::vector<uint8_t> &bytes) const {
        // The stream is a temporary: it is closed, and so flushed, at the end of this statement,
        // before a test reads the file back.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    std::string dir_;
};

}  // namespace

// The digits 1 to 9 as text are the customary check input of CRC catalogues. It pins the algorithm
// by itself, apart from the file layouts tested below.
TEST(TqcCrc, HasTheModbusCheckValue) { EXPECT_EQ(TqcCrc(Bytes("123456789")), 0x4B37); }

TEST(TqcCodec, EveryKindIsItsTagItsBlockAndTheCrcHighByteFirst) {
    // A kind added to the layouts without a row in kKinds fails here instead of going untested.
    ASSERT_EQ(TqcLayouts().size(), std::size(kKinds));
    for (const KindCase &c : kKinds) {
        SCOPED_TRACE(c.tag);
        // What remains of the file once the tag and the CRC are taken off: 71 - 5 - 2 = 64 bytes
        // for "tq231", 138 - 8 - 2 = 128 for "tq251v2x".
        const std::vector<uint8_t> data = Counting(c.file_size - std::strlen(c.tag) - 2);
        std::vector<uint8_t> expected = Bytes(c.tag);
        expected.insert(expected.end(), data.begin(), data.end());
        // 0xC33A is stored as C3 then 3A, the reverse of the order in which Modbus frames carry
        // the same CRC.
        expected.push_back(static_cast<uint8_t>(c.crc >> 8));
        expected.push_back(static_cast<uint8_t>(c.crc & 0xFF));

        EXPECT_EQ(TqcEncode(c.kind, data), expected);
        std::vector<uint8_t> back;
        ASSERT_EQ(TqcDecode(c.kind, expected, back), TqcResult::Ok);
        EXPECT_EQ(back, data);
    }
}

TEST(TqcCodec, RefusesInTheOrderSizeTagCrcAndKeepsTheData) {
    const std::vector<uint8_t> good = TqcEncode(TqcKind::Tq231Panel, Counting(64));
    const std::vector<uint8_t> kept = {1, 2, 3};
    // Decodes into a vector that already holds something and checks that it comes back untouched.
    // It therefore serves refusals only: a successful decode would replace the data and fail the
    // comparison.
    auto decode = [&](TqcKind kind, const std::vector<uint8_t> &file) {
        std::vector<uint8_t> data = kept;
        const TqcResult result = TqcDecode(kind, file, data);
        EXPECT_EQ(data, kept);
        return result;
    };

    EXPECT_EQ(decode(TqcKind::Tq231Panel, {}), TqcResult::WrongSize);
    // A probe file (55 bytes) offered to a panel dialog (71).
    EXPECT_EQ(decode(TqcKind::Tq231Panel, TqcEncode(TqcKind::Tq231Probe, Counting(48))), TqcResult::WrongSize);
    // A TQ-251v2 panel file starts with "tq251" and is 73 bytes: another kind.
    EXPECT_EQ(decode(TqcKind::Tq251Panel, TqcEncode(TqcKind::Tq251v2Panel, Counting(64))), TqcResult::WrongSize);
    // The first 71 bytes are still a good file, so this shows that the size must match exactly and
    // is not just a minimum.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_EQ(decode(TqcKind::Tq231Panel, longer), TqcResult::WrongSize);

    // The CRC stays as it was, and a wrong tag and a wrong CRC give the same result. In the TQ-241
    // case below the CRC does fit its file, so there the tag alone has to cause the refusal.
    std::vector<uint8_t> capitals = good;
    std::copy_n("TQ231", 5, capitals.begin());
    EXPECT_EQ(decode(TqcKind::Tq231Panel, capitals), TqcResult::WrongData);
    // Same size, other tag.
    EXPECT_EQ(decode(TqcKind::Tq241Panel, good), TqcResult::WrongData);

    // One bit is flipped in each byte in turn: 0 to 4 are the tag, 5 to 68 the block, 69 and 70
    // the CRC itself. A CRC-16 detects every single-bit change, so no position may pass.
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> changed = good;
        changed[i] ^= 0x01;
        EXPECT_EQ(decode(TqcKind::Tq231Panel, changed), TqcResult::WrongData) << "byte " << i;
    }
}

// The text fills bytes 0 to 120 and the number bytes 121 and 122. The number is low byte first
// although the file's CRC is high byte first, so the two must not share a byte order.
TEST(TqcCodec, BluetoothDataIsTheTextThenTheSerialNumberLowByteFirst) {
    std::array<uint8_t, kTqcBluetoothText> text{};
    std::copy_n("BT-MODULE", 9, text.begin());
    const std::vector<uint8_t> data = TqcBluetoothData(text, 0x1234);
    ASSERT_EQ(data.size(), 123u);
    EXPECT_EQ(data[121], 0x34);
    EXPECT_EQ(data[122], 0x12);
    const std::vector<uint8_t> file = TqcEncode(TqcKind::Tq246Bluetooth, data);
    // The six characters of the tag "tq246b" come before the block and move each of its offsets by
    // 6.
    EXPECT_EQ(file[6 + 121], 0x34);
    EXPECT_EQ(file[6 + 122], 0x12);

    std::array<uint8_t, kTqcBluetoothText> text_back{};
    uint16_t serial = 0;
    TqcBluetoothSplit(data, text_back, serial);
    // Compares the whole array, so the zeros after the nine characters have to survive as well.
    EXPECT_EQ(text_back, text);
    EXPECT_EQ(serial, 0x1234);
}

TEST_F(TqcFiles, SaveAndLoadGiveTheSameBlock) {
    const std::vector<uint8_t> block = Counting(48);
    // Probe files of the TQ-246 do not say which input they came from: one
    // kind serves both.
    const std::string path = Path("t2.tqc");
    ASSERT_EQ(TqcSave(TqcKind::Tq246Probe, path, block), TqcResult::Ok);
    EXPECT_EQ(std::filesystem::file_size(path), 56u);
    std::vector<uint8_t> back;
    ASSERT_EQ(TqcLoad(TqcKind::Tq246Probe, path, back), TqcResult::Ok);
    EXPECT_EQ(back, block);
}

TEST_F(TqcFiles, LoadRefusalsLeaveTheDataAlone) {
    const std::vector<uint8_t> kept = {9, 9};
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        TqcResult result;
    };
    std::vector<uint8_t> corrupt = TqcEncode(TqcKind::Tq251Panel, Counting(64));
    // Byte 20 lies inside the block, after the five-byte tag. Size and tag stay right, so the file
    // gets as far as the CRC check.
    corrupt[20] ^= 0x80;
    const Case cases[] = {
        {"empty.tqc", {}, TqcResult::WrongSize},
        {"short.tqc", TqcEncode(TqcKind::Tq231Probe, Counting(48)), TqcResult::WrongSize},
        {"v2.tqc", TqcEncode(TqcKind::Tq251v2Panel, Counting(64)), TqcResult::WrongSize},
        {"corrupt.tqc", corrupt, TqcResult::WrongData},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(Path(c.name), c.bytes);
        std::vector<uint8_t> data = kept;
        EXPECT_EQ(TqcLoad(TqcKind::Tq251Panel, Path(c.name), data), c.result);
        EXPECT_EQ(data, kept);
    }
    std::vector<uint8_t> data = kept;
    EXPECT_EQ(TqcLoad(TqcKind::Tq251Panel, Path("missing.tqc"), data), TqcResult::CannotOpen);
    // A folder counts as something that cannot be opened, whereas the FIFO in the next test is
    // refused for its size.
    EXPECT_EQ(TqcLoad(TqcKind::Tq251Panel, dir_, data), TqcResult::CannotOpen);
    EXPECT_EQ(data, kept);
}

// A plain open of a FIFO for reading blocks until somebody opens it for writing. Nobody does here,
// so a loader that waited would hang the test rather than fail it.
TEST_F(TqcFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo = Path("pipe.tqc");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> data;
    EXPECT_EQ(TqcLoad(TqcKind::Tq231Panel, fifo, data), TqcResult::WrongSize);
}

TEST_F(TqcFiles, AFailedSaveLeavesTheOldFileAndNoTemporaryOne) {
    const std::string path = Path("kept.tqc");
    const std::vector<uint8_t> old_image = TqcEncode(TqcKind::Tq231Panel, Counting(64));
    Write(path, old_image);
    EXPECT_EQ(TqcSave(TqcKind::Tq231Panel, Path("no-such-folder/x.tqc"), Counting(64)), TqcResult::CannotCreate);
    // Root may write to a read-only file, so the refusal can only be expected of an ordinary user.
    if (geteuid() != 0) {
        // Renaming a new file over an old one needs write permission on the folder only, so the
        // old file's own mode has to be respected separately.
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        EXPECT_EQ(TqcSave(TqcKind::Tq231Panel, path, std::vector<uint8_t>(64, 0xEE)), TqcResult::CannotCreate);
    }
    std::vector<uint8_t> back;
    ASSERT_EQ(TqcLoad(TqcKind::Tq231Panel, path, back), TqcResult::Ok);
    EXPECT_EQ(back, Counting(64));
    // Only kept.tqc may remain; a temporary file left by either failed save would raise the count.
    size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(TqcPath, AppendsTheExtensionOnlyToANameWithoutOne) {
    // The extension is looked for in the last path component only, and in either case of letters.
    // A leading dot starts a name and a final dot is kept as part of it, hence "panel..tqc".
    const std::pair<const char *, const char *> cases[] = {
        {"/data/panel", "/data/panel.tqc"},   {"/data/panel.tqc", "/data/panel.tqc"},
        {"/data/panel.TQC", "/data/panel.TQC"}, {"/data.d/panel", "/data.d/panel.tqc"},
        {"/data/.hidden", "/data/.hidden.tqc"}, {"/data/panel.", "/data/panel..tqc"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(TqcPathWithExtension(in), out) << in;
}
