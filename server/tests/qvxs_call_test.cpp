// Requests 128-142 through the single entry: rights, payloads, the
// configuration replaced, and requests racing a rebuild of the site.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "common/tests/login_util.h"
#include "server/qvxs_site.h"
#include "server/tests/site_fixture.h"

namespace {

// One request and its answer.
struct call_t {
    // The rest of the record starts at zero, so a call made without with_input hands over a null
    // input pointer, which is a different case from an attached but empty stream.
    qvxs_request_t request{};
    bbuf_t input;
    bbuf_t answer;
    call_t(uint32_t command, uint32_t rights) {
        // Both streams are zeroed before anything else because the destructor frees them in any
        // case, also when no input was set or the call was refused before it answered.
        bbuf_zero(&input);
        bbuf_zero(&answer);
        request.command = command;
        request.rights = rights;
        // The request points into its own call_t. A copied call_t would still answer into the
        // original's stream, so build one in place and do not copy it.
        request.answer = &answer;
    }
    ~call_t() {
        bbuf_free(&input);
        bbuf_free(&answer);
    }
    call_t &with_input(const std::string &bytes) {
        // The size is passed explicitly, so NUL bytes inside the input, such as those between a
        // login and its password, arrive as data.
        bbuf_set(&input, bytes.data(), uint32_t(bytes.size()));
        request.input = &input;
        return *this;
    }
    // For command 132 the argument is the code of the device request, and the input, if one is
    // set, belongs to that request.
    call_t &on(uint32_t device, uint32_t argument) {
        request.device = device;
        request.argument = argument;
        return *this;
    }
    int run() { return qvxs_call(&request); }
    // Takes exactly the counted length, so NULs inside an answer are kept and a NUL that follows
    // the counted text is left out.
    std::string bytes() const {
        return std::string(reinterpret_cast<const char *>(answer.start), answer.length);
    }
};

// A null text becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string error_text() {
    const char *text = nullptr;
    err_get(nullptr, nullptr, nullptr, &text);
    return text != nullptr ? text : "";
}

int error_inner() {
    int inner = 0;
    err_get(nullptr, &inner, nullptr, nullptr);
    return inner;
}

// The NUL has to be added as a one-character string: appending the literal "\0" would add nothing,
// because its length is taken up to the first NUL.
std::string with_nul(const std::string &text) { return text + std::string(1, '\0'); }

// Devices 1 and 3 share type and path while 2 differs in both, so the group order 1, 3, 2 can be
// told apart from the numeric order.
const char *const kThreeDevices = "/device/1\nname one\ntype TEST\npath test:A\n"
                                  "/device/2\nname two\ntype TEST2\npath test:B\n"
                                  "/device/3\nname three\ntype TEST\npath test:A\n";

using CallTest = SiteFixture;

// Rights are tested as bits. 14 is 2+4+8 and lacks only bit 1, yet 134 is refused with it; 7 lacks
// only bit 8, which 136 and 138 to 142 are refused without. 137 lies inside the range but is an
// invalid command even with all bits of 255 set.
TEST_F(CallTest, CommandsAndTheRightsTheyNeed) {
    struct row_t {
        uint32_t command;
        uint32_t rights;
        int code;
    };
    const row_t rows[] = {
        {127, 255, 0x3000000b}, {137, 255, 0x3000000b}, {143, 0, 0x3000000b},
        {128, 0, 0x3000000d},   {129, 0, 0},            {131, 0, 0x3000000e},
        {131, 1, 0},            {132, 0, 0x3000000e},   {133, 0, 0x3000000e},
        {134, 14, 0x3000000e},  {135, 0, 0x3000000e},   {135, 1, 0},
        {136, 7, 0x3000000e},   {138, 7, 0x3000000e},   {139, 7, 0x3000000e},
        {140, 7, 0x3000000e},   {142, 7, 0x3000000e},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.command);
        call_t call(row.command, row.rights);
        EXPECT_EQ(row.code, call.run());
        if (row.code == 0x3000000b) {
            std::string expected = "invalid command: " + std::to_string(row.command) + "\r\n";
            // rfind with position 0 matches at the start only, so this means "begins with"; text
            // after the expected line is allowed.
            EXPECT_EQ(0u, error_text().rfind(expected, 0)) << error_text();
            EXPECT_EQ(87, error_inner());
        } else if (row.code != 0) {
            // A refusal for missing rights carries no text. The row for 128 comes right after an
            // invalid command, so it also shows that the earlier text does not linger.
            EXPECT_EQ("", error_text());
        }
    }
    call_t banner(129, 0);
    ASSERT_EQ(0, banner.run());
    // The banner's length includes its NUL, unlike the device list of 131.
    EXPECT_EQ(with_nul("QVX server V2.1.41 P1.2"), banner.bytes());
}

