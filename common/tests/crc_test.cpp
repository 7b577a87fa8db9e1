#include "common/crc16.h"
#include "common/crc8.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char kCheck[] = "123456789";

uint16_t crc16_1wire_of(const void *data, size_t n, uint16_t start)
{
    uint16_t state;
    crc16_init(&state, start);
    for (size_t i = 0; i < n; i++)
        crc16_1wire_update(&state, static_cast<const uint8_t *>(data)[i]);
    return state;
}

uint16_t crc16_ccitt_of(const void *data, size_t n, uint16_t start)
{
    uint16_t state;
    crc16_init(&state, start);
    for (size_t i = 0; i < n; i++)
        crc16_ccitt_update(&state, static_cast<const uint8_t *>(data)[i]);
    return state;
}

uint8_t crc8_of(const void *data, size_t n, uint8_t start)
{
    crc_state_t rec{};
    crc8_init(&rec, start);
    for (size_t i = 0; i < n; i++)
        crc8_1wire_update(&rec, static_cast<const uint8_t *>(data)[i]);
    return rec.crc8;
}

}  // namespace

TEST(Crc, CheckValuesOverTheNineDigits)
{
    EXPECT_EQ(0xBB3D, crc16_1wire_of(kCheck, 9, 0));       // CRC-16/ARC
    EXPECT_EQ(0x4B37, crc16_1wire_of(kCheck, 9, 0xFFFF));  // CRC-16/MODBUS
    EXPECT_EQ(0x29B1, crc16_ccitt_of(kCheck, 9, 0xFFFF));  // CRC-16/CCITT-FALSE
    EXPECT_EQ(0x31C3, crc16_ccitt_of(kCheck, 9, 0));       // CRC-16/XMODEM
    EXPECT_EQ(0xA1, crc8_of(kCheck, 9, 0));                // CRC-8/MAXIM
}

TEST(Crc, Crc8OfDeviceCommandsAndRomIds)
{
    // ASCII command framing: start 0xFF over the command and its ':'.
    EXPECT_EQ(0x5E, crc8_of("VR:", 3, 0xFF));
    EXPECT_EQ(0x81, crc8_of("BH:", 3, 0xFF));
    // A 1-Wire ROM id ends with the CRC-8 of its first seven bytes, so the
    // CRC over all eight is 0.
    const uint8_t rom[8] = {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2};
    EXPECT_EQ(0xA2, crc8_of(rom, 7, 0));
    EXPECT_EQ(0, crc8_of(rom, 8, 0));
}

TEST(Crc, SharedRecordKeepsBothStatesApart)
{
    crc_state_t rec{};
    crc16_init(&rec.crc16, 0xFFFF);
    crc8_init(&rec, 0);
    for (int i = 0; i < 9; i++) {
        crc16_1wire_update(&rec.crc16, static_cast<uint8_t>(kCheck[i]));
        EXPECT_EQ(crc8_1wire_update(&rec, static_cast<uint8_t>(kCheck[i])), rec.crc8);
    }
    EXPECT_EQ(0x4B37, rec.crc16);
    EXPECT_EQ(0xA1, rec.crc8);
}

TEST(Crc, Crc16AppendedLowByteFirstChecksToZero)
{
    // What the 1-Wire memory reads and Modbus frames rely on.
    uint8_t frame[11];
    std::memcpy(frame, kCheck, 9);
    uint16_t crc = crc16_1wire_of(frame, 9, 0xFFFF);
    frame[9] = static_cast<uint8_t>(crc);
    frame[10] = static_cast<uint8_t>(crc >> 8);
    EXPECT_EQ(0, crc16_1wire_of(frame, 11, 0xFFFF));
    // The CCITT CRC runs high bit first: appended high byte first.
    crc = crc16_ccitt_of(frame, 9, 0xFFFF);
    frame[9] = static_cast<uint8_t>(crc >> 8);
    frame[10] = static_cast<uint8_t>(crc);
    EXPECT_EQ(0, crc16_ccitt_of(frame, 11, 0xFFFF));
}

TEST(Crc, CcittFalseOverBytesAndSealedFrames)
{
    const auto *digits = reinterpret_cast<const uint8_t *>(kCheck);
    EXPECT_EQ(0x29B1, crc16_ccitt_false(digits, 9));
    EXPECT_EQ(0xFFFF, crc16_ccitt_false(digits, 0));
    uint8_t frame[11] = {};
    std::memcpy(frame, kCheck, 9);
    crc16_ccitt_false_seal(frame, sizeof frame);
    EXPECT_EQ(0x29, frame[9]);
    EXPECT_EQ(0xB1, frame[10]);
    EXPECT_EQ(0, crc16_ccitt_false(frame, sizeof frame));
    uint8_t empty[2] = {0x55, 0x55};  // nothing before the CRC
    crc16_ccitt_false_seal(empty, sizeof empty);
    EXPECT_EQ(0xFF, empty[0]);
    EXPECT_EQ(0xFF, empty[1]);
}

TEST(Crc, CcittReturnsTheStoredState)
{
    uint16_t state = 0xFFFF;
    uint16_t returned = crc16_ccitt_update(&state, '1');
    EXPECT_EQ(state, returned);
    EXPECT_NE(0xFFFF, state);
}
