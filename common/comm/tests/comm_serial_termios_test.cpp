/*
 * Checks the conversion between serial settings and termios purely in memory, without opening a
 * port. Most tests start from cooked(), whose flags are largely the opposite of a raw line, so a
 * flag the conversion forgets to change shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sys/ioctl.h>

#include "common/comm/comm_serial_termios.h"
#include "common/err.h"

namespace {

struct termios cooked() {
    struct termios t;
    // Leaves no field undefined, since the refusal test compares the whole structure byte by byte.
    memset(&t, 0, sizeof t);
    t.c_iflag = ICRNL | IXON | INPCK | ISTRIP;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ECHO | ICANON | ISIG;
    t.c_cflag = CS7 | PARENB | CRTSCTS;
    cfsetispeed(&t, B300);
    cfsetospeed(&t, B300);
    return t;
}

TEST(CommSerialTermios, SettingsRoundTrip) {
    const comm_serial_settings_t cases[] = {
        {9600, 3, 0, 0, 1}, {19200, 3, 1, 0, 1}, {115200, 2, 2, 1, 3},
        {1200, 0, 0, 0, 1}, {4000000, 1, 1, 1, 1},
    };
    for (const comm_serial_settings_t &s : cases) {
        SCOPED_TRACE(s.baud);
        struct termios t = cooked();
        ASSERT_EQ(0, comm_serial_settings_to_termios(&s, &t));
        comm_serial_settings_t back;
        // With -1 for the modem lines, flow is expected from the handshake flag alone: 3 comes
        // back as 3, while 1 comes back as 0.
        comm_serial_settings_from_termios(&t, -1, &back);
        EXPECT_EQ(s.baud, back.baud);
        EXPECT_EQ(s.data_bits, back.data_bits);
        EXPECT_EQ(s.parity, back.parity);
        EXPECT_EQ(s.stop_bits, back.stop_bits);
        EXPECT_EQ(s.flow == 3 ? 3 : 0, back.flow);
    }
}

TEST(CommSerialTermios, RawBinaryLine) {
    struct termios t = cooked();
    comm_serial_settings_t s = {9600, 3, 0, 0, 1};
    ASSERT_EQ(0, comm_serial_settings_to_termios(&s, &t));
    EXPECT_EQ(0u, t.c_iflag & (ICRNL | IXON | IXOFF | INPCK | ISTRIP));
    EXPECT_EQ(0u, t.c_oflag & OPOST);
    EXPECT_EQ(0u, t.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_EQ(static_cast<tcflag_t>(CREAD | CLOCAL), t.c_cflag & (CREAD | CLOCAL));
    EXPECT_EQ(0u, t.c_cflag & CRTSCTS);  // flow 1: no handshake
    // With both at zero a read returns at once with whatever is waiting, even nothing.
    EXPECT_EQ(0, t.c_cc[VMIN]);
    EXPECT_EQ(0, t.c_cc[VTIME]);
}

// Flow 0 leaves the handshake flag as it was, here set by cooked(), whereas flow 1 clears it.
TEST(CommSerialTermios, FlowZeroKeepsHandshake) {
    struct termios t = cooked();
    comm_serial_settings_t s = {9600, 3, 0, 0, 0};
    ASSERT_EQ(0, comm_serial_settings_to_termios(&s, &t));
    EXPECT_EQ(static_cast<tcflag_t>(CRTSCTS), t.c_cflag & CRTSCTS);
}

TEST(CommSerialTermios, FlowFromModemLines) {
    struct termios t = cooked();
    // Without the handshake flag the modem lines decide: DTR with RTS reads as 2, DTR alone as 0.
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    comm_serial_settings_t s;
    comm_serial_settings_from_termios(&t, TIOCM_DTR | TIOCM_RTS, &s);
    EXPECT_EQ(2, s.flow);
    comm_serial_settings_from_termios(&t, TIOCM_DTR, &s);
    EXPECT_EQ(0, s.flow);
}

TEST(CommSerialTermios, OutOfRangeRefusedAndUnchanged) {
    // Each case has one bad value, so no refusal can hide behind another; 12345 is not a standard
    // termios speed.
    const comm_serial_settings_t cases[] = {
        {9600, 4, 0, 0, 1}, {9600, -1, 0, 0, 1}, {9600, 3, 3, 0, 1},
        {9600, 3, 0, 2, 1}, {9600, 3, 0, 0, 4},  {12345, 3, 0, 0, 1}, {0, 3, 0, 0, 1},
    };
    for (const comm_serial_settings_t &s : cases) {
        struct termios t = cooked();
        struct termios before = t;
        EXPECT_EQ(ERR_INVALID_PARAMETER, comm_serial_settings_to_termios(&s, &t));
        EXPECT_EQ(0, memcmp(&before, &t, sizeof t));
    }
}

}  // namespace