TEST_F(CallTest, LoginStoresTheRights) {
    // The site stores the digest of the password, while the login below sends the password itself.
    // The right w comes back as 3, bits 1 and 2 together.
    ASSERT_EQ(0, rebuild("/user/1\nlogin anna\npassword " + md5_hex("pw-anna") + "\nrights w\n"));
    struct row_t {
        std::string input;
        int code;
        uint8_t rights;
    };
    // The return code tells only whether the input could be read. A wrong password or an unknown
    // user still returns 0, and the refusal shows as rights 0. Unreadable input returns an error
    // and leaves the caller's rights alone; the starting value 99 makes that visible, as it is
    // neither 0 nor 3.
    const row_t rows[] = {
        {with_nul("anna") + with_nul("pw-anna"), 0, 3},
        {with_nul("anna") + with_nul("wrong"), 0, 0},
        {with_nul("nobody") + with_nul("pw-anna"), 0, 0},
        {with_nul("anna") + "pw-anna", 0x3000000b, 99},  // the password's NUL is missing
        {"anna", 0x3000000b, 99},
        {"", 0x3000000b, 99},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.input);
        call_t call(130, 99);
        call.with_input(row.input);
        EXPECT_EQ(row.code, call.run());
        EXPECT_EQ(row.rights, call.request.rights);
        if (row.code == 0) {
            // The answer is a single byte that repeats the rights stored in the request.
            EXPECT_EQ(std::string(1, char(row.rights)), call.bytes());
        }
    }
    // No stream is attached here, whereas the empty row above attaches one with length 0; both get
    // the same code.
    call_t no_input(130, 0);
    EXPECT_EQ(0x3000000b, no_input.run());
}

TEST_F(CallTest, DeviceListInGroupOrder) {
    // A site without devices is a success with an empty answer, not an error.
    call_t empty(131, 1);
    ASSERT_EQ(0, empty.run());
    EXPECT_EQ(0u, empty.answer.length);
    ASSERT_EQ(0, rebuild(kThreeDevices));
    call_t list(131, 1);
    ASSERT_EQ(0, list.run());
    const std::string text = "1 TEST one\n3 TEST three\n2 TEST2 two\n";
    EXPECT_EQ(text, list.bytes());
    // The NUL follows the text but is not counted.
    ASSERT_GT(list.answer.capacity, text.size());
    // This byte lies past the counted length, so the capacity check before it is what makes the
    // read valid.
    EXPECT_EQ(0, list.answer.start[text.size()]);
}

// Reads four little-endian bytes, highest first. For 2C 01 00 00, v stays 0 over the two upper
// bytes, becomes 1, then (1 << 8) | 0x2C = 300. The uint8_t cast keeps a byte of 0x80 or more from
// being sign-extended over the bits already gathered.
uint32_t u32_at(const std::string &bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + i]);
    return v;
}

