#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/comm/ftdi.h"
#include "common/tests/test_wait.h"
#include "ftdi_tree_helper.h"
#include "sim/sim_line.h"

namespace {

class Quiet : public SimDevice {
public:
    void OnReceive(SimLine &, const uint8_t *, size_t) override {}
};

class Ftdi : public ::testing::Test {
protected:
    void SetUp() override {
        for (SimLine &line : lines_) {
            ASSERT_EQ(0, line.Open());
            ASSERT_EQ(0, line.Start(&quiet_));
        }
        // Two converters of one description, one of another, and a
        // converter of another maker on the same bus.
        tree_.AddDevice("1-1", "QELTRO TQ-212", "FT01", {{"ttyUSB0", lines_[0].SlavePath()}});
        tree_.AddDevice("1-2", "QELTRO TQ-212", "FT02", {{"ttyUSB1", lines_[1].SlavePath()}});
        tree_.AddDevice("1-3", "1Wire", "FT03", {{"ttyUSB2", lines_[2].SlavePath()}});
        tree_.AddDevice("1-4", "QELTRO TQ-212", "CP01", {{"ttyUSB3", lines_[3].SlavePath()}}, "cp210x");
        tree_.Use();
    }
    void TearDown() override {
        for (SimLine &line : lines_) line.Stop();
    }
    std::vector<FT_DEVICE_LIST_INFO_NODE> List() {
        uint32_t n = 0;
        EXPECT_EQ(FT_OK, FT_CreateDeviceInfoList(&n));
        std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(n);
        EXPECT_EQ(FT_OK, FT_GetDeviceInfoList(nodes.data(), &n));
        nodes.resize(n);
        return nodes;
    }
    // Bytes the device behind each line has received so far.
    void WaitReceived(SimLine &line, uint64_t count) {
        for (int i = 0; i < 2000 && line.BytesReceived() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(count, line.BytesReceived());
    }

    Quiet quiet_;
    SimLine lines_[4];
    FtdiTree tree_;
};

TEST_F(Ftdi, ListsTheConvertersOfTheFtdiDriverInBusOrder) {
    auto nodes = List();
    ASSERT_EQ(3u, nodes.size());
    const char *expected[][2] = {{"QELTRO TQ-212", "FT01"}, {"QELTRO TQ-212", "FT02"}, {"1Wire", "FT03"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(expected[i][0], nodes[i].Description);
        EXPECT_STREQ(expected[i][1], nodes[i].SerialNumber);
        EXPECT_EQ(0x04036001u, nodes[i].ID);
        EXPECT_EQ(static_cast<uint32_t>(FT_DEVICE_232R), nodes[i].Type);
        EXPECT_EQ(0u, nodes[i].Flags);
        EXPECT_EQ(nullptr, nodes[i].ftHandle);
    }
    // The caller's array bounds what is copied.
    FT_DEVICE_LIST_INFO_NODE one[1];
    uint32_t n = 1;
    EXPECT_EQ(FT_OK, FT_GetDeviceInfoList(one, &n));
    EXPECT_EQ(1u, n);
}

TEST_F(Ftdi, EachPositionReachesItsOwnTerminal) {
    ASSERT_EQ(3u, List().size());
    for (int position = 0; position < 3; ++position) {
        FT_HANDLE h = nullptr;
        ASSERT_EQ(FT_OK, FT_Open(position, &h));
        uint8_t byte = 0x55;
        uint32_t done = 0;
        ASSERT_EQ(FT_OK, FT_SetTimeouts(h, 100, 100));
        ASSERT_EQ(FT_OK, FT_Write(h, &byte, 1, &done));
        EXPECT_EQ(1u, done);
        WaitReceived(lines_[position], 1);
        EXPECT_EQ(FT_OK, FT_Close(h));
    }
    EXPECT_EQ(0u, lines_[3].BytesReceived());
    FT_HANDLE h = nullptr;
    EXPECT_EQ(FT_DEVICE_NOT_FOUND, FT_Open(3, &h));
    EXPECT_EQ(FT_DEVICE_NOT_FOUND, FT_Open(-1, &h));
    EXPECT_EQ(nullptr, h);
}

TEST_F(Ftdi, DevicesOpenHereOrElsewhereAreFlagged) {
    Holder other(lines_[1].SlavePath());
    ASSERT_EQ(3u, List().size());
    FT_HANDLE mine = nullptr;
    ASSERT_EQ(FT_OK, FT_Open(0, &mine));
    auto nodes = List();
    EXPECT_EQ(static_cast<uint32_t>(FT_FLAGS_OPENED), nodes[0].Flags);
    EXPECT_EQ(mine, nodes[0].ftHandle);
    EXPECT_EQ(static_cast<uint32_t>(FT_FLAGS_OPENED), nodes[1].Flags);
    EXPECT_EQ(nullptr, nodes[1].ftHandle);
    EXPECT_EQ(0u, nodes[2].Flags);
    // A device is open once.
    FT_HANDLE again = nullptr;
    EXPECT_EQ(FT_DEVICE_NOT_OPENED, FT_Open(0, &again));
    EXPECT_EQ(FT_OK, FT_Close(mine));
    EXPECT_EQ(FT_INVALID_HANDLE, FT_Close(mine));
    EXPECT_EQ(0u, List()[0].Flags);
}

TEST(FtdiTreeOnly, MultiPortChipsNameEachPortByLetter) {
    SimLine a, b;
    ASSERT_EQ(0, a.Open());
    ASSERT_EQ(0, b.Open());
    FtdiTree tree;
    tree.AddDevice("2-1", "Dual RS232-HS", "FT77", {{"ttyUSB4", a.SlavePath()}, {"ttyUSB5", b.SlavePath()}});
    tree.Use();
    uint32_t n = 0;
    ASSERT_EQ(FT_OK, FT_CreateDeviceInfoList(&n));
    ASSERT_EQ(2u, n);
    FT_DEVICE_LIST_INFO_NODE nodes[2];
    ASSERT_EQ(FT_OK, FT_GetDeviceInfoList(nodes, &n));
    EXPECT_STREQ("Dual RS232-HS A", nodes[0].Description);
    EXPECT_STREQ("Dual RS232-HS B", nodes[1].Description);
    EXPECT_STREQ("FT77A", nodes[0].SerialNumber);
    EXPECT_EQ(static_cast<uint32_t>(FT_DEVICE_2232H), nodes[0].Type);
    EXPECT_NE(nodes[0].LocId, nodes[1].LocId);
}

TEST_F(Ftdi, LineSettingsReachTheTerminal) {
    ASSERT_EQ(3u, List().size());
    FT_HANDLE h = nullptr;
    ASSERT_EQ(FT_OK, FT_Open(0, &h));
    EXPECT_EQ(FT_OK, FT_SetChars(h, 0, 0, 0, 0));
    EXPECT_EQ(FT_NOT_SUPPORTED, FT_SetChars(h, 0x0D, 1, 0, 0));
    EXPECT_EQ(FT_OK, FT_SetBaudRate(h, 19200));
    EXPECT_EQ(FT_OK, FT_SetDataCharacteristics(h, FT_BITS_7, FT_STOP_BITS_2, FT_PARITY_EVEN));
    EXPECT_EQ(FT_OK, FT_SetFlowControl(h, FT_FLOW_RTS_CTS, 0, 0));
    // Unchanged settings go again without complaint.
    EXPECT_EQ(FT_OK, FT_SetDataCharacteristics(h, FT_BITS_7, FT_STOP_BITS_2, FT_PARITY_EVEN));
    int fd = open(lines_[0].SlavePath(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    struct termios t;
    ASSERT_EQ(0, tcgetattr(fd, &t));
    EXPECT_EQ(static_cast<speed_t>(B19200), cfgetospeed(&t));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(t.c_iflag & (IXON | ICRNL));
    EXPECT_EQ(FT_OK, FT_SetBaudRate(h, 9600));
    EXPECT_EQ(FT_OK, FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE));
    EXPECT_EQ(FT_OK, FT_SetFlowControl(h, FT_FLOW_DTR_DSR, 0, 0));
    ASSERT_EQ(0, tcgetattr(fd, &t));
    EXPECT_EQ(static_cast<speed_t>(B9600), cfgetospeed(&t));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    close(fd);
    // What the converters cannot do.
    EXPECT_EQ(FT_INVALID_BAUD_RATE, FT_SetBaudRate(h, 12345));
    EXPECT_EQ(FT_INVALID_PARAMETER, FT_SetDataCharacteristics(h, 6, FT_STOP_BITS_1, FT_PARITY_NONE));
    EXPECT_EQ(FT_INVALID_PARAMETER, FT_SetDataCharacteristics(h, FT_BITS_8, 1, FT_PARITY_NONE));
    EXPECT_EQ(FT_INVALID_PARAMETER, FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, 3));
    EXPECT_EQ(FT_INVALID_PARAMETER, FT_SetFlowControl(h, 0x400, 0, 0));
    EXPECT_EQ(FT_INVALID_PARAMETER, FT_Purge(h, 0));
    EXPECT_EQ(FT_OK, FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX));
    // A pseudo-terminal has no modem lines: nothing to do, no failure.
    EXPECT_EQ(FT_OK, FT_SetDtr(h));
    EXPECT_EQ(FT_OK, FT_ClrRts(h));
    EXPECT_EQ(FT_OK, FT_SetBreakOn(h));
    EXPECT_EQ(FT_OK, FT_SetBreakOff(h));
    EXPECT_EQ(FT_OK, FT_Close(h));
    EXPECT_EQ(FT_INVALID_HANDLE, FT_SetBaudRate(h, 9600));
}

TEST_F(Ftdi, ReadsEndAtTheirTimeOutAndZeroNeverWaits) {
    ASSERT_EQ(3u, List().size());
    FT_HANDLE h = nullptr;
    ASSERT_EQ(FT_OK, FT_Open(0, &h));
    uint8_t buf[8] = {};
    uint32_t done = 99;
    // Time-outs of 0 after open: what is there, at once.
    EXPECT_EQ(FT_OK, FT_Read(h, buf, 4, &done));
    EXPECT_EQ(0u, done);
    lines_[0].Send("ab", 2);
    for (int i = 0; i < 2000 && done < 2; ++i) {
        uint32_t more = 0;
        ASSERT_EQ(FT_OK, FT_Read(h, buf + done, 4 - done, &more));
        done += more;
        if (done < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(0, memcmp(buf, "ab", 2));
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h, 30, 30));
    lines_[0].Send("cde", 3);
    EXPECT_EQ(FT_OK, FT_Read(h, buf, 3, &done));
    EXPECT_EQ(3u, done);
    EXPECT_EQ(0, memcmp(buf, "cde", 3));
    EXPECT_EQ(FT_OK, FT_Read(h, buf, 3, &done));
    EXPECT_EQ(0u, done);
    EXPECT_EQ(FT_OK, FT_Close(h));
}

TEST_F(Ftdi, CancelEndsAReadWithoutLimitAndEveryLaterOne) {
    ASSERT_EQ(3u, List().size());
    FT_HANDLE h = nullptr;
    ASSERT_EQ(FT_OK, FT_Open(0, &h));
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h, FT_WAIT_FOREVER, FT_WAIT_FOREVER));
    FT_STATUS status = FT_OK;
    ThreadId reader_id{0};
    std::thread reader([&] {
        publish_thread_id(reader_id);
        uint8_t buf[4];
        uint32_t done = 0;
        status = FT_Read(h, buf, 4, &done);
    });
    // Cancelled once the read waits on the line.
    EXPECT_TRUE(thread_blocks_in(reader_id, SYS_ppoll));
    ftdi_cancel(h);
    reader.join();
    EXPECT_EQ(FT_IO_ERROR, status);
    uint8_t byte = 0;
    uint32_t done = 0;
    EXPECT_EQ(FT_IO_ERROR, FT_Write(h, &byte, 1, &done));
    EXPECT_EQ(FT_OK, FT_Close(h));
    ftdi_cancel(h);  // closed meanwhile: nothing happens
}

TEST_F(Ftdi, AVanishedConverterGivesAnInputOutputError) {
    ASSERT_EQ(3u, List().size());
    FT_HANDLE h = nullptr;
    ASSERT_EQ(FT_OK, FT_Open(2, &h));
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h, 1000, 1000));
    lines_[2].~SimLine();
    new (&lines_[2]) SimLine();
    uint8_t buf[4];
    uint32_t done = 0;
    EXPECT_EQ(FT_IO_ERROR, FT_Read(h, buf, 4, &done));
    EXPECT_EQ(FT_OK, FT_Close(h));
}

}  // namespace
