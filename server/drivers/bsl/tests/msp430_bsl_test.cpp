// The BSL library and the firmware loader against the simulated USB BSL.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/crc16.h"
#include "common/err.h"
#include "server/drivers/bsl/msp430_bsl.h"
#include "server/drivers/bsl/tests/bsl_fixture.h"

namespace {

// Each test gets one simulated BSL on an otherwise empty simulated bus, an update without pauses
// and the library's default name.
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        qvxsim_usb_clear();
        controls_.Set([](qvxs_test_controls_t &c) { c.bsl_pause_percent = 0; });
        // The library's name is not part of an update's state, so one set by an earlier test has
        // to be undone here and in TearDown.
        msp430_bsl_set_library(nullptr);
        // Plugging in comes after the bus was cleared, or the device would be removed again.
        ASSERT_EQ(0, device_.Plug());
    }
    void TearDown() override {
        device_.Stop();
        qvxsim_usb_clear();
        msp430_bsl_set_library(nullptr);
    }
    // Runs the same entry point as a protocol driver. Null settings offer 32 x 0xFF as the first
    // password.
    int Update(const std::string &path, const msp430_bsl_settings_t *settings = nullptr) {
        return msp430_bsl_update(path.c_str(), BslProgress::Callback, &progress_, settings);
    }
    // Memory of the simulated device.
    std::vector<uint8_t> Memory(uint32_t from, uint32_t to) {
        // The copy is taken under the simulator's lock because its thread may be working on the
        // memory. The lock is a plain mutex, so a test that calls Memory, Fill or WaitResets while
        // holding it would hang; hence the small scopes around the guards. The address to is the
        // first one left out.
        std::lock_guard<std::mutex> guard(device_.sim.Lock());
        return std::vector<uint8_t>(device_.sim.memory.begin() + from, device_.sim.memory.begin() + to);
    }
    void Fill(uint32_t from, uint32_t to, uint8_t value) {
        std::lock_guard<std::mutex> guard(device_.sim.Lock());
        std::fill(device_.sim.memory.begin() + from, device_.sim.memory.begin() + to, value);
    }
    // The flash as an image of the sections should leave it: old content
    // erased where a section's segments are, 0xFF elsewhere when mass-erased.
    void ExpectSections(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &sections) {
        // Compares just the bytes of the sections; what lies around them is checked by each test
        // through Memory.
        for (const auto &s : sections) {
            auto got = Memory(s.first, s.first + static_cast<uint32_t>(s.second.size()));
            EXPECT_EQ(s.second, got) << std::hex << s.first;
        }
    }

    TestControls controls_;
    TestFolder folder_;
    BslDevice device_;
    BslProgress progress_;
};

// A device whose vector area is erased accepts the first password: no mass
// erase; every segment a block touches is erased before writing, also
// where a block runs over a segment boundary.
TEST_F(Loader, UpdatesWithoutMassErase) {
    // This covers the segments at 0x4400, 0x4600 and 0x4800. The image touches the first two, so
    // the third has to keep its zeros. The vector area is left erased, which makes the default
    // password the right one.
    Fill(0x4400, 0x4A00, 0x00);  // old firmware, also around what the image covers
    Fill(0x1880, 0x1900, 0x12);
    // The 40 bytes at 0x45F0 end before 0x4618: 16 lie in the segment at 0x4400 and 24 in the one
    // at 0x4600, so both must be erased.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sections = {
        {0x1880, Pattern(16, 3)},      // information memory
        {0x45F0, Pattern(40, 7)},      // over the boundary at 0x4600
        {0xFFFE, {0x00, 0x44}},        // reset vector
    };
    std::string path = WriteImage(folder_, "no_mass_erase.txt", sections);
    ASSERT_EQ(0, Update(path));
    ExpectSections(sections);
    ASSERT_TRUE(device_.WaitResets(1));
    {
        std::lock_guard<std::mutex> guard(device_.sim.Lock());
        EXPECT_EQ(0u, device_.sim.mass_erases);
        EXPECT_EQ(SimBsl430::kApplication, device_.sim.mode);
        const auto &erased = device_.sim.erased;
        // The search ignores the order of the erases; the count after it rules out additional
        // ones.
        for (uint32_t segment : {0xFE00u, 0x1880u, 0x4400u, 0x4600u})
            EXPECT_NE(erased.end(), std::find(erased.begin(), erased.end(), segment)) << std::hex << segment;
        // Each segment once (0xFE00 also for the reset vector first).
        EXPECT_EQ(5u, erased.size());
    }
    // Untouched flash keeps what it had.
    EXPECT_EQ(std::vector<uint8_t>(0x200, 0x00), Memory(0x4800, 0x4A00));
    // Texts leaves out messages that carry only a percentage, so this is the full sequence of
    // texts of a good update.
    const std::vector<std::string> expected = {
        "Password Sent Successfully", "Sending RAM BSL", "Done RAM BSL", "Erasing memory segments",
        "Sending file", "Firmware Sent", "Verifying memory", "Memory successfully verified",
        "Resetting Device...", "Done!"};
    EXPECT_EQ(expected, progress_.Texts());
    // Taken only now, since Texts locks the same mutex.
    std::lock_guard<std::mutex> guard(progress_.mutex);
    ASSERT_FALSE(progress_.messages.empty());
    EXPECT_EQ(0, progress_.messages.front().first);
    EXPECT_EQ(100, progress_.messages.back().first);
    // Neighbours may be equal, as a new text need not move the percentage.
    for (size_t i = 1; i < progress_.messages.size(); ++i)
        EXPECT_LE(progress_.messages[i - 1].first, progress_.messages[i].first);
}

