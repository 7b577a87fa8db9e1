/*
 * Runs the libusb side of the USB channel driver against a simulated bus, where each device's
 * endpoints lead to a simulator line. A test puts devices on the bus, opens a path through the
 * comm functions and then checks return codes, delivered bytes and the simulator's records of
 * transfers, handles and library calls. Failures and transfer results are scripted before the call
 * that is to meet them. The fixture resets the bus, the driver registry and the delays around each
 * test, because these are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <libusb-1.0/libusb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_usb.h"
#include "common/err.h"
#include "common/list.h"
#include "common/tests/test_wait.h"
#include "sim/sim_line.h"
#include "sim/usb/libusb_sim.h"

namespace {

// Answers every byte it gets with its own mark.
class Marker : public SimDevice {
public:
    explicit Marker(char mark) : mark_(mark) {}
    void OnReceive(SimLine &line, const uint8_t *, size_t size) override {
        // One answer goes out per byte, whatever its value, so a one-byte write leaves exactly one
        // byte to read and nothing stale for the next exchange.
        for (size_t i = 0; i < size; ++i) line.Send(&mark_, 1);
    }

private:
    char mark_;
};

// Swallows what is written and answers nothing, so data reach the host only when a test sends them
// on the line itself.
class Quiet : public SimDevice {
public:
    void OnReceive(SimLine &, const uint8_t *, size_t) override {}
};

// The fields after the ids are manufacturer, product text and serial, here empty and so matching
// any device, then configuration 1, interface 0, endpoint 1 for output, 129 (0x81) for input, and
// the index 0 among the devices that match.
constexpr const char *kRecorder = "usb:libusb/2047/0A46////1/0/1/129/0";

class UsbLibusb : public ::testing::Test {
protected:
    // Zero delays keep the opens quick. The channel is zeroed because Open and TearDown destroy it
    // even when nothing was created in it before.
    void SetUp() override {
        qvxsim_usb_clear();
        comm_usb_set_delays(0, 0);
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        ASSERT_EQ(0, comm_register_driver(&comm_usb_driver));
        comm_zero(&channel_);
    }
    // The channel goes first, while its line, its driver and the simulated bus still exist. The
    // delays and the pause hook are put back last, since they would otherwise carry over into
    // later tests of the same process.
    void TearDown() override {
        comm_destroy(&channel_);
        // Stopping has to happen here: members are destroyed in reverse order of declaration, so
        // the markers and the quiet device are gone before the lines that call them.
        for (auto &line : lines_) line->Stop();
        comm_registry_free();
        qvxsim_usb_clear();
        comm_usb_set_delays(1000, 500);
        comm_usb_set_pause_hook(nullptr);
    }
    // A device whose endpoints lead to a simulator line.
    int AddDevice(SimDevice *device, uint16_t vendor, uint16_t product, const char *manufacturer,
                  const char *product_text, const char *serial) {
        lines_.push_back(std::make_unique<SimLine>());
        SimLine &line = *lines_.back();
        EXPECT_EQ(0, line.Open());
        EXPECT_EQ(0, line.Start(device));
        // The device gets configuration 1, interface 0 and the endpoints 1 and 0x81, which the
        // paths must name to reach it. The line is already in the vector, so the first device gets
        // number 11, the second 12, and no two share one.
        qvxsim_usb_config c{vendor, product, manufacturer, product_text, serial, 1,
                            static_cast<uint8_t>(10 + lines_.size()), 1, 0, 1, 0x81, line.SlavePath()};
        return qvxsim_usb_add(&c);
    }
    // A marking device that outlives the lines, which are stopped only
    // after the test body.
    Marker &Mark(char mark) { return *markers_.emplace_back(std::make_unique<Marker>(mark)); }
    // Destroying the old channel first lets a test open one path after another. The result is that
    // of whichever step fails, create or open, so callers compare a single code for both.
    int Open(const char *path) {
        comm_destroy(&channel_);
        int rc = comm_create(&channel_, path);
        if (rc != 0) return rc;
        return comm_open(&channel_, path, false);
    }
    // The mark of the device the channel reached.
    char Reached() {
        // The question mark is no device's mark, so a failed read shows up as a wrong mark as well
        // as a wrong return code.
        uint8_t byte = '?';
        uint32_t n = 1;
        EXPECT_EQ(0, comm_write(&channel_, &n, &byte, 1000));
        // The count is both input and output: it holds the bytes written by now and must be set
        // again to the number wanted.
        n = 1;
        EXPECT_EQ(0, comm_read(&channel_, &n, &byte, 2000));
        return static_cast<char>(byte);
    }
    std::vector<qvxsim_usb_transfer> Transfers() {
        // The first call, without a buffer, only asks how many transfers were recorded; the second
        // fills a vector of that size.
        int n = qvxsim_usb_transfers(nullptr, 0);
        std::vector<qvxsim_usb_transfer> out(static_cast<size_t>(n));
        qvxsim_usb_transfers(out.data(), n);
        return out;
    }
    std::vector<qvxsim_usb_transfer> InTransfers() {
        std::vector<qvxsim_usb_transfer> in;
        for (const auto &t : Transfers()) {
            // The top bit of a USB endpoint address marks the direction towards the host: 0x81 is
            // kept, 0x01 is dropped.
            if (t.endpoint & 0x80) in.push_back(t);
        }
        return in;
    }

    comm_channel_t channel_;
    std::vector<std::unique_ptr<SimLine>> lines_;
    Quiet quiet_;
    std::vector<std::unique_ptr<Marker>> markers_;
};

// The order of adding decides the indexes. By ids alone a, b and c are 0, 1 and 2, and d is not
// counted because its ids differ. With the manufacturer given, c drops out, so index 2 then finds
// nothing.
TEST_F(UsbLibusb, PathsChooseTheirDevice) {
    Marker &a = Mark('a'), &b = Mark('b'), &c = Mark('c'), &d = Mark('d');
    AddDevice(&a, 0x2047, 0x0A46, "QELTRO", "QELTRO TQ-423", nullptr);
    AddDevice(&d, 0x1234, 0x5678, "QELTRO", "QELTRO TQ-423", nullptr);
    AddDevice(&b, 0x2047, 0x0A46, "QELTRO", "QELTRO TQ-237", "S1");
    AddDevice(&c, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    // A malformed path and a well-formed one that matches nothing give different codes. A
    // three-digit id, an endpoint of 300 that does not fit a byte, or a missing last field is a
    // bad name; an index or serial that no device has is a file not found. The mark is looked at
    // only where the open succeeds.
    const struct {
        const char *path;
        int rc;
        char mark;
    } cases[] = {
        {kRecorder, 0, 'a'},
        {"usb:libusb/2047/0A46////1/0/1/129/1", 0, 'b'},
        {"usb:libusb/2047/0A46////1/0/1/129/2", 0, 'c'},
        {"usb:libusb2047/0a46////1/0/1/129/2", 0, 'c'},
        {"usb:libusb/1234/5678////1/0/1/129/0", 0, 'd'},
        {"usb:libusb/2047/0A46/QELTRO/QELTRO TQ-237//1/0/1/129/0", 0, 'b'},
        // A device without the string never matches a text.
        {"usb:libusb/2047/0A46/QELTRO///1/0/1/129/1", 0, 'b'},
        {"usb:libusb/2047/0A46///S1/1/0/1/129/0", 0, 'b'},
        {"usb:libusb/2047/0A46////1/0/1/129/3", ERR_FILE_NOT_FOUND, 0},
        {"usb:libusb/2047/0A46///S2/1/0/1/129/0", ERR_FILE_NOT_FOUND, 0},
        {"usb:libusb/2047/0A46/QELTRO///1/0/1/129/2", ERR_FILE_NOT_FOUND, 0},
        // The device has no configuration 2 and no interface 1.
        {"usb:libusb/2047/0A46////2/0/1/129/0", ERR_FILE_NOT_FOUND, 0},
        {"usb:libusb/2047/0A46////1/1/1/129/0", ERR_FILE_NOT_FOUND, 0},
        {"usb:libusb/2047/A46////1/0/1/129/0", ERR_BAD_NET_NAME, 0},
        {"usb:libusb/2047/0A4G////1/0/1/129/0", ERR_BAD_NET_NAME, 0},
        {"usb:libusb/2047/0A46//1/0/1/129/0", ERR_BAD_NET_NAME, 0},
        {"usb:libusb/2047/0A46////1/0/1/129", ERR_BAD_NET_NAME, 0},
        {"usb:libusb/2047/0A46////1/0/1/300/0", ERR_BAD_NET_NAME, 0},
        {"usb:libusb/2047/0A46////1/0/1/-1/0", ERR_BAD_NET_NAME, 0},
        {"usb:libusb/2047/0A46////1/0/1/129/0x", ERR_BAD_NET_NAME, 0},
        {"usb:hid/2047/0A46////1/0/1/129/0", ERR_FILE_NOT_FOUND, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(c.rc, Open(c.path));
        if (c.rc == 0) {
            EXPECT_EQ(c.mark, Reached());
        }
        comm_close(&channel_);
    }
    // Nothing stays open after the failures.
    comm_destroy(&channel_);
    EXPECT_EQ(0, qvxsim_usb_counter("handles"));
}

// A read splits its limit into transfers of at most 500 ms: 1200 becomes 500, 500 and 200. With -1
// there is no total, and the first silent slice ends the read.
TEST_F(UsbLibusb, ReadsWaitInSlicesOfHalfASecond) {
    uint8_t buf[8];
    const struct {
        int32_t timeout;
        int silent_slices;
        std::vector<unsigned> slices;
    } cases[] = {
        {1200, 3, {500, 500, 200}},
        {500, 1, {500}},
        {-1, 1, {500}},
        {30, 1, {30}},
        // 0 never reaches libusb, for which it means no limit.
        {0, 1, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.timeout);
        // Each case needs an empty bus and an empty transfer record; otherwise index 0 would still
        // lead to the device of the case before, while the script is set on the new one.
        qvxsim_usb_clear();
        int d = AddDevice(&quiet_, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
        ASSERT_EQ(0, Open(kRecorder));
        // One scripted time-out is needed for each slice the read is expected to start.
        for (int i = 0; i < c.silent_slices; ++i) qvxsim_usb_script(d, 0x81, LIBUSB_ERROR_TIMEOUT, 0);
        uint32_t n = sizeof buf;
        EXPECT_EQ(ERR_TIMEOUT, comm_read(&channel_, &n, buf, c.timeout));
        EXPECT_EQ(0u, n);
        auto in = InTransfers();
        ASSERT_EQ(c.slices.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            EXPECT_EQ(c.slices[i], in[i].timeout);
            // Nothing has arrived, so each slice asks for the whole buffer of 8 bytes again.
            EXPECT_EQ(8, in[i].length);
        }
    }
}

TEST_F(UsbLibusb, PartOfATransferThatTimedOutIsKept) {
    int d = AddDevice(&quiet_, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    ASSERT_EQ(0, Open(kRecorder));
    lines_[0]->Send("abcdef", 6);
    // A libusb transfer can time out and still have moved data. Here the first brings "ab" with a
    // time-out and the second the remaining "cdef", so the read must count the two bytes and
    // succeed.
    qvxsim_usb_script(d, 0x81, LIBUSB_ERROR_TIMEOUT, 2);
    qvxsim_usb_script(d, 0x81, LIBUSB_SUCCESS, 4);
    uint8_t buf[6] = {};
    uint32_t n = 6;
    EXPECT_EQ(0, comm_read(&channel_, &n, buf, 2000));
    // The second transfer goes on after the two bytes of the first.
    auto in = InTransfers();
    ASSERT_EQ(2u, in.size());
    EXPECT_EQ(6, in[0].length);
    EXPECT_EQ(4, in[1].length);
    ASSERT_EQ(6u, n);
    EXPECT_EQ(0, memcmp(buf, "abcdef", 6));
    // With -1 the read goes on only while data keep arriving; what came
    // before the silent slice is handed over with the time-out.
    lines_[0]->Send("gh", 2);
    qvxsim_usb_script(d, 0x81, LIBUSB_ERROR_TIMEOUT, 2);
    qvxsim_usb_script(d, 0x81, LIBUSB_ERROR_TIMEOUT, 0);
    n = 6;
    EXPECT_EQ(ERR_TIMEOUT, comm_read(&channel_, &n, buf, -1));
    ASSERT_EQ(2u, n);
    EXPECT_EQ(0, memcmp(buf, "gh", 2));
}

// Several library statuses share one code, and a number libusb does not define, such as -42, falls
// to the unknown code. The busy and interrupted statuses come back to the caller as a code to
// retry on.
TEST_F(UsbLibusb, EveryLibraryStatusMapsOntoACode) {
    int d = AddDevice(&quiet_, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    ASSERT_EQ(0, Open(kRecorder));
    const struct {
        int status;
        int code;
    } cases[] = {
        {LIBUSB_ERROR_IO, ERR_IO_DEVICE},
        {LIBUSB_ERROR_INVALID_PARAM, ERR_INVALID_PARAMETER},
        {LIBUSB_ERROR_ACCESS, ERR_ACCESS_DENIED},
        {LIBUSB_ERROR_NO_DEVICE, ERR_IO_DEVICE},
        {LIBUSB_ERROR_NOT_FOUND, ERR_FILE_NOT_FOUND},
        {LIBUSB_ERROR_BUSY, ERR_RETRY},
        {LIBUSB_ERROR_TIMEOUT, ERR_TIMEOUT},
        {LIBUSB_ERROR_OVERFLOW, ERR_IO_DEVICE},
        {LIBUSB_ERROR_PIPE, ERR_IO_DEVICE},
        {LIBUSB_ERROR_INTERRUPTED, ERR_RETRY},
        {LIBUSB_ERROR_NO_MEM, ERR_NOT_ENOUGH_MEMORY},
        {LIBUSB_ERROR_NOT_SUPPORTED, ERR_INVALID_PARAMETER},
        {LIBUSB_ERROR_OTHER, ERR_UNKNOWN},
        {-42, ERR_UNKNOWN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(c.code, comm_libusb_error(c.status));
        // The same code through a read and a write of the channel.
        uint8_t buf[4] = {};
        uint32_t n = 4;
        // The limit of 100 ms fits in one slice, so a single scripted result settles the call,
        // even for the time-out status.
        qvxsim_usb_script(d, 0x81, c.status, 0);
        EXPECT_EQ(c.code, comm_read(&channel_, &n, buf, 100));
        n = 4;
        qvxsim_usb_script(d, 0x01, c.status, 0);
        EXPECT_EQ(c.code, comm_write(&channel_, &n, buf, 100));
    }
    EXPECT_EQ(0, comm_libusb_error(LIBUSB_SUCCESS));
}

TEST_F(UsbLibusb, OpenFailuresOfTheLibraryAreMappedAndLeakNothing) {
    Marker &a = Mark('a'), &b = Mark('b');
    int da = AddDevice(&a, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    AddDevice(&b, 0x2047, 0x0A46, "QELTRO", nullptr, nullptr);
    // A device this user may not open is passed over.
    qvxsim_usb_fail("libusb_open", da, LIBUSB_ERROR_ACCESS, 1);
    ASSERT_EQ(0, Open(kRecorder));
    EXPECT_EQ('b', Reached());
    // Any other failure of libusb_open ends the open instead of moving on to the next device. The
    // case of the string descriptor needs a path with a manufacturer, because only then must a
    // text be read to find the match.
    const struct {
        const char *function;
        int status;
        int code;
        const char *path;
    } cases[] = {
        {"libusb_open", LIBUSB_ERROR_IO, ERR_IO_DEVICE, kRecorder},
        {"libusb_get_device_list", LIBUSB_ERROR_NO_MEM, ERR_NOT_ENOUGH_MEMORY, kRecorder},
        {"libusb_get_device_descriptor", LIBUSB_ERROR_IO, ERR_IO_DEVICE, kRecorder},
        {"libusb_get_string_descriptor_ascii", LIBUSB_ERROR_PIPE, ERR_IO_DEVICE,
         "usb:libusb/2047/0A46/QELTRO///1/0/1/129/0"},
        {"libusb_claim_interface", LIBUSB_ERROR_BUSY, ERR_RETRY, kRecorder},
        {"libusb_set_configuration", LIBUSB_ERROR_ACCESS, ERR_ACCESS_DENIED, kRecorder},
        {"libusb_reset_device", LIBUSB_ERROR_IO, ERR_IO_DEVICE, kRecorder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.function);
        // Device -1 stands for whichever device the call concerns, and the failure is used up
        // after one call, so it does not reach the next case.
        qvxsim_usb_fail(c.function, -1, c.status, 1);
        EXPECT_EQ(c.code, Open(c.path));
        comm_destroy(&channel_);
        EXPECT_EQ(0, qvxsim_usb_counter("handles"));
    }
    // A failing libusb_init leaves the library unloaded; the next open
    // tries again.
    int inits = qvxsim_usb_counter("init");
    qvxsim_usb_fail("libusb_init", -1, LIBUSB_ERROR_NO_MEM, 1);
    EXPECT_EQ(ERR_NOT_ENOUGH_MEMORY, Open(kRecorder));
    EXPECT_EQ(0, Open(kRecorder));
    EXPECT_EQ(inits + 1, qvxsim_usb_counter("init"));
}

// Without the library the open says what is missing, and a later open
// with the library there works.
TEST_F(UsbLibusb, AMissingLibraryIsNamedInTheErrorText) {
    Marker &a = Mark('a');
    AddDevice(&a, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    comm_usb_set_libusb_library("libqvx-no-such-usb.so.0");
    EXPECT_EQ(ERR_DLL_NOT_FOUND, Open(kRecorder));
    const char *text = nullptr;
    // The text is fetched before any further channel call, while it still belongs to the failed
    // open.
    err_get(nullptr, nullptr, nullptr, &text);
    ASSERT_NE(nullptr, text);
    EXPECT_NE(nullptr, strstr(text, "libqvx-no-such-usb.so.0")) << text;
    comm_destroy(&channel_);
    comm_usb_set_libusb_library(nullptr);
    ASSERT_EQ(0, Open(kRecorder));
    EXPECT_EQ('a', Reached());
}

// Devices simulated in another process are put on the bus from a text
// (the environment's QVXSIM_USB): ids, texts and the terminal of each.
TEST_F(UsbLibusb, DevicesDescribedInATextAreOnTheBus) {
    Marker &a = Mark('a'), &b = Mark('b');
    // These lines stand for terminals owned by someone else, so they are kept out of the fixture's
    // list and the test stops them itself.
    SimLine line_a, line_b;
    ASSERT_EQ(0, line_a.Open());
    ASSERT_EQ(0, line_a.Start(&a));
    ASSERT_EQ(0, line_b.Open());
    ASSERT_EQ(0, line_b.Start(&b));
    // An entry is vendor, product, manufacturer, product text, serial and terminal, parted by
    // colons, with a semicolon between entries. The first leaves the serial empty and the second
    // the manufacturer, which shows that empty texts keep their place.
    const std::string text = std::string("2047:0A46:QELTRO:QELTRO TQ-205::") + line_a.SlavePath() +
                             ";2047:0a46::QELTRO TQ-237:S1:" + line_b.SlavePath();
    EXPECT_EQ(2, qvxsim_usb_add_from(text.c_str()));
    ASSERT_EQ(0, Open("usb:libusb/2047/0A46/QELTRO/QELTRO TQ-205//1/0/1/129/0"));
    EXPECT_EQ('a', Reached());
    ASSERT_EQ(0, Open("usb:libusb/2047/0A46//QELTRO TQ-237/S1/1/0/1/129/0"));
    EXPECT_EQ('b', Reached());
    comm_destroy(&channel_);
    // The refused texts lack a terminal, have an id of five digits or one that is not hexadecimal,
    // or name a terminal that cannot be opened.
    for (const char *bad : {"2047:0A46:QELTRO:x:", "2047:0A46:a:b:c", "20470:0A46:a:b:c:/dev/null",
                            "zz:0A46:a:b:c:/dev/null", "2047:0A46:a:b:c:/no/such/terminal"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(-1, qvxsim_usb_add_from(bad));
    }
    line_a.Stop();
    line_b.Stop();
}

TEST_F(UsbLibusb, ADeviceThatReEnumeratesIsFoundAgainAFewTimesOnly) {
    Marker &a = Mark('a');
    AddDevice(&a, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    // Not found from a reset means the device has come back as a new one and must be looked up
    // again. Two such answers are followed by a third reset that succeeds.
    qvxsim_usb_fail("libusb_reset_device", -1, LIBUSB_ERROR_NOT_FOUND, 2);
    ASSERT_EQ(0, Open(kRecorder));
    EXPECT_EQ('a', Reached());
    comm_destroy(&channel_);
    // A device that never settles ends the open instead of looping.
    qvxsim_usb_fail("libusb_reset_device", -1, LIBUSB_ERROR_NOT_FOUND, 100);
    EXPECT_EQ(ERR_FILE_NOT_FOUND, Open(kRecorder));
    comm_destroy(&channel_);
    EXPECT_EQ(0, qvxsim_usb_counter("handles"));
    // The first open made two failing resets and a good one, the second gave up after five, eight
    // in all.
    EXPECT_EQ(2 + 1 + 5, qvxsim_usb_counter("libusb_reset_device"));
}

// The pauses between attempts to find a device again, held until the test
// lets them go; a hold that outlasts its bound ends by itself (a fault
// that blocks the test meanwhile must fail, not hang) and ends the holding.
struct HeldPauses {
    // The hook is a plain function without a context argument, so its state is static. The mutex
    // guards all the fields below it.
    static inline std::mutex mutex;
    static inline std::condition_variable cond;
    static inline int begun = 0;
    static inline uint32_t ms = 0;
    static inline bool released = false;
    static inline bool outlasted = false;
    static void Pause(uint32_t length) {
        std::unique_lock<std::mutex> lock(mutex);
        ++begun;
        ms = length;
        cond.notify_all();
        // Waiting gives up the mutex, so the test can look at the fields meanwhile. After ten
        // seconds both flags are set, and every later pause returns at once.
        if (!cond.wait_for(lock, std::chrono::seconds(10), [] { return released; })) outlasted = released = true;
    }
    static void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        // Nothing sets this back, so one release also lets through the pauses of the attempts
        // still to come.
        released = true;
        cond.notify_all();
    }
};

// The first open is stopped inside its pause while a second one runs on this thread. If the pause
// kept a lock that the second open needs, that open would wait until the hold ended by itself, and
// the outlasted flag would show it.
TEST_F(UsbLibusb, WaitingForADeviceToComeBackHoldsNoLock) {
    Marker &a = Mark('a'), &b = Mark('b');
    int da = AddDevice(&a, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    AddDevice(&b, 0x2047, 0x0A47, nullptr, nullptr, nullptr);
    comm_usb_set_delays(0, 150);
    comm_usb_set_pause_hook(HeldPauses::Pause);
    // Only the first device fails its resets, so the open of the other one is not disturbed.
    qvxsim_usb_fail("libusb_reset_device", da, LIBUSB_ERROR_NOT_FOUND, 100);
    std::atomic<bool> done{false};
    int rc = 0;
    // The thread has a channel of its own because the fixture's is used by the test at the same
    // time. Its result is read only after the join.
    std::thread slow([&] {
        comm_channel_t channel;
        comm_zero(&channel);
        rc = comm_create(&channel, kRecorder);
        if (rc == 0) rc = comm_open(&channel, kRecorder, false);
        comm_destroy(&channel);
        done = true;
    });
    {
        std::unique_lock<std::mutex> lock(HeldPauses::mutex);
        // Going on before the pause has begun would prove nothing, since the two opens might then
        // not overlap.
        HeldPauses::cond.wait(lock, [] { return HeldPauses::begun > 0; });
        EXPECT_EQ(150u, HeldPauses::ms);
    }
    // Another device opens while the first open waits between attempts.
    EXPECT_EQ(0, Open("usb:libusb/2047/0A47////1/0/1/129/0"));
    {
        std::lock_guard<std::mutex> lock(HeldPauses::mutex);
        // Still one pause and an unfinished thread: the other open really ran during the wait and
        // not after it.
        EXPECT_EQ(1, HeldPauses::begun);
        EXPECT_FALSE(HeldPauses::outlasted);
    }
    EXPECT_FALSE(done.load());
    EXPECT_EQ('b', Reached());
    // The release must come before the join. The remaining attempts then run through without
    // holding and end in file not found.
    HeldPauses::Release();
    slow.join();
    EXPECT_EQ(ERR_FILE_NOT_FOUND, rc);
}

TEST_F(UsbLibusb, WritesGoOnAfterAPartialTransferAndRefuseNoLimit) {
    int d = AddDevice(&quiet_, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    ASSERT_EQ(0, Open(kRecorder));
    uint32_t n = 4;
    // Unlike a read, a write does not accept -1. The count of two transfers at the end also shows
    // that this refused call started none.
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_write(&channel_, &n, "abcd", -1));
    EXPECT_EQ(0u, n);
    // The first transfer times out with two of the four bytes sent, so the second must carry only
    // the other two.
    qvxsim_usb_script(d, 0x01, LIBUSB_ERROR_TIMEOUT, 2);
    n = 4;
    EXPECT_EQ(0, comm_write(&channel_, &n, "abcd", 1000));
    EXPECT_EQ(4u, n);
    // The bytes cross a terminal and are counted by the line on its own time, so the test waits
    // for them, for about two seconds at most.
    for (int i = 0; i < 2000 && lines_[0]->BytesReceived() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(4u, lines_[0]->BytesReceived());
    auto all = Transfers();
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(2, all[1].length);
    EXPECT_EQ(500u, all[0].timeout);
}

TEST_F(UsbLibusb, CloseEndsARunningReadWithinASlice) {
    AddDevice(&quiet_, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    ASSERT_EQ(0, Open(kRecorder));
    // Counted before the thread starts, so that any increase must come from its read.
    const int before = qvxsim_usb_counter("libusb_bulk_transfer");
    int rc = 0;
    std::thread reader([&] {
        uint8_t buf[4];
        uint32_t n = 4;
        rc = comm_read(&channel_, &n, buf, 60000);
    });
    // Closed once the read has a transfer running.
    EXPECT_TRUE(eventually([&] { return qvxsim_usb_counter("libusb_bulk_transfer") > before; }));
    // Taken before the close, so a slice that starts in between counts as the one extra allowed
    // below.
    const int begun = qvxsim_usb_counter("libusb_bulk_transfer");
    EXPECT_EQ(0, comm_close(&channel_));
    reader.join();
    EXPECT_EQ(ERR_CLOSED, rc);
    // Not the read's whole time-out: the slice that was running, and at most
    // one that began before the close was seen.
    EXPECT_LE(qvxsim_usb_counter("libusb_bulk_transfer"), begun + 1);
    for (const qvxsim_usb_transfer &t : InTransfers()) EXPECT_LE(t.timeout, 500u);
    uint8_t buf[4];
    uint32_t n = 4;
    // A closed channel refuses a read with its own code, which differs from a time-out.
    EXPECT_EQ(ERR_CLOSED, comm_read(&channel_, &n, buf, 10));
}

// Two channels share one initialisation of the library but hold a handle each. Destroying the
// first must not end the library under the second; only the last one to go does that.
TEST_F(UsbLibusb, TheLibraryLivesWhileAnyChannelUsesIt) {
    Marker &a = Mark('a'), &b = Mark('b');
    AddDevice(&a, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    AddDevice(&b, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    comm_channel_t second;
    comm_zero(&second);
    const char *second_path = "usb:libusb/2047/0A46////1/0/1/129/1";
    ASSERT_EQ(0, Open(kRecorder));
    ASSERT_EQ(0, comm_create(&second, second_path));
    ASSERT_EQ(0, comm_open(&second, second_path, false));
    EXPECT_EQ(1, qvxsim_usb_counter("init"));
    EXPECT_EQ(2, qvxsim_usb_counter("handles"));
    comm_destroy(&channel_);
    EXPECT_EQ(0, qvxsim_usb_counter("exit"));
    EXPECT_EQ(0, comm_destroy(&second));
    EXPECT_EQ(1, qvxsim_usb_counter("exit"));
    EXPECT_EQ(0, qvxsim_usb_counter("handles"));
}

TEST_F(UsbLibusb, ChannelOperationsOfADeviceWithEndpoints) {
    int d = AddDevice(&quiet_, 0x2047, 0x0A46, nullptr, nullptr, nullptr);
    ASSERT_EQ(0, Open(kRecorder));
    EXPECT_EQ(0, comm_flush(&channel_));
    comm_serial_settings_t s{};
    // Settings and DTR belong to serial lines, so a device reached through endpoints refuses them
    // as invalid parameters.
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_control(&channel_, COMM_CONTROL_GET_SETTINGS, 0, &s));
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_control(&channel_, COMM_CONTROL_DTR_ON, 0, nullptr));
    // The name is cut to fit: 15 characters and the terminating zero fill the 16 bytes, and the
    // call still succeeds.
    char name[16];
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_NAME, sizeof name, name));
    EXPECT_STREQ("usb:libusb/2047", name);
    // A device that left the bus.
    qvxsim_usb_unplug(d);
    uint8_t buf[4];
    uint32_t n = 4;
    // After the unplugging a read reports a device error, but the close still succeeds. The same
    // channel can then be opened again without a new create, and the lookup finds nothing.
    EXPECT_EQ(ERR_IO_DEVICE, comm_read(&channel_, &n, buf, 100));
    EXPECT_EQ(0, comm_close(&channel_));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, comm_open(&channel_, kRecorder, false));
}

TEST_F(UsbLibusb, ListsTheDevicesThatCanBeOpened) {
    int da = AddDevice(&quiet_, 0x2047, 0x0A46, "QELTRO", "QELTRO TQ-423", "123");
    AddDevice(&quiet_, 0x1234, 0x0001, nullptr, "Other", nullptr);
    int dc = AddDevice(&quiet_, 0x1234, 0x0002, "X", "Y", "Z");
    comm_libusb_t binding{};
    // Here the library is taken directly, without a channel, so the test must release it itself at
    // the end.
    ASSERT_EQ(0, comm_libusb_acquire(&binding));
    // The third device refuses to be opened once, so the list holds two of the three and still
    // reports success.
    qvxsim_usb_fail("libusb_open", dc, LIBUSB_ERROR_ACCESS, 1);
    list_t devices;
    list_init(&devices, 1);
    ASSERT_EQ(0, comm_libusb_list(&binding, &devices));
    ASSERT_EQ(2u, list_count(&devices));
    auto *first = static_cast<comm_libusb_device_t *>(list_at(&devices, 0));
    auto *second = static_cast<comm_libusb_device_t *>(list_at(&devices, 1));
    EXPECT_EQ(0x2047, first->vendor);
    EXPECT_EQ(0x0A46, first->product);
    EXPECT_EQ(1, first->bus);
    EXPECT_STREQ("QELTRO", first->manufacturer);
    EXPECT_STREQ("QELTRO TQ-423", first->product_text);
    EXPECT_STREQ("123", first->serial);
    // A text the device does not have is listed as an empty string, not as a null pointer.
    EXPECT_STREQ("", second->manufacturer);
    EXPECT_STREQ("Other", second->product_text);
    list_dispose(&devices);
    // A text that cannot be read leaves it and the ones after it empty.
    list_init(&devices, 1);
    // Only one failure is set, yet all three texts come out empty: the reading stops at the first
    // text that fails, and the device stays in the list.
    qvxsim_usb_fail("libusb_get_string_descriptor_ascii", da, LIBUSB_ERROR_IO, 1);
    ASSERT_EQ(0, comm_libusb_list(&binding, &devices));
    // The earlier pointer led into the list just disposed of, so it has to be fetched again.
    first = static_cast<comm_libusb_device_t *>(list_at(&devices, 0));
    EXPECT_STREQ("", first->manufacturer);
    EXPECT_STREQ("", first->product_text);
    EXPECT_STREQ("", first->serial);
    list_dispose(&devices);
    EXPECT_EQ(0, comm_libusb_release(&binding));
    // Listing opens devices to read their texts, and each of those handles must be closed again.
    EXPECT_EQ(0, qvxsim_usb_counter("handles"));
}

}  // namespace