TEST_F(CallTest, DeviceStatesWithAndWithoutStatus) {
    call_t empty(133, 1);
    ASSERT_EQ(0, empty.run());
    EXPECT_EQ(0u, empty.answer.length);
    ASSERT_EQ(0, rebuild(kThreeDevices));
    qvxs_site_t *site = qvxs_get_site();
    // Polling changes the states in the background, so the test waits until all three devices
    // agree before it compares record sizes; a mix of states would give a mix of lengths.
    auto all_in = [&](int32_t state) {
        for (uint32_t n = 1; n <= 3; ++n)
            if (qvxs_device_get_state(qvxs_site_find_device(site, n)) != state) return false;
        return true;
    };
    ASSERT_TRUE(eventually([&] { return all_in(QVXS_STATE_OK); }));
    call_t ok(133, 1);
    ASSERT_EQ(0, ok.run());
    std::string bytes = ok.bytes();
    // Each record is 11 bytes (device number, state, three single bytes) plus a 4-byte status, 45
    // in all. The assertion stops the test before the loop would index past a shorter answer.
    ASSERT_EQ(3u * 15, bytes.size());
    const uint32_t order[] = {1, 3, 2};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const size_t at = i * 15;
        EXPECT_EQ(order[i], u32_at(bytes, at));
        EXPECT_EQ(0u, u32_at(bytes, at + 4));
        EXPECT_EQ(18, bytes[at + 8]);
        EXPECT_EQ(1, bytes[at + 9]);
        EXPECT_EQ(1, bytes[at + 10]);
        EXPECT_GT(u32_at(bytes, at + 11), 0u);  // the status record the poll stored
    }
    // A device that does not answer contributes its 11 bytes alone.
    test_control().poll_fault = ERR_TIMEOUT;
    ASSERT_TRUE(eventually([&] { return all_in(QVXS_STATE_TIMEOUT); }));
    call_t failing(133, 1);
    ASSERT_EQ(0, failing.run());
    bytes = failing.bytes();
    ASSERT_EQ(3u * 11, bytes.size());
    // Without status records the second entry starts at 11 instead of 15, and it belongs to device
    // 3 because of the group order. Its state follows four bytes later, at 15.
    EXPECT_EQ(3u, u32_at(bytes, 11));
    EXPECT_EQ(uint32_t(QVXS_STATE_TIMEOUT), u32_at(bytes, 15));
}

TEST_F(CallTest, VariableRecords) {
    ASSERT_EQ(0, rebuild("/var/1\nname temp\nalias Temperature\n/var/2\nname rh\nalias Humidity\n" +
                         std::string(kThreeDevices)));
    qvxs_site_var_set(&qvxs_get_site()->variables, "temp", nullptr, "t1", "t2", 1, 2, 3);
    call_t call(134, 1);
    ASSERT_EQ(0, call.run());
    std::string bytes = call.bytes();
    // A record is 100 + 100 + 20 + 20 bytes of text and 3 flag bytes, 243 in all, so the second
    // record's name starts at 243 and its alias at 343.
    ASSERT_EQ(2u * 243, bytes.size());
    auto field = [&](size_t at, size_t width) {
        std::string f = bytes.substr(at, width);
        // Cuts a padded field at its first NUL. When a text fills the whole width, find returns
        // npos and the full field is kept.
        return f.substr(0, f.find('\0'));
    };
    EXPECT_EQ("temp", field(0, 100));
    // field() would hide stray bytes behind the first NUL, so the padding is checked separately: 4
    // bytes of "temp" and 96 NULs make up the 100.
    EXPECT_EQ(std::string(100 - 4, '\0'), bytes.substr(4, 96));  // NUL-padded
    EXPECT_EQ("Temperature", field(100, 100));
    EXPECT_EQ("t1", field(200, 20));
    EXPECT_EQ("t2", field(220, 20));
    EXPECT_EQ(0, bytes[240]);  // flag 1 is cleared by every 134
    EXPECT_EQ(2, bytes[241]);
    EXPECT_EQ(3, bytes[242]);
    EXPECT_EQ("rh", field(243, 100));
    EXPECT_EQ("Humidity", field(343, 100));
}

TEST_F(CallTest, ConfigurationTextHidesUsersFromNonAdministrators) {
    // The same digest is given to the user and to the default administrator, so one search for it
    // covers both sections.
    const std::string digest = md5_hex("pw");
    ASSERT_EQ(0, rebuild("/site\nname plant\n/user/1\nlogin anna\npassword " + digest +
                         "\nrights a\n/default_admin\nlogin ad\npassword " + digest + "\n"));
    call_t admin(135, 15);
    ASSERT_EQ(0, admin.run());
    std::string text = admin.bytes();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ('\0', text.back());  // the length counts the NUL
    EXPECT_NE(std::string::npos, text.find("name plant"));
    EXPECT_NE(std::string::npos, text.find(digest));
    // 7 lacks only bit 8 of the 15 used above. The request still succeeds; the text just comes
    // without the users.
    call_t reader(135, 7);
    ASSERT_EQ(0, reader.run());
    text = reader.bytes();
    EXPECT_NE(std::string::npos, text.find("name plant"));
    EXPECT_EQ(std::string::npos, text.find(digest));
    EXPECT_EQ(std::string::npos, text.find("/user"));
}