// A wrong first password mass-erases the main flash; the default password
// then opens the BSL and the segment erase is left out, except where the
// mass erase does not reach (information memory).
TEST_F(Loader, MassEraseOnAWrongPassword) {
    // The vectors become 0x00, so the 32 x 0xFF offered first do not match.
    Fill(0x4400, 0x24400, 0x00);  // old firmware, vectors included
    Fill(0x1800, 0x1A00, 0x00);
    // 700 bytes from 0x8000 reach 0x82BB, over the segment boundary at 0x8200, yet no erase of
    // these segments is expected.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> main_only = {{0x8000, Pattern(700, 1)}};
    ASSERT_EQ(0, Update(WriteImage(folder_, "mass_erase.txt", main_only)));
    ExpectSections(main_only);
    EXPECT_TRUE(progress_.Has("Mass erase occured!"));
    EXPECT_FALSE(progress_.Has("Erasing memory segments"));
    // The image has nothing here, so 0xFF in place of the old zeros can only come from the mass
    // erase.
    EXPECT_EQ(std::vector<uint8_t>(0x100, 0xFF), Memory(0x4400, 0x4500));
    {
        std::lock_guard<std::mutex> guard(device_.sim.Lock());
        EXPECT_EQ(1u, device_.sim.mass_erases);
        // The segment of the reset vector is erased on its own even after a mass erase.
        EXPECT_EQ(std::vector<uint32_t>{0xFE00}, device_.sim.erased);
    }

    // Again, now with information memory in the image.
    ASSERT_TRUE(device_.WaitResets(1));
    // The finished update left the device in its application. The wait before this matters: a
    // reset taken late could throw the device out of the loader again.
    device_.sim.EnterBsl();
    // The mass erase left the vectors at 0xFF and the first image did not write them, so without
    // this the first password would be accepted.
    Fill(0xFFE0, 0x10000, 0x00);
    // Texts of the first run would otherwise satisfy the checks below.
    progress_.messages.clear();
    // The segment at 0x1900 still holds the zeros filled in at the start, because the mass erase
    // does not reach it. The pattern can be right only if the segment was cleared or overwritten
    // by this update.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> with_info = {{0x1900, Pattern(128, 9)},
                                                                        {0x8000, Pattern(64, 2)}};
    ASSERT_EQ(0, Update(WriteImage(folder_, "mass_erase_info.txt", with_info)));
    ExpectSections(with_info);
    EXPECT_TRUE(progress_.Has("Mass erase occured!"));
    EXPECT_TRUE(progress_.Has("Memory successfully verified"));
}

