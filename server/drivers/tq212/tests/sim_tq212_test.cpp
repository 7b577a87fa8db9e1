// The TQ212 simulator seen by an independent Modbus client (libmodbus).
#include <gtest/gtest.h>

#include <modbus.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "sim/sim_tq212.h"

namespace {

// Shifts right with the reflected polynomial 0xA001 from a start of 0xFFFF, as Modbus RTU defines
// its CRC. It shares no code with libmodbus or the simulator, so an error in theirs cannot cancel
// out. No bytes at all give 0xFFFF.
uint16_t BitwiseCrc(const uint8_t *data, size_t size) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

class SimTq212Peer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, line_.Open());
        ASSERT_EQ(0, line_.Start(&device_));
        ctx_ = modbus_new_rtu(line_.SlavePath(), 19200, 'E', 8, 1);
        ASSERT_NE(nullptr, ctx_);
        modbus_set_slave(ctx_, 1);
        ASSERT_EQ(0, modbus_connect(ctx_)) << modbus_strerror(errno);
        modbus_set_response_timeout(ctx_, 1, 0);
    }
    // Runs even when an ASSERT cut SetUp short, so ctx_ may still be null here.
    void TearDown() override {
        if (ctx_ != nullptr) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
        line_.Stop();
    }
    // Declared before line_ and so destroyed after it, since line_ was given its address in Start.
    SimTq212 device_;
    SimLine line_;
    modbus_t *ctx_ = nullptr;
};

TEST_F(SimTq212Peer, InputRegistersHoldIdentityStateAndMeasurements) {
    device_.SetVersions(10003, 10004);
    device_.SetCurrentFile(17);
    device_.SetFloat(14, 21.5f);
    uint16_t r[18] = {};
    ASSERT_EQ(18, modbus_read_input_registers(ctx_, 0, 18, r)) << modbus_strerror(errno);
    EXPECT_EQ(0x212, r[0]);
    EXPECT_EQ(10003, r[1]);
    EXPECT_EQ(10004, r[3]);
    EXPECT_EQ(17, r[8]);
    // Low word first: 21.5f is 0x41AC0000, so register 14 holds 0x0000 and register 15 holds
    // 0x41AC.
    EXPECT_FLOAT_EQ(21.5f, modbus_get_float_cdab(r + 14));
    // Beyond the map: illegal data address.
    EXPECT_EQ(-1, modbus_read_input_registers(ctx_, 10, 9, r));
    // Nine registers from 10 end at 18, one past the 0 to 17 read above.
    EXPECT_EQ(EMBXILADD, errno);
}

TEST_F(SimTq212Peer, HoldingRegistersAndClockAreWrittenAndReadBack) {
    // The clock takes its low word first: registers 20 and 21 make 0x12345678, which Clock()
    // reports with kEpoch2000 added.
    const uint16_t values[3] = {0x5678, 0x1234, 3600};
    ASSERT_EQ(3, modbus_write_registers(ctx_, 20, 3, values)) << modbus_strerror(errno);
    EXPECT_EQ(0x12345678u + SimTq212::kEpoch2000, device_.Clock());
    uint16_t back[23] = {};
    ASSERT_EQ(23, modbus_read_registers(ctx_, 0, 23, back));
    EXPECT_EQ(0x5678, back[20]);
    EXPECT_EQ(0x1234, back[21]);
    EXPECT_EQ(3600, back[22]);
}

TEST_F(SimTq212Peer, CoilsStartStopAndClear) {
    device_.SetFile(5, SimTq212::File{15, false, false, 1000, {1, 2, 3}});
    // Taken before any coil is written: start, stop and clear together must raise it by exactly
    // one.
    const uint16_t generation = device_.Input(2);
    ASSERT_EQ(1, modbus_write_bit(ctx_, 11, 1));
    EXPECT_TRUE(device_.Running());
    ASSERT_EQ(1, modbus_write_bit(ctx_, 10, 1));
    EXPECT_FALSE(device_.Running());
    ASSERT_EQ(1, modbus_write_bit(ctx_, 12, 1));
    EXPECT_EQ(generation + 1, device_.Input(2));
    EXPECT_EQ(-1, modbus_write_bit(ctx_, 3, 1));
    EXPECT_EQ(EMBXILADD, errno);
}

TEST_F(SimTq212Peer, LogFilesAreFileRecordsOfType6) {
    SimTq212::File file;
    file.period_minutes = 5;
    file.flag_b = true;
    file.start_minutes = 0x010203;
    file.values = {250, 455, 251, 460, 252, 470};
    device_.SetFile(508, file);
    // Slave 1, function 20, 7 bytes to follow, reference type 6, file 0x01FC = 508, record 0, 64
    // registers. libmodbus appends the two CRC bytes, hence the 12 sent.
    const uint8_t request[] = {1, 20, 7, 6, 0x01, 0xFC, 0, 0, 0, 64};
    ASSERT_EQ(10 + 2, modbus_send_raw_request(ctx_, request, sizeof request));
    // libmodbus sizes no answer of function 20: the frame is read raw and
    // its CRC checked bit by bit here.
    uint8_t answer[135];
    size_t got = 0;
    const int fd = modbus_get_socket(ctx_);
    // One read may return only part of the frame, so the loop collects all 135 bytes: 5 of header,
    // 128 of data, 2 of CRC. A second without data fails the test instead of hanging it.
    while (got < sizeof answer) {
        pollfd p = {fd, POLLIN, 0};
        ASSERT_EQ(1, poll(&p, 1, 1000));
        const ssize_t n = read(fd, answer + got, sizeof answer - got);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    // The CRC travels low byte first and covers everything before it.
    EXPECT_EQ(BitwiseCrc(answer, 133), answer[133] | (answer[134] << 8));
    EXPECT_EQ(1, answer[0]);
    EXPECT_EQ(20, answer[1]);
    const uint8_t *bytes = answer + 5;
    EXPECT_EQ(130, answer[2]);
    EXPECT_EQ(6, answer[4]);
    EXPECT_EQ(5, bytes[0]);
    EXPECT_EQ(0x81, bytes[1]);
    // start_minutes 0x010203 is split: its top byte 0x01 is here, its low word 0x0203 in bytes 2
    // and 3.
    EXPECT_EQ(1, bytes[5]);
    EXPECT_EQ(2, bytes[2]);
    EXPECT_EQ(3, bytes[3]);
    EXPECT_EQ(3, bytes[4]);
    EXPECT_EQ(3, bytes[6]);
    EXPECT_EQ(3, bytes[7]);
    EXPECT_EQ(0, bytes[8]);
    EXPECT_EQ(250, bytes[9]);
    // Values are 16 bits, high byte first, from byte 8 on, so the sixth starts at 8 + 2 * 5 = 18.
    EXPECT_EQ(470 >> 8, bytes[18]);
    EXPECT_EQ(470 & 0xFF, bytes[19]);
}

}  // namespace