TEST_F(CallTest, DeviceRequestsCheckTheModelsRights) {
    // One poll per device, then the line carries the requests alone.
    test_control().interval_sec = 3600;
    ASSERT_EQ(0, rebuild(kThreeDevices));
    // Both counters must reach 3 before the table runs. Otherwise a late first poll could raise
    // the exchange count during a refused request and look like traffic of that request.
    ASSERT_TRUE(eventually([] { return test_control().polls.load() == 3; }));
    ASSERT_TRUE(eventually([] { return test_control().exchanges.load() == 3; }));
    struct row_t {
        uint32_t device;
        uint32_t code;
        uint32_t rights;
        int result;
    };
    // The pairs of rows find the bit that decides: SET fails with 1 and passes with 3, so it needs
    // bit 2; CALIBRATE fails with 3 and passes with 5, so it needs bit 4. Devices 4 and 0 do not
    // exist, and full rights do not turn that into anything but an invalid request.
    const row_t rows[] = {
        {1, TEST_REQ_STATUS, 1, 0},
        {1, TEST_REQ_SET, 1, 0x3000000e},
        {1, TEST_REQ_SET, 3, 0},
        {2, TEST_REQ_CALIBRATE, 3, 0x3000000e},
        {2, TEST_REQ_CALIBRATE, 5, 0},
        {3, TEST_REQ_UNDECLARED, 3, 0x3000000e},  // undeclared: read, write and service
        {3, TEST_REQ_UNDECLARED, 7, 0},
        {3, TEST_REQ_SET, 255, 0},
        {4, TEST_REQ_STATUS, 255, 0x3000000b},
        {0, TEST_REQ_STATUS, 255, 0x3000000b},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(std::to_string(row.device) + "/" + std::to_string(row.code) + "/" +
                     std::to_string(row.rights));
        // Taken anew for each row, since the accepted rows before it have raised the count.
        int exchanges = test_control().exchanges.load();
        call_t call(132, row.rights);
        call.on(row.device, row.code);
        EXPECT_EQ(row.result, call.run());
        if (row.result == 0) {
            EXPECT_EQ(4u, call.answer.length);
        } else {
            if (row.result == 0x3000000b) {
                EXPECT_EQ(87, error_inner());
            }
            // A refused request never reaches the line.
            EXPECT_EQ(exchanges, test_control().exchanges.load());
        }
    }
    // The driver's own failure comes back unchanged.
    call_t unknown(132, 255);
    // Rights 255 pass the check for an undeclared code, so the request gets as far as the driver,
    // which does not know 77.
    unknown.on(1, 77);
    EXPECT_EQ(ERR_INVALID_PARAMETER, unknown.run());
}

// A caller built against the four-field stream record, with its own bytes
// right after each record: the library writes none of them, neither into
// an answer, nor into an input it cannot read, nor when it frees.
TEST_F(CallTest, StreamsAreTheCallersFourFieldsAndNothingAfterThem) {
    // These numbers hold for 8-byte pointers: the start at 0, the cursor at 8, then two 4-byte
    // counts at 16 and 20.
    EXPECT_EQ(24u, sizeof(bbuf_t));
    EXPECT_EQ(8u, offsetof(bbuf_t, cursor));
    EXPECT_EQ(16u, offsetof(bbuf_t, capacity));
    EXPECT_EQ(20u, offsetof(bbuf_t, length));
    test_control().interval_sec = 3600;
    ASSERT_EQ(0, rebuild(kThreeDevices));
    struct laid_t {
        // The raw bytes need the alignment of the record that is built in them. Since 24 is its
        // exact size, the guard bytes follow with no gap, and a write just past the record lands
        // in them.
        alignas(8) unsigned char record[24];
        unsigned char after[8];
    };
    laid_t in{}, out{};
    // Placement new allocates nothing, so the records are not deleted; only the buffers they come
    // to hold are released, further down.
    bbuf_t *input = new (in.record) bbuf_t{};
    bbuf_t *answer = new (out.record) bbuf_t{};
    // The guard value is not zero, so a library that merely cleared a larger record would be
    // noticed too.
    memset(in.after, 0xA5, sizeof in.after);
    memset(out.after, 0xA5, sizeof out.after);
    auto untouched = [](const laid_t &l) {
        for (unsigned char byte : l.after)
            if (byte != 0xA5) return false;
        return true;
    };
    // Two bytes are too few for the u32 that the HOLD request reads, which makes reading the input
    // fail.
    const uint8_t short_tag[2] = {1, 2};
    ASSERT_EQ(0, bbuf_set(input, short_tag, sizeof short_tag));
    qvxs_request_t request{};
    request.input = input;
    request.answer = answer;
    request.rights = QVXS_RIGHTS_ALL;
    request.command = 129;
    ASSERT_EQ(0, qvxs_call(&request));
    EXPECT_LT(0u, answer->length);
    request.command = 132;
    request.device = 1;
    request.argument = TEST_REQ_HOLD;  // its u32 input is cut short
    EXPECT_EQ(ERR_INVALID_DATA, qvxs_call(&request));
    request.argument = TEST_REQ_STATUS;
    ASSERT_EQ(0, qvxs_call(&request));
    EXPECT_EQ(4u, answer->length);
    EXPECT_EQ(0, qvxs_free(answer));
    EXPECT_EQ(nullptr, answer->start);
    bbuf_free(input);
    // Checked only after both streams were freed, so writes made while releasing them are covered
    // as well.
    EXPECT_TRUE(untouched(in));
    EXPECT_TRUE(untouched(out));
}