// The password A offered first comes from the settings.
TEST_F(Loader, PasswordFromTheSettings) {
    Fill(0xFFE0, 0x10000, 0x00);
    // The bytes run from 0x40 to 0x5F, all different, so a password sent shifted or in another
    // order would not match.
    for (uint32_t i = 0; i < 32; ++i) Fill(0xFFE0 + i, 0xFFE1 + i, static_cast<uint8_t>(0x40 + i));
    msp430_bsl_settings_t settings{};
    for (uint32_t i = 0; i < 32; ++i) settings.password[i] = static_cast<uint8_t>(0x40 + i);
    // Without this flag the password bytes are ignored and 32 x 0xFF is offered, which would
    // mass-erase this device.
    settings.password_set = 1;
    ASSERT_EQ(0, Update(WriteImage(folder_, "password.txt", {{0x5000, Pattern(32, 4)}}), &settings));
    EXPECT_FALSE(progress_.Has("Mass erase occured!"));
    std::lock_guard<std::mutex> guard(device_.sim.Lock());
    EXPECT_EQ(0u, device_.sim.mass_erases);
}

TEST_F(Loader, FailuresOfTheBslStart) {
    // The first case stops at the password; the second gets past it and fails on the version read
    // back from the RAM BSL.
    struct Case {
        const char *name;
        bool refuse;
        int32_t version;
        const char *message;
    } cases[] = {
        {"both passwords refused", true, -1, "Password FAILED!"},
        {"RAM BSL of another version", false, 0x39, "Failed to read data from RAM BSL"},
    };
    std::string path = WriteImage(folder_, "start.txt", {{0x4400, Pattern(16, 5)}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the loader anew, since the case before gave up halfway.
        device_.sim.EnterBsl();
        {
            // Both switches are set in every case, so nothing carries over from the one before.
            std::lock_guard<std::mutex> guard(device_.sim.Lock());
            device_.sim.refuse_passwords = c.refuse;
            device_.sim.ram_version = c.version;
            device_.sim.resets = 0;
        }
        progress_.messages.clear();
        EXPECT_EQ(ERR_INTERNAL, Update(path));
        EXPECT_TRUE(progress_.Has(c.message));
        // Restarting means a second attempt at starting the BSL, not a reset of the device: the
        // count of resets stays 0.
        EXPECT_TRUE(progress_.Has("Unsuccessful in starting the BSL. Restarting"));
        EXPECT_FALSE(progress_.Has("Sending file"));
        std::lock_guard<std::mutex> guard(device_.sim.Lock());
        EXPECT_EQ(0u, device_.sim.resets);
    }
    std::lock_guard<std::mutex> guard(device_.sim.Lock());
    EXPECT_GE(device_.sim.mass_erases, 1u);  // each refused password erased
}

TEST_F(Loader, CrcMismatchFailsTheUpdate) {
    {
        std::lock_guard<std::mutex> guard(device_.sim.Lock());
        device_.sim.bad_crc = 1;
    }
    EXPECT_EQ(ERR_INTERNAL, Update(WriteImage(folder_, "crc.txt", {{0x4400, Pattern(600, 6)}})));
    // The CRC is compared after the image was written, so the flash has changed by now. The update
    // still ends without a reset, and the device is not started on an image that failed its check.
    EXPECT_TRUE(progress_.Has("Memory verification error"));
    EXPECT_FALSE(progress_.Has("Done!"));
    std::lock_guard<std::mutex> guard(device_.sim.Lock());
    EXPECT_EQ(0u, device_.sim.resets);
}

TEST_F(Loader, ErasingFailsTheUpdate) {
    {
        std::lock_guard<std::mutex> guard(device_.sim.Lock());
        device_.sim.erase_fails = true;
    }
    EXPECT_EQ(ERR_INTERNAL, Update(WriteImage(folder_, "erase.txt", {{0x4400, Pattern(16, 6)}})));
    // The image lies at 0x4400 only, yet the message names the reset vector: its segment is erased
    // first, so a failing erase shows there before any image data is sent.
    EXPECT_TRUE(progress_.Has("Failed to erase reset vector"));
    EXPECT_FALSE(progress_.Has("Sending file"));
}

// Nothing reaches the device for an image that cannot be written whole
// into its flash, nor for a path that is not a regular file.
TEST_F(Loader, RefusesImagesBeforeTouchingTheDevice) {
    // Opening a FIFO for reading normally blocks until a writer comes, so a check that simply
    // opened the path would hang here.
    std::string fifo = folder_.File("bsl_fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The limits are tried from both sides. 32 bytes at 0x243F0 end at 0x24410, 16 past the main
    // flash, and 32 bytes at 0x19F0 run past 0x1A00, so a good start address is not enough. In
    // gap.txt a single byte behind the information memory spoils an image whose other block is
    // good. An image with no data at all is refused as well.
    struct Case {
        std::string path;
        int expected;
    } cases[] = {
        {WriteImage(folder_, "ram.txt", {{0x2400, Pattern(16, 1)}}), ERR_INVALID_DATA},
        {WriteImage(folder_, "beyond.txt", {{0x243F0, Pattern(32, 1)}}), ERR_INVALID_DATA},
        {WriteImage(folder_, "bsl_area.txt", {{0x1000, Pattern(16, 1)}}), ERR_INVALID_DATA},
        {WriteImage(folder_, "info_end.txt", {{0x19F0, Pattern(32, 1)}}), ERR_INVALID_DATA},
        {WriteImage(folder_, "gap.txt", {{0x4400, Pattern(16, 1)}, {0x1A00, {1}}}), ERR_INVALID_DATA},
        {WriteImage(folder_, "empty.txt", {}), ERR_INVALID_DATA},
        {"/dev/null", ERR_INVALID_DATA},
        {folder_.path(), ERR_INVALID_DATA},
        {fifo, ERR_INVALID_DATA},
        {folder_.File("no_such_image.txt"), ERR_FILE_NOT_FOUND},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.expected, Update(c.path)) << c.path;
    }
    // All ten cases ran against the same device, so these totals show that none of them sent a
    // command or even reported progress.
    EXPECT_TRUE(progress_.messages.empty());
    std::lock_guard<std::mutex> guard(device_.sim.Lock());
    EXPECT_EQ(0u, device_.sim.commands);
    EXPECT_EQ(0u, device_.sim.mass_erases);
}

TEST_F(Loader, NoBslOnTheBus) {
    qvxsim_usb_unplug(device_.number);
    EXPECT_EQ(ERR_INTERNAL, Update(WriteImage(folder_, "unplugged.txt", {{0x4400, Pattern(16, 1)}})));
    // The unplugged text comes twice because the start is tried a second time after the first
    // failure.
    const std::vector<std::string> expected = {"USB device was unplugged!",
                                               "Unsuccessful in starting the BSL. Restarting",
                                               "USB device was unplugged!"};
    EXPECT_EQ(expected, progress_.Texts());
}

TEST_F(Loader, LibraryMissingOrIncomplete) {
    std::string path = WriteImage(folder_, "library.txt", {{0x4400, Pattern(16, 1)}});
    msp430_bsl_set_library("libbsl430-missing.so");
    EXPECT_EQ(ERR_DLL_NOT_FOUND, Update(path));
    // A library without the BSL_ functions.
    msp430_bsl_set_library("libusb-1.0.so.0");
    EXPECT_EQ(MSP430_BSL_ERR_FUNCTION, Update(path));
    // Opens once more by hand to see what a failed open leaves behind: no use of the library
    // counted and no function pointer set.
    msp430_bsl_t b;
    ASSERT_EQ(0, msp430_bsl_init(&b));
    EXPECT_EQ(MSP430_BSL_ERR_FUNCTION, msp430_bsl_open(&b));
    EXPECT_EQ(0, b.counted);
    EXPECT_EQ(nullptr, reinterpret_cast<void *>(b.api.initialize_BSL));
    // Closing is allowed after a failed open. The lock made by init is not destroyed by close;
    // that is left to the caller.
    msp430_bsl_close(&b);
    lock_destroy(&b.lock);
}

// The library's calls straight against the simulated BSL.
class Library : public Loader {
protected:
    void SetUp() override {
        // The base comes first: it sets the library's name, which open needs, and puts the device
        // on the bus.
        Loader::SetUp();
        ASSERT_EQ(0, msp430_bsl_init(&b_));
        ASSERT_EQ(0, msp430_bsl_open(&b_));
        api_ = b_.api;
    }
    void TearDown() override {
        // The BSL is closed while the library is still held, since msp430_bsl_close gives up the
        // use that keeps these pointers valid. The lock goes last.
        if (api_.close_BSL != nullptr) api_.close_BSL();
        msp430_bsl_close(&b_);
        lock_destroy(&b_.lock);
        Loader::TearDown();
    }
    msp430_bsl_t b_;
    msp430_bsl_api_t api_;
};

TEST_F(Library, PasswordLockAndMassErase) {
    ASSERT_EQ(0, api_.initialize_BSL("PID=0x200,VID=0x2047,DEVICEINDEX=0"));
    // Zeroes the vectors too, so the default password is wrong at first.
    Fill(0x4400, 0x10000, 0x00);
    // Locked: only what starts the RAM BSL is known to the flash BSL, and
    // nothing before the password.
    EXPECT_EQ(ERR_DEVICE_EXCEPTION, api_.eraseSegment(0x4400));
    std::vector<bsl430_block_t> blocks(1);
    ASSERT_EQ(0, api_.getDefaultPass(&blocks[0]));
    EXPECT_EQ(0xFFE0u, blocks[0].address);
    EXPECT_EQ(ERR_DEVICE_EXCEPTION, api_.RX_Password(&blocks[0]));
    // The device's answer stays readable after the call has failed.
    EXPECT_EQ(0x3B, api_.get_RX_Buffer()->kind);
    EXPECT_EQ(0x05, api_.get_RX_Buffer()->data[0]);
    // The wrong password erased the main flash: now the default opens it.
    EXPECT_EQ(std::vector<uint8_t>(0x200, 0xFF), Memory(0x4400, 0x4600));
    // The very same block is accepted now: the refusal erased the vectors to 0xFF, which is what
    // the default password holds. The count below shows that the accepted one erased nothing.
    EXPECT_EQ(0, api_.RX_Password(&blocks[0]));
    std::lock_guard<std::mutex> guard(device_.sim.Lock());
    EXPECT_EQ(1u, device_.sim.mass_erases);
}

TEST_F(Library, RamBslAndCrc) {
    ASSERT_EQ(0, api_.initialize_BSL("PID=0x200,VID=0x2047,DEVICEINDEX=0"));
    std::vector<bsl430_block_t> blocks(1);
    ASSERT_EQ(0, api_.getDefaultPass(&blocks[0]));
    ASSERT_EQ(0, api_.RX_Password(&blocks[0]));
    ASSERT_EQ(0, api_.RX_TXT("@2500\n00 01 02 03\nq\n", 1));
    ASSERT_EQ(0, api_.LoadPC(0x2504));
    // The RAM BSL is locked again and answers every command.
    ASSERT_EQ(0, api_.RX_Password(&blocks[0]));
    EXPECT_STREQ("Vendor: 00, CI: 01, API: 02, PI: 03", api_.TX_BSL_Version_String());
    ASSERT_EQ(0, api_.eraseSegment(0x4400));
    ASSERT_EQ(0, api_.RX_TXT("@4400\n31 40 00 24\nq\n", 0));
    // A return of 0 says only that the device answered. The CRC itself is in the buffer, and
    // comparing it is up to the caller.
    ASSERT_EQ(0, api_.CRC_Check(0x4400, 4));
    const bsl430_answer_t *answer = api_.get_RX_Buffer();
    ASSERT_EQ(2u, answer->length);
    uint16_t crc;
    crc16_init(&crc, 0xFFFF);
    for (uint8_t byte : {0x31, 0x40, 0x00, 0x24}) crc16_ccitt_update(&crc, byte);
    // The low byte comes first: 0x34, 0x12 would stand for 0x1234.
    EXPECT_EQ(crc, answer->data[0] | (answer->data[1] << 8));
    // A checked write outside the memory is refused by the device.
    EXPECT_EQ(ERR_DEVICE_EXCEPTION, api_.RX_TXT("@0800\n01\nq\n", 0));
}

TEST_F(Library, DeviceTextsAndFiles) {
    // Indexes count from 0 and one device is plugged in, so index 1 finds nothing. Well-formed
    // texts without a match give this error, malformed ones the invalid parameter below.
    EXPECT_EQ(BSL430_NO_DEVICE, api_.initialize_BSL("PID=0x200,VID=0x2047,DEVICEINDEX=1"));
    EXPECT_EQ(BSL430_NO_DEVICE, api_.initialize_BSL("PID=0x201,VID=0x2047,DEVICEINDEX=0"));
    // In turn: an empty text, a key without a value, a wrong separator, an unknown key and a PID
    // beyond 16 bits.
    for (const char *bad : {"", "PID=", "PID=0x200;VID=0x2047", "SPEED=9600", "PID=0x10000"})
        EXPECT_EQ(ERR_INVALID_PARAMETER, api_.initialize_BSL(bad)) << bad;
    api_.setCom(1);
    // setCom only stores the choice; an unsupported one is refused when the BSL is initialized. It
    // stays in force until set again, so USB is put back.
    EXPECT_EQ(ERR_NOT_SUPPORTED, api_.initialize_BSL("PID=0x200,VID=0x2047,DEVICEINDEX=0"));
    api_.setCom(BSL430_COM_USB);

    // Blocks of a file: at most max bytes, never across sections.
    std::string path = WriteImage(folder_, "blocks.txt", {{0x4400, Pattern(700, 1)}, {0x8000, Pattern(10, 2)}});
    EXPECT_EQ(-2, api_.openTI_TextForRead("/dev/null"));
    // After a failed open there is nothing to read, so a loop like the one below would end at
    // once.
    EXPECT_EQ(0, api_.moreDataToRead_TextFile());
    ASSERT_EQ(0, api_.openTI_TextForRead(path.c_str()));
    std::vector<bsl430_block_t> blocks(1);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    while (api_.moreDataToRead_TextFile()) {
        ASSERT_EQ(0, api_.readTI_TextFile(512, &blocks[0]));
        got.emplace_back(blocks[0].address, blocks[0].length);
    }
    // The 700 bytes split into 512 and 188, the second part starting at 0x4400 + 0x200 = 0x4600.
    // The 188 are not filled up from the next section.
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{0x4400, 512}, {0x4600, 188}, {0x8000, 10}}), got);
    EXPECT_NE(0, api_.readTI_TextFile(512, &blocks[0]));
    EXPECT_EQ(0, api_.closeTI_Text());
    // The limit of 2 cuts the three bytes short without an error.
    EXPECT_EQ(0, api_.readTI_Text("@FFE0\n01 02 03\nq\n", 2, &blocks[0]));
    EXPECT_EQ(2u, blocks[0].length);
    EXPECT_EQ(ERR_INVALID_DATA, api_.readTI_Text("FFE0 01\n", 32, &blocks[0]));
    EXPECT_EQ(0, api_.RegisterUSBDeviceNotification());
    EXPECT_EQ(0, api_.UnRegisterUSBDeviceNotification());
}

