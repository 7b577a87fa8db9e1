#include <gtest/gtest.h>

#include <cstring>

#include "common/err.h"
#include "server/drivers/onewire/tests/ow_fixture.h"
#include "server/drivers/reader/reader.h"
#include "server/drivers/reader/reader_tables.h"

namespace {

// A part that echoes what it is given and answers reads with a fixed byte.
class EchoPart : public SimOneWirePart {
public:
    explicit EchoPart(const uint8_t rom7[7]) { SetRom(rom7); }
    void Reset() override {}
    uint8_t Touch(uint8_t written) override { return written == 0xFF ? 0x3C : written; }
};

const uint8_t kRomA[7] = {0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};  // bit 10 clear
const uint8_t kRomB[7] = {0x21, 0x04, 0x00, 0x00, 0x00, 0x00, 0x02};  // bit 10 set, bit 20 clear
const uint8_t kRomC[7] = {0x21, 0x04, 0x10, 0x00, 0x00, 0x00, 0x03};  // bits 10 and 20 set

TEST_F(OwLineTest, DetectResetAndByteExchange) {
    EchoPart part(kRomA);
    master_.AddPart(&part);
    Connect(&ow_variant_ds1921, OW_INTERFACE_ADAPTER);
    ASSERT_EQ(0, ow_detect(&c_));
    EXPECT_EQ(OW_MODE_COMMAND, c_.mode);
    EXPECT_EQ(OW_SPEED_FLEXIBLE, c_.speed);
    EXPECT_TRUE(ow_touch_reset(&c_));
    // Skip ROM selects the part; 0xE3 must go out twice to stay a data byte.
    EXPECT_EQ(0xCC, ow_touch_byte(&c_, 0xCC));
    EXPECT_EQ(OW_MODE_DATA, c_.mode);
    EXPECT_TRUE(ow_write_byte(&c_, 0xE3));
    EXPECT_EQ(0x3C, ow_read_byte(&c_));
    uint8_t block[4] = {0xE3, 0xFF, 0xE3, 0x12};
    ASSERT_TRUE(ow_block(&c_, false, block, 4));
    const uint8_t want[4] = {0xE3, 0x3C, 0xE3, 0x12};
    EXPECT_EQ(0, memcmp(block, want, 4));
    // A reset from data mode leaves it first.
    EXPECT_TRUE(ow_touch_reset(&c_));
    EXPECT_EQ(OW_MODE_COMMAND, c_.mode);
}

TEST_F(OwLineTest, DetectionAfterDataModeAndWithoutPresence) {
    Connect(&ow_variant_ds1922, OW_INTERFACE_ADAPTER);
    ASSERT_EQ(0, ow_detect(&c_));
    EXPECT_FALSE(ow_touch_reset(&c_));
    EXPECT_EQ(0xAB, ow_touch_byte(&c_, 0xAB));
    // The break brings the master back from data mode.
    EXPECT_EQ(0, ow_detect(&c_));
    EXPECT_EQ(ERR_NO_DEVICE, ow_search(&c_));
    EXPECT_EQ(0, c_.search_in_progress);
    EXPECT_EQ(0, c_.found);
}

TEST_F(OwLineTest, OversizedBlockTouchesNoLine) {
    Connect(&ow_variant_ds1921, OW_INTERFACE_ADAPTER);
    uint8_t big[OW_BLOCK_MAX + 1] = {};
    uint64_t before = line_.BytesReceived();
    EXPECT_FALSE(ow_block(&c_, false, big, sizeof big));
    EXPECT_EQ(before, line_.BytesReceived());
}

TEST_F(OwLineTest, StrongPullupAndReturnToNormal) {
    EchoPart part(kRomA);
    master_.AddPart(&part);
    Connect(&ow_variant_ds1922, OW_INTERFACE_ADAPTER);
    ASSERT_EQ(0, ow_detect(&c_));
    ASSERT_TRUE(ow_touch_reset(&c_));
    EXPECT_TRUE(ow_write_byte_power(&c_, 0xA5));
    EXPECT_EQ(OW_LEVEL_STRONG_PULLUP, c_.level);
    EXPECT_EQ(0, ow_set_level(&c_, OW_LEVEL_NORMAL));
    EXPECT_EQ(OW_LEVEL_NORMAL, c_.level);
    EXPECT_TRUE(ow_write_byte_power(&c_, 0x5A));
    // A reset ends the pull-up first.
    EXPECT_TRUE(ow_touch_reset(&c_));
    EXPECT_EQ(OW_LEVEL_NORMAL, c_.level);
}

TEST_F(OwLineTest, SearchBetweenTwoParts) {
    EchoPart a(kRomA), b(kRomB);
    master_.AddPart(&a);
    master_.AddPart(&b);
    Connect(&ow_variant_ds1921, OW_INTERFACE_ADAPTER);
    ASSERT_EQ(0, ow_search(&c_));
    // First pass: 0 branch at bit 10; second: the 1 branch, the part alone.
    EXPECT_EQ(1, c_.found);
    EXPECT_EQ(0, memcmp(c_.rom, b.Rom(), 8));
    EXPECT_EQ(0, c_.last_discrepancy);
    EXPECT_TRUE(ow_access(&c_));
    EXPECT_EQ(0u, master_.ReaderCommands());
}

TEST_F(OwLineTest, SearchAmongThreePartsGoesOnNextTime) {
    EchoPart a(kRomA), b(kRomB), c(kRomC);
    master_.AddPart(&a);
    master_.AddPart(&b);
    master_.AddPart(&c);
    Connect(&ow_variant_ds1921, OW_INTERFACE_ADAPTER);
    ASSERT_EQ(0, ow_search(&c_));
    EXPECT_EQ(0, c_.found);
    EXPECT_EQ(21, c_.last_discrepancy);
    EXPECT_EQ(0, memcmp(c_.rom, b.Rom(), 8));
    ASSERT_EQ(0, ow_search(&c_));
    EXPECT_EQ(1, c_.found);
    EXPECT_EQ(0, memcmp(c_.rom, c.Rom(), 8));
}

TEST(OwBitAccess, ReadsAndWritesBits) {
    uint8_t buf[2] = {0, 0};
    EXPECT_EQ(1, ow_bit_access(true, 1, 9, buf));
    EXPECT_EQ(0x02, buf[1]);
    EXPECT_EQ(1, ow_bit_access(false, 0, 9, buf));
    EXPECT_EQ(0, ow_bit_access(false, 0, 8, buf));
    ow_bit_access(true, 0, 9, buf);
    EXPECT_EQ(0, buf[1]);
}

// The Kapsel reader's handshake before every search pass.
TEST_F(OwLineTest, SearchThroughTheReader) {
    EchoPart a(kRomA);
    master_.AddPart(&a);
    master_.SetReader(true, 0xBEEF, 1);  // misses the first probe
    Connect(&ow_variant_ds1921, OW_INTERFACE_READER);
    ASSERT_EQ(0, ow_search(&c_));
    EXPECT_EQ(1, c_.found);
    EXPECT_EQ(0xBEEF, c_.reader_id);
    EXPECT_EQ(7u, master_.ReaderCommands());
}

TEST_F(OwLineTest, ReaderFailuresAreNoDevice) {
    EchoPart a(kRomA);
    master_.AddPart(&a);
    master_.SetReader(true, 0x1234, 4);  // both attempts of both probes
    Connect(&ow_variant_ds1921, OW_INTERFACE_READER);
    c_.timeout_ms = 100;
    EXPECT_EQ(ERR_NO_DEVICE, ow_search(&c_));
    master_.SetReaderWrongAnswer(true);
    EXPECT_EQ(ERR_NO_DEVICE, ow_search(&c_));
    EXPECT_EQ(0, c_.found);
    master_.SetReaderWrongAnswer(false);
    EXPECT_EQ(0, ow_search(&c_));
    EXPECT_EQ(0x1234, c_.reader_id);
}

TEST(ReaderChallenge, ReservedValuesSendTheFixedPair) {
    uint8_t ch[2];
    reader_challenge(0x12345641, ch);
    EXPECT_EQ(0x41, ch[0]);
    EXPECT_EQ(0x41, ch[1]);
    for (uint8_t r : reader_tables::reserved) {
        reader_challenge(0x12345600 + r, ch);
        EXPECT_EQ(reader_tables::fixed_pair[0], ch[0]);
        EXPECT_EQ(reader_tables::fixed_pair[1], ch[1]);
    }
    uint8_t want[2];
    reader_tables::expected(0x01FF, 0x41, 0x41, want);
    EXPECT_EQ(reader_tables::answer(0x43), want[0]);  // (0x4141 + 0x01FF) >> 8
    EXPECT_EQ(reader_tables::answer(0x40), want[1]);  // 0xFF + 0x41
}

}  // namespace
