/*
 * Runs the serial driver of the comm layer against a simulated line whose far end is played by a
 * device object in this process. A typical test opens channel_ on the path of that line, lets the
 * device answer or sends bytes itself, and then checks return codes, byte counts and the settings
 * that reached the line. Bytes pass through a real pseudo-terminal, so time-outs, a busy port and
 * a vanished line come from the kernel. Where a test depends on bytes having arrived, it first
 * waits until the kernel's receive queue holds them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "comm_log_helper.h"
#include "common/tests/test_wait.h"
#include "sim/sim_line.h"
#include "sim/tests/sim_channel.h"

namespace {

// A device that answers nothing by itself; the test sends through the line.
class Quiet : public SimDevice {
public:
    void OnReceive(SimLine &, const uint8_t *, size_t) override {}
};

// Fixture on top of SimChannelTest, from which line_, channel_ and path_ come. It adds the open, a
// look into the receive queue and the two devices.
class CommSerial : public SimChannelTest {
protected:
    // A name for a line's link in the temporary folder, not yet taken.
    static std::string TempLinkName() {
        // mkstemp writes over the six X in place, so the name has to be a writable array and not a
        // literal.
        char name[] = "/tmp/qvx_port_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        // What counts is the name: the file made for it goes away again so that a line can put its
        // link there.
        unlink(name);
        return name;
    }
    // The default text means 9600 baud, 8 data bits, no parity, one stop bit and no flow control.
    void OpenChannel(SimDevice *device, const char *settings = "9600/8/N/1/N") {
        CreateChannel(device, settings);
        // A fatal assertion ends just the function it stands in. Without this check a failure
        // inside CreateChannel would still be followed by the open.
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
    }
    // Bytes waiting at the system's end.
    int Waiting() {
        int n = 0;
        // FIONREAD counts the queued bytes without taking them. It asks the driver's own
        // descriptor, found through the channel's context, and n stays 0 if the call fails.
        ioctl(static_cast<comm_serial_t *>(channel_.context)->port, FIONREAD, &n);
        return n;
    }
    // Polls in steps of 1 ms, up to 2000 times. The loop ends at count or more but the assertion
    // wants the exact number, so WaitFor(3) with 4 bytes queued leaves the loop at once and fails.
    void WaitFor(int count) {
        for (int i = 0; i < 2000 && Waiting() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(count, Waiting());
    }
    // The devices outlive the line's thread, which TearDown stops.
    Quiet quiet_;
    SimEcho echo_;
};

// Sends 64 chunks of 1024 bytes and reads each back before the next goes out, so at most 1 KiB is
// under way at a time.
TEST_F(CommSerial, EchoOf64KiBIsByteExact) {
    OpenChannel(&echo_, "115200/8/N/1/N");
    std::vector<uint8_t> data(64 * 1024);
    // The fixed seed gives the same bytes on each run. Random values take in control characters
    // such as 0x03, 0x0D and 0x11, which a terminal not in raw mode would swallow or change.
    std::mt19937 random(7);
    for (uint8_t &b : data) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> back(data.size());
    constexpr uint32_t kChunk = 1024;
    for (size_t at = 0; at < data.size(); at += kChunk) {
        // The length goes in as the bytes wanted and comes out as the bytes done, so it is set
        // anew before each call.
        uint32_t length = kChunk;
        ASSERT_EQ(0, comm_write(&channel_, &length, data.data() + at, 1000));
        ASSERT_EQ(kChunk, length);
        length = kChunk;
        ASSERT_EQ(0, comm_read(&channel_, &length, back.data() + at, 2000));
        ASSERT_EQ(kChunk, length);
    }
    EXPECT_EQ(data, back);
    // Counted at the device end: 65536 shows that the writes neither lost nor doubled a byte on
    // the way out.
    EXPECT_EQ(data.size(), line_.BytesReceived());
}

TEST_F(CommSerial, ReadTimeOutKeepsTheBytesThatArrived) {
    OpenChannel(&quiet_);
    const uint8_t five[] = {1, 2, 3, 4, 5};
    line_.Send(five, sizeof five);
    uint8_t buf[10] = {};
    uint32_t length = sizeof buf;
    // Ten bytes are asked for and five come, so the 50 ms run out. The code reports the time-out
    // while length says how much of buf is filled.
    EXPECT_EQ(ERR_TIMEOUT, comm_read(&channel_, &length, buf, 50));
    ASSERT_EQ(5u, length);
    EXPECT_EQ(0, memcmp(five, buf, 5));
}

// Three cases of a read that may not wait: nothing queued gives a time-out with 0 bytes, 3 of 10 a
// time-out with 3, and 3 of 3 success.
TEST_F(CommSerial, ReadWithTimeOutZeroReturnsAtOnce) {
    OpenChannel(&quiet_);
    uint8_t buf[10];
    uint32_t length = sizeof buf;
    EXPECT_EQ(ERR_TIMEOUT, comm_read(&channel_, &length, buf, 0));
    EXPECT_EQ(0u, length);
    const uint8_t three[] = {7, 8, 9};
    line_.Send(three, sizeof three);
    // A read with time-out 0 does not wait for bytes still on their way, so they must be queued
    // before it is called.
    WaitFor(3);
    length = sizeof buf;
    EXPECT_EQ(ERR_TIMEOUT, comm_read(&channel_, &length, buf, 0));
    EXPECT_EQ(3u, length);
    line_.Send(three, sizeof three);
    WaitFor(3);
    length = 3;
    EXPECT_EQ(0, comm_read(&channel_, &length, buf, 0));
    EXPECT_EQ(3u, length);
}

// The read waits without end: only the close can end it.
TEST_F(CommSerial, CloseWakesABlockedRead) {
    OpenChannel(&quiet_);
    std::atomic<int> result{-1};
    ThreadId reader_id{0};
    std::thread reader([&] {
        // Makes the reader's thread id known to the test, which needs it to see when that thread
        // sleeps in ppoll.
        publish_thread_id(reader_id);
        uint8_t buf[10];
        uint32_t length = sizeof buf;
        result = comm_read(&channel_, &length, buf, -1);
    });
    // Closed once the read waits on the line.
    EXPECT_TRUE(thread_blocks_in(reader_id, SYS_ppoll));
    // Closed from a thread other than the reader's. A close before the read had begun would test a
    // read on a closed channel instead of waking one.
    EXPECT_EQ(0, comm_close(&channel_));
    // The reader uses channel_ until it returns, so it is joined before the result is checked and
    // the channel opened again.
    reader.join();
    EXPECT_EQ(ERR_CLOSED, result.load());
    // The channel opens again and reads normally.
    ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
    const uint8_t one[] = {42};
    line_.Send(one, 1);
    uint8_t b = 0;
    uint32_t length = 1;
    EXPECT_EQ(0, comm_read(&channel_, &length, &b, 1000));
    EXPECT_EQ(42, b);
}

TEST_F(CommSerial, ControlCodes) {
    OpenChannel(&quiet_);
    char name[16];
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_NAME, sizeof name, name));
    EXPECT_STREQ("serial", name);
    // The size includes the terminator: 4 leaves room for three characters, and "serial" is cut to
    // "ser".
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_NAME2, 4, name));
    EXPECT_STREQ("ser", name);

    // The fields after the baud rate are codes, not plain numbers: 3 stands for 8 data bits,
    // parity 0 for none, stop bits 1 for two and flow 1 for none.
    comm_serial_settings_t s = {19200, 3, 0, 1, 1};
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_SETTINGS, 0, &s));
    comm_serial_settings_t got = {};
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_GET_SETTINGS, 0, &got));
    EXPECT_EQ(19200u, got.baud);
    EXPECT_EQ(3, got.data_bits);
    EXPECT_EQ(1, got.stop_bits);
    EXPECT_EQ(19200u, line_.Baud());
    // Parity is not carried by a pseudo-terminal: not an error.
    s.parity = 1;
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_SETTINGS, 0, &s));
    // Asking again for the parity that the terminal did not take must succeed as well.
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_SETTINGS, 0, &s));
    // data_bits is a code from 0 to 3 for 5 to 8 bits, so 7 is out of range here although a
    // settings text may say 7.
    s.data_bits = 7;
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_control(&channel_, COMM_CONTROL_SET_SETTINGS, 0, &s));

    // Modem lines and break are not supported on a pseudo-terminal: not errors.
    for (uint32_t code : {COMM_CONTROL_DTR_OFF, COMM_CONTROL_DTR_ON, COMM_CONTROL_RTS_OFF,
                          COMM_CONTROL_RTS_ON, COMM_CONTROL_BREAK_ON, COMM_CONTROL_BREAK_OFF,
                          COMM_CONTROL_PURGE_RX, COMM_CONTROL_PURGE_TX}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(0, comm_control(&channel_, code, 0, nullptr));
    }
    // Numbers that are no control of this driver are refused, not passed over.
    for (uint32_t code : {0u, 3u, 99u, 107u, 204u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ERR_INVALID_PARAMETER, comm_control(&channel_, code, 0, nullptr));
    }
    // This control writes its answer through the pointer, so a null one is refused even though the
    // code is known.
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_control(&channel_, COMM_CONTROL_GET_SETTINGS, 0, nullptr));
}

// Counts the places where what begins in text. The search goes on one character after each find,
// so overlapping ones count too: "aa" is found twice in "aaa".
size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(CommSerial, PseudoTerminalLimitsAreLoggedOnceNotFailed) {
    // Starts before the open, because the settings text with parity E and flow dtrrts already
    // meets both limits there.
    CapturedLog log;
    OpenChannel(&quiet_, "9600/8/E/1/dtrrts");
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_DTR_OFF, 0, nullptr));
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_RTS_ON, 0, nullptr));
    // Codes for 7 data bits and odd parity, unlike those of the open, so the data bits and parity
    // limit is met a second time and must not be logged again.
    comm_serial_settings_t s = {9600, 2, 2, 0, 1};
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_SETTINGS, 0, &s));
    std::string text = log.Text();
    EXPECT_EQ(1u, count_of(text, "comm: serial: modem lines not supported on a pseudo-terminal"));
    EXPECT_EQ(1u, count_of(text, "comm: serial: data bits and parity not supported on a pseudo-terminal"));
}

TEST_F(CommSerial, PurgeDropsWhatWasReceived) {
    OpenChannel(&quiet_);
    const uint8_t bytes[] = {1, 2, 3, 4};
    line_.Send(bytes, sizeof bytes);
    // A purge before the bytes have arrived would drop nothing and let them turn up afterwards.
    WaitFor(4);
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_PURGE_RX, 0, nullptr));
    EXPECT_EQ(0, Waiting());
    line_.Send(bytes, sizeof bytes);
    WaitFor(4);
    // comm_flush has to empty the receive queue just as the purge control does.
    EXPECT_EQ(0, comm_flush(&channel_));
    EXPECT_EQ(0, Waiting());
}

TEST_F(CommSerial, DefaultsTakeTheFirstCallAndApplyAtOpen) {
    ASSERT_EQ(0, line_.Start(&quiet_));
    std::string bare = line_.ChannelPath();
    // The channel is created but not opened yet: this driver takes defaults before the first open.
    ASSERT_EQ(0, comm_create(&channel_, bare.c_str()));
    comm_serial_settings_t first = {57600, 3, 0, 0, 1};
    comm_serial_settings_t second = {1200, 3, 0, 0, 1};
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_DEFAULTS, 0, &first));
    // The second call also reports success but has no effect: the open below gives 57600 baud, not
    // 1200.
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_DEFAULTS, 0, &second));
    ASSERT_EQ(0, comm_open(&channel_, bare.c_str(), false));
    EXPECT_EQ(57600u, line_.Baud());
    ASSERT_EQ(0, comm_close(&channel_));
    // A settings text goes over the defaults.
    std::string with = line_.ChannelPath("38400");
    ASSERT_EQ(0, comm_open(&channel_, with.c_str(), false));
    EXPECT_EQ(38400u, line_.Baud());
}

// With neither a settings text nor defaults the open leaves the terminal alone, so the 4800 baud
// of the first open are still there after the close.
TEST_F(CommSerial, PortWithoutSettingsKeepsItsPresentOnes) {
    OpenChannel(&quiet_, "4800");
    ASSERT_EQ(0, comm_close(&channel_));
    std::string bare = line_.ChannelPath();
    ASSERT_EQ(0, comm_open(&channel_, bare.c_str(), false));
    EXPECT_EQ(4800u, line_.Baud());
}

TEST_F(CommSerial, BusyPortGives5) {
    OpenChannel(&quiet_);
    // A second channel on the same port, in the same process. It is refused while channel_ holds
    // the port and gets it once channel_ is closed.
    comm_channel_t other;
    ASSERT_EQ(0, comm_create(&other, path_.c_str()));
    EXPECT_EQ(ERR_ACCESS_DENIED, comm_open(&other, path_.c_str(), false));
    ASSERT_EQ(0, comm_close(&channel_));
    EXPECT_EQ(0, comm_open(&other, path_.c_str(), false));
    // The fixture does not know this channel, so the test closes and destroys it itself.
    comm_close(&other);
    comm_destroy(&other);
}

TEST_F(CommSerial, PathsThatAreNotTerminalsAreRefused) {
    char file[] = "/tmp/comm_serial_XXXXXX";
    int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    // A bare name is taken under /dev/.
    std::string bare = "serial:" + std::string(line_.SlavePath() + 5);
    struct Case {
        std::string path;
        int rc;
    };
    // The codes tell the reasons apart: a path that is no terminal or a malformed settings text is
    // a bad name, a missing node is not found, and 12345 is well formed but no baud rate the port
    // takes.
    const Case cases[] = {
        {"serial:/dev/null", ERR_BAD_NET_NAME},
        {"serial:null", ERR_BAD_NET_NAME},
        {std::string("serial:") + file, ERR_BAD_NET_NAME},
        {"serial:/tmp", ERR_BAD_NET_NAME},
        {"serial:", ERR_BAD_NET_NAME},
        {"serial:/dev/no_such_tty", ERR_FILE_NOT_FOUND},
        {line_.ChannelPath("9600/9"), ERR_BAD_NET_NAME},
        {line_.ChannelPath("12345"), ERR_INVALID_PARAMETER},
        {bare, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        comm_channel_t ch;
        // Creating succeeds for all of these paths, even the empty one: a path is judged when it
        // is opened.
        ASSERT_EQ(0, comm_create(&ch, c.path.c_str()));
        EXPECT_EQ(c.rc, comm_open(&ch, c.path.c_str(), false));
        // A refused open leaves the port free.
        if (c.rc != 0) {
            // A port of -1 means that the driver holds no descriptor.
            EXPECT_EQ(-1, static_cast<comm_serial_t *>(ch.context)->port);
        }
        comm_close(&ch);
        comm_destroy(&ch);
    }
    unlink(file);
}

// Before a device is opened the tty list must hold it: a character device
// outside it is refused untouched, with a text that names it.
TEST_F(CommSerial, OnlyDevicesOfTheTtyListAreOpened) {
    char dir[] = "/tmp/comm_sysfs_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string root = dir;
    const std::string entry = root + "/ptmx";
    // /dev/ptmx is one node for every program: another one opening it at
    // the same moment holds its lock briefly, and busy is asked again.
    auto open_ptmx = [] {
        comm_channel_t ch;
        EXPECT_EQ(0, comm_create(&ch, "serial:/dev/ptmx"));
        int rc = comm_open(&ch, "serial:/dev/ptmx", false);
        // Asks up to 1000 times, 2 ms apart, and just for the busy code; any other result ends the
        // loop and is the answer.
        for (int i = 0; i < 1000 && rc == ERR_ACCESS_DENIED; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            rc = comm_open(&ch, "serial:/dev/ptmx", false);
        }
        // The error text is fetched and copied before the close and the destroy, which could put
        // another in its place.
        const char *text = nullptr;
        err_get(nullptr, nullptr, nullptr, &text);
        std::string said = rc != 0 && text != nullptr ? text : "";
        comm_close(&ch);
        comm_destroy(&ch);
        return std::make_pair(rc, said);
    };
    // The root is still an empty folder, so the list holds no tty at all, while device nodes are
    // looked up in the real /dev.
    comm_serial_port_list_set_roots(root.c_str(), "/dev");
    auto refused = open_ptmx();
    EXPECT_EQ(ERR_BAD_NET_NAME, refused.first);
    EXPECT_NE(std::string::npos, refused.second.find("/dev/ptmx is not a serial port")) << refused.second;
    // Listed under its own number, the same terminal opens.
    ASSERT_EQ(0, mkdir(entry.c_str(), 0700));
    FILE *f = fopen((entry + "/dev").c_str(), "w");
    ASSERT_NE(nullptr, f);
    // The device number as sysfs writes it, major and minor: 5:2 is /dev/ptmx on Linux.
    fputs("5:2\n", f);
    fclose(f);
    EXPECT_EQ(0, open_ptmx().first);
    // A pseudo-terminal needs no entry.
    comm_channel_t ch;
    ASSERT_EQ(0, comm_create(&ch, line_.ChannelPath().c_str()));
    EXPECT_EQ(0, comm_open(&ch, line_.ChannelPath().c_str(), false));
    comm_close(&ch);
    comm_destroy(&ch);
    // The roots belong to no channel, so the temporary ones must not stay in force after this
    // test.
    comm_serial_port_list_set_roots(nullptr, nullptr);
    // Other character devices and plain files get the same text.
    comm_channel_t null_ch;
    ASSERT_EQ(0, comm_create(&null_ch, "serial:/dev/null"));
    EXPECT_EQ(ERR_BAD_NET_NAME, comm_open(&null_ch, "serial:/dev/null", false));
    const char *text = nullptr;
    err_get(nullptr, nullptr, nullptr, &text);
    ASSERT_NE(nullptr, text);
    EXPECT_NE(nullptr, strstr(text, "/dev/null is not a serial port")) << text;
    comm_destroy(&null_ch);
    // rmdir takes empty folders only, so the file goes first, then the entry, then the root.
    unlink((entry + "/dev").c_str());
    rmdir(entry.c_str());
    rmdir(dir);
}

// A Windows port name is never taken for a missing device: it is refused as
// a bad path, with a text that names the Linux form.
TEST_F(CommSerial, WindowsPortNamesAreRefusedNamingTheLinuxForm) {
    // COM ports count from 1 and ttyS from 0, so COM3 becomes ttyS2 and COM12 becomes ttyS11.
    // Lower case counts too, and a settings text after the name does not hide it.
    const struct {
        const char *path;
        const char *form;
    } cases[] = {
        {"serial:COM3", "serial:/dev/ttyS2"},
        {"serial:com1:9600/8/N/1/N", "serial:/dev/ttyS0"},
        {"serial:COM12", "serial:/dev/ttyS11"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        comm_channel_t ch;
        ASSERT_EQ(0, comm_create(&ch, c.path));
        EXPECT_EQ(ERR_BAD_NET_NAME, comm_open(&ch, c.path, false));
        const char *text = nullptr;
        err_get(nullptr, nullptr, nullptr, &text);
        ASSERT_NE(nullptr, text);
        EXPECT_NE(nullptr, strstr(text, c.form)) << text;
        // The text also gives the form for a USB adapter, whose Linux name does not follow from
        // the COM number.
        EXPECT_NE(nullptr, strstr(text, "serial:/dev/ttyUSB0")) << text;
        comm_destroy(&ch);
    }
    for (const char *name : {"COM3", "com10", "COM1:9600/8/N/1/N"})
        EXPECT_TRUE(comm_serial_windows_name(name)) << name;
    // The name must start with COM, digits must follow, and after them nothing but the end or a
    // colon: "COM1x" and "/dev/COM1" are no such names.
    for (const char *name : {"COM", "COMx", "COM1x", "ttyS0", "/dev/COM1", "XCOM1"})
        EXPECT_FALSE(comm_serial_windows_name(name)) << name;
}

TEST_F(CommSerial, WriteTimeOutZeroIsRefused) {
    OpenChannel(&quiet_);
    uint8_t b = 1;
    uint32_t length = 1;
    // A read may have time-out 0, a write may not. The refused call also sets length to 0, so the
    // caller sees that nothing went out.
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_write(&channel_, &length, &b, 0));
    EXPECT_EQ(0u, length);
    length = 1;
    EXPECT_EQ(0, comm_write(&channel_, &length, &b, -1));
    EXPECT_EQ(1u, length);
}

TEST_F(CommSerial, ShortWriteIsAFailureWithTheCountSent) {
    // Nobody reads the device end, so the line fills up.
    path_ = line_.ChannelPath("115200");
    ASSERT_EQ(0, comm_create(&channel_, path_.c_str()));
    ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
    // 1 MiB is far more than a pseudo-terminal holds, so the write gets part of it out and then
    // waits until its 20 ms are over.
    std::vector<uint8_t> big(1 << 20, 0x55);
    uint32_t length = static_cast<uint32_t>(big.size());
    EXPECT_EQ(ERR_TIMEOUT, comm_write(&channel_, &length, big.data(), 20));
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, big.size());
}

TEST_F(CommSerial, VanishedLineIsAnIoError) {
    // Held by pointer so that the test can destroy the line while the channel on it is still open.
    auto gone = std::make_unique<SimLine>();
    ASSERT_EQ(0, gone->Open());
    std::string path = gone->ChannelPath();
    ASSERT_EQ(0, comm_create(&channel_, path.c_str()));
    ASSERT_EQ(0, comm_open(&channel_, path.c_str(), false));
    gone.reset();
    uint8_t buf[4];
    uint32_t length = sizeof buf;
    EXPECT_EQ(ERR_IO_DEVICE, comm_read(&channel_, &length, buf, 1000));
}

// An adapter unplugged and plugged in again under the same name: the port
// says so before anything is read, a protocol's pause on it ends at once,
// and the open that finds it back is counted.
TEST_F(CommSerial, UnpluggedPortIsNotReadyUntilOpenedAgain) {
    // The path names the link and not the pseudo-terminal behind it, so it still fits after the
    // line is plugged in again.
    const std::string link = TempLinkName();
    SimLine line;
    ASSERT_EQ(0, line.Open(link.c_str()));
    ASSERT_EQ(0, line.Start(&echo_));
    const std::string path = line.ChannelPath("9600/8/N/1/N");
    ASSERT_EQ(0, comm_create(&channel_, path.c_str()));
    EXPECT_EQ(0u, comm_open_count(&channel_));
    ASSERT_EQ(0, comm_open(&channel_, path.c_str(), false));
    EXPECT_EQ(1u, comm_open_count(&channel_));
    EXPECT_TRUE(comm_ready(&channel_));
    EXPECT_EQ(0, comm_pause(&channel_, 1));

    line.Unplug();
    EXPECT_FALSE(comm_ready(&channel_));
    uint8_t buf[4] = {1, 2, 3, 4};
    uint32_t length = sizeof buf;
    EXPECT_EQ(ERR_IO_DEVICE, comm_write(&channel_, &length, buf, 1000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ERR_IO_DEVICE, comm_pause(&channel_, 30000));
    // The pause has to end on the error, not by its length: 10 seconds leave room for a slow
    // machine and are still far below the 30 asked for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    comm_close(&channel_);
    EXPECT_EQ(ERR_FILE_NOT_FOUND, comm_open(&channel_, path.c_str(), false));
    // The open that failed is not counted, so the number stays at 1 until the port is really found
    // again.
    EXPECT_EQ(1u, comm_open_count(&channel_));

    ASSERT_EQ(0, line.Replug());
    ASSERT_EQ(0, line.Start(&echo_));
    ASSERT_EQ(0, comm_open(&channel_, path.c_str(), false));
    EXPECT_EQ(2u, comm_open_count(&channel_));
    EXPECT_TRUE(comm_ready(&channel_));
    EXPECT_EQ(0, comm_pause(&channel_, 1));
    length = sizeof buf;
    ASSERT_EQ(0, comm_write(&channel_, &length, buf, 1000));
    uint8_t back[4] = {};
    length = sizeof back;
    EXPECT_EQ(0, comm_read(&channel_, &length, back, 2000));
    EXPECT_EQ(0, memcmp(buf, back, sizeof buf));
    // The line is local and gone before TearDown runs, so the channel on it is closed here first.
    comm_close(&channel_);
    line.Stop();
}

}  // namespace