TEST_F(CallTest, ReplaceAndRebuild) {
    // The driver must be registered before the last configuration of this test, whose port ttyS9
    // becomes a serial path.
    comm_register_driver(&comm_serial_driver);
    ASSERT_EQ(0, rebuild(kThreeDevices));
    const std::string before = read_file(dir + "/qvxs.cfg");
    auto device_list = [] {
        call_t list(131, 1);
        EXPECT_EQ(0, list.run());
        return list.bytes();
    };
    struct row_t {
        const char *what;
        std::string input;
        int code;
    };
    // The first row would be a valid configuration but for its missing NUL. The others fail later,
    // while the text is read or the site is built, by which point the running site could already
    // have been harmed.
    const row_t rows[] = {
        {"no NUL", "/device/1\nname x\ntype TEST\npath test:C\n", 0x3000000b},
        {"token too long", with_nul("/site\nname " + std::string(2000, 'n') + "\n"), 0x30000003},
        {"unknown type", with_nul("/device/1\nname x\ntype TQ999\npath test:C\n"), 0x30000009},
        {"no path", with_nul("/device/1\nname x\ntype TEST\n"), 0x30000009},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        call_t call(136, 8);
        call.with_input(row.input);
        EXPECT_EQ(row.code, call.run());
        // The old site and the old file stay.
        EXPECT_EQ("1 TEST one\n3 TEST three\n2 TEST2 two\n", device_list());
        EXPECT_EQ(before, read_file(dir + "/qvxs.cfg"));
    }
    // Type, name and path all differ from the old device 1, so the list cannot match by accident.
    call_t good(136, 8);
    good.with_input(with_nul("/device/1\nname x\ntype TEST2\nport ttyS9\n"));
    ASSERT_EQ(0, good.run()) << error_text();
    EXPECT_EQ("1 TEST2 x\n", device_list());
    // Saved at once, with the serial path the site made of the port.
    std::string saved = read_file(dir + "/qvxs.cfg");
    EXPECT_NE(std::string::npos, saved.find("name x"));
    EXPECT_NE(std::string::npos, saved.find("path serial:ttyS9"));
}

// A configuration that cannot be saved is not taken: the settings and the
// site stay as they were.
TEST_F(CallTest, UnsavedConfigurationIsNotTaken) {
    ASSERT_EQ(0, rebuild(kThreeDevices));
    // A folder in place of the file: the new file cannot be renamed over it.
    std::filesystem::remove(dir + "/qvxs.cfg");
    std::filesystem::create_directory(dir + "/qvxs.cfg");
    for (uint32_t command : {136u, 142u}) {
        SCOPED_TRACE(command);
        call_t call(command, 8);
        call.with_input(with_nul("/site\nname other\n/device/1\nname x\ntype TEST\npath test:C\n"));
        EXPECT_EQ(0x30000003, call.run());
        call_t list(131, 1);
        ASSERT_EQ(0, list.run());
        EXPECT_EQ("1 TEST one\n3 TEST three\n2 TEST2 two\n", list.bytes());
        // 142 does not rebuild, so the device list would look the same even if the new text had
        // been taken. For that command it is the settings text that proves the refusal.
        call_t text(135, 15);
        ASSERT_EQ(0, text.run());
        EXPECT_EQ(std::string::npos, text.bytes().find("name other"));
        EXPECT_NE(std::string::npos, text.bytes().find("name three"));
    }
    // remove takes a folder only when it is empty and throws otherwise, so a file left inside by a
    // failed save would fail the test here.
    std::filesystem::remove(dir + "/qvxs.cfg");
}