TEST(BslPassword, ParsesThirtyTwoHexBytes) {
    uint8_t password[32];
    std::string spaced;
    // Gives "a0 a1 ... a9 a0 ...", in lower case with blanks between the bytes. Byte 31 is a1, as
    // 31 % 10 is 1.
    for (int i = 0; i < 32; ++i) spaced += (i ? " " : "") + std::string("a") + static_cast<char>('0' + i % 10);
    ASSERT_EQ(0, msp430_bsl_parse_password(spaced.c_str(), password));
    EXPECT_EQ(0xA0, password[0]);
    EXPECT_EQ(0xA1, password[31]);
    ASSERT_EQ(0, msp430_bsl_parse_password(std::string(64, 'F').c_str(), password));
    EXPECT_EQ(0xFF, password[5]);
    // These are 31 bytes, 33 bytes, a last digit that is not hex, 63 digits made up to 64
    // characters by a blank, and nothing. The fourth shows that digits must be counted, not
    // characters.
    for (const std::string &bad : {std::string(62, 'F'), std::string(66, 'F'), std::string(63, 'F') + "G",
                                   std::string("F") + std::string(63, 'F').replace(1, 1, " "), std::string()})
        EXPECT_EQ(ERR_INVALID_DATA, msp430_bsl_parse_password(bad.c_str(), password)) << bad;
}

}  // namespace