TEST_F(CallTest, ReplaceWithoutRebuild) {
    ASSERT_EQ(0, rebuild(kThreeDevices));
    call_t missing(142, 8);
    missing.with_input("/site\nname other\n");
    EXPECT_EQ(0x3000000b, missing.run());
    call_t call(142, 8);
    call.with_input(with_nul("/site\nname other\n"));
    // The new text names no devices at all, so an unwanted rebuild would show as an empty list
    // below.
    ASSERT_EQ(0, call.run());
    EXPECT_NE(std::string::npos, read_file(dir + "/qvxs.cfg").find("name other"));
    // The running site keeps its devices.
    call_t list(131, 1);
    ASSERT_EQ(0, list.run());
    EXPECT_EQ("1 TEST one\n3 TEST three\n2 TEST2 two\n", list.bytes());
}

// A configuration saved without a rebuild is checked as the site would
// build it, and users as a login reads them; a refused one leaves the
// settings, the file and the running site as they were. Nothing is opened
// to check it.
TEST_F(CallTest, ReplacedConfigurationIsCheckedFirst) {
    ASSERT_EQ(0, rebuild(kThreeDevices));
    // After this the saved settings hold only a name, while the running site still has three
    // devices. The two now differ, so the checks in the loop can tell a changed file from a
    // changed site.
    call_t save(142, 8);
    save.with_input(with_nul("/site\nname kept\n"));
    ASSERT_EQ(0, save.run());
    const std::string before = read_file(dir + "/qvxs.cfg");
    const int opens = test_control().opens.load();
    // Complete except for its rights line: the rows below use it alone for the missing rights, or
    // add a line to it.
    const std::string user = "/user/1\nlogin anna\npassword " + md5_hex("pw") + "\n";
    struct row_t {
        std::string input;
        int code;
        const char *text;
    };
    // The texts are compared as beginnings, which is why the path of 300 letters is matched by
    // "test:ppp". An empty right is reported as '?'.
    const row_t rows[] = {
        {"/device/1\nname x\npath test:C\n", 0x30000009, "device entry without name/type: /device/1"},
        {"/device/1\nname x\ntype TEST\n", 0x30000009, "device entry without path: /device/1"},
        {"/device/1\nname x\ntype TQ999\npath test:C\n", 0x30000009, "unknown device type: TQ999"},
        {"/device/1\nname x\ntype TEST\npath nope:C\n", 0x30000006,
         "cannot create communication device: nope:C"},
        {"/device/1\nname x\ntype TEST\nport ttyS0\n", 0x30000006,
         "cannot create communication device: serial:ttyS0"},
        {"/device/1\nname x\ntype TEST\npath test:" + std::string(300, 'p') + "\n", 0x30000006,
         "cannot create communication device: test:ppp"},
        {user + "rights admin\n/user/2\npassword x\nrights r\n", 0x30000009,
         "conf: missing login for /user/2"},
        {user, 0x30000009, "conf: missing rights for /user/1"},
        {user + "rights x\n", 0x30000009, "config data: unknown right 'x' for user 'anna'"},
        {user + "rights \"\"\n", 0x30000009, "config data: unknown right '?' for user 'anna'"},
    };
    for (uint32_t command : {142u, 136u}) {
        for (const row_t &row : rows) {
            // 136 builds the site to check its devices: only the users are
            // checked before.
            bool users = row.input.rfind("/user", 0) == 0;
            // 142 runs all ten rows, 136 only the four that start with a user entry.
            if (command == 136 && !users) continue;
            SCOPED_TRACE(row.input);
            call_t call(command, 8);
            call.with_input(with_nul(row.input));
            EXPECT_EQ(row.code, call.run());
            EXPECT_EQ(0, error_text().rfind(row.text, 0)) << error_text();
            EXPECT_EQ(before, read_file(dir + "/qvxs.cfg"));
            call_t list(131, 1);
            ASSERT_EQ(0, list.run());
            EXPECT_EQ("1 TEST one\n3 TEST three\n2 TEST2 two\n", list.bytes());
        }
    }
    // The count is unchanged over every refusal of both commands, including those for unknown
    // paths.
    EXPECT_EQ(opens, test_control().opens.load());
    // A good one is saved as it came: a port is not turned into a path yet.
    call_t good(142, 8);
    good.with_input(with_nul(user + "rights r\n/device/1\nname x\ntype TEST2\npath test:C\n"
                             "/device/2\nname y\ntype TEST\npath usb:\n"));
    ASSERT_EQ(0, good.run()) << error_text();
    std::string saved = read_file(dir + "/qvxs.cfg");
    EXPECT_NE(std::string::npos, saved.find("type TEST2"));
    EXPECT_NE(std::string::npos, saved.find("path usb:\n"));
    EXPECT_EQ(opens, test_control().opens.load());
}

// A rebuild waits for the device request in flight; a request that comes
// while it waits sees the new site.
TEST_F(CallTest, RebuildWaitsForRequestsInFlight) {
    ASSERT_EQ(0, rebuild(kThreeDevices));
    // A plain int is enough: the thread writes it and the test reads it only after the join. The
    // same goes for replaced and listed.
    int held = 0;
    std::thread in_flight([&] {
        call_t request(132, 1);
        // The length 4 is needed because the literal holds NULs; without it the string would end
        // after its first byte. The four bytes are the u32 value 7, little-endian.
        request.on(3, TEST_REQ_HOLD).with_input(std::string("\x07\0\0\0", 4));
        held = request.run();
    });
    {
        // The rebuild may start only once the request is held inside the driver. Started earlier,
        // it could finish first and there would be nothing to wait for.
        std::unique_lock<std::mutex> lock(test_control().m);
        test_control().cv.wait(lock, [] { return test_control().held == 1; });
    }
    int replaced = -1;
    std::thread rebuilder([&] {
        call_t replace(136, 8);
        replace.with_input(with_nul("/device/1\nname new\ntype TEST\npath test:N\n"));
        replaced = replace.run();
    });
    // The late request must come after the rebuild has begun to wait; before that it could be
    // answered from the old site.
    ASSERT_TRUE(eventually([] { return qvxs_site_rebuilders_waiting() == 1; }));
    std::string listed;
    std::thread late([&] {
        call_t list(131, 1);
        EXPECT_EQ(0, list.run());
        listed = list.bytes();
    });
    // The old site is whole while its request runs.
    EXPECT_EQ(0, test_control().destroys.load());
    {
        // The gate is changed under the mutex, so the held request cannot test it, miss the change
        // and then sleep through the notification.
        std::lock_guard<std::mutex> lock(test_control().m);
        test_control().gate_open = true;
    }
    test_control().cv.notify_all();
    in_flight.join();
    rebuilder.join();
    late.join();
    EXPECT_EQ(0, held);
    EXPECT_EQ(0, replaced);
    // Had the late request slipped in ahead of the waiting rebuild, it would list the three old
    // devices.
    EXPECT_EQ("1 TEST new\n", listed);
}

// Polling and device requests keep running while another thread replaces
// the configuration: none of them sees a site half destroyed.
TEST_F(CallTest, RebuildRacesPollingAndDeviceRequests) {
    ASSERT_EQ(0, rebuild(kThreeDevices));
    // Both configurations contain devices 1 and 2, so the threads may expect at least two state
    // records and a device 2 at any moment. Only device 3 and the type and path of the others'
    // groups come and go.
    const std::string configs[] = {
        with_nul("/device/1\nname one\ntype TEST\npath test:A\n"
                 "/device/2\nname two\ntype TEST\npath test:B\n"),
        with_nul(kThreeDevices),
    };
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, requests{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            while (!done) {
                call_t states(133, 1);
                // 22 bytes is the least for two devices: 11 each when neither has a status yet, as
                // may happen right after a rebuild.
                if (states.run() != 0 || states.answer.length < 2 * 11) ++failures;
                call_t request(132, 1);
                request.on(2, TEST_REQ_STATUS);
                if (request.run() != 0) ++failures;
                ++requests;
            }
        });
    // Even rounds install two devices and odd ones three, so each replacement differs from the
    // site it replaces.
    for (int round = 0; round < 6; ++round) {
        call_t replace(136, 8);
        replace.with_input(configs[round % 2]);
        EXPECT_EQ(0, replace.run()) << error_text();
    }
    // The threads are stopped only after more than ten full passes, so the test cannot pass
    // without the requests having run.
    EXPECT_TRUE(eventually([&] { return requests.load() > 10; }));
    done = true;
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(0, failures.load());
}

}  // namespace
