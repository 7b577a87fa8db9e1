// The TQ212 model driver on a device group of its own: creation, detection,
// the line set-up again, and the user text shared by the identifier texts
// and the password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/cfg_tree.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "server/drivers/tq212/tq212_driver.h"
#include "server/tests/group_fixture.h"
#include "sim/sim_tq212.h"

namespace {

class Tq212Driver : public DeviceGroupTest {
protected:
    void SetUp() override {
        DeviceGroupTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before going on.
        if (HasFatalFailure()) return;
        controls_.Set([](qvxs_test_controls_t &c) { c.tq212 = {200, 5}; });
        ASSERT_EQ(0, line_.Start(&sim_));
    }
    // The device as the scan makes it: created, then its channel opened.
    qvxs_device_t *Add(uint32_t number, const char *type, bool *claimed) {
        qvxs_device_t *device = Attach(type, claimed, number, "recorder");
        // Devices of one test share the group's channel, so only the first Add opens it. The check
        // is an EXPECT because ASSERT cannot be used in a function that returns a value.
        if (!open_) {
            EXPECT_EQ(0, comm_open(&group_.channel, path_.c_str(), false));
            open_ = true;
        }
        return device;
    }

    SimTq212 sim_;
    bool open_ = false;
};

TEST_F(Tq212Driver, DetectionAnswersForTheRecorderOnly) {
    bool claimed = false;
    qvxs_device_t *device = Add(1, "TQ212", &claimed);
    ASSERT_TRUE(claimed);
    qvxs_device_detect_args_t detect = {7, 0};
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_SPECIFIC, nullptr));
    qvxs_device_rights_args_t rights = {20, 0};
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_RIGHTS, &rights));
    // Reading is the only right this request asks for.
    EXPECT_EQ(static_cast<uint32_t>(QVXS_RIGHT_READ), rights.needed);
    EXPECT_EQ(ERR_INVALID_PARAMETER, qvxs_device_call(device, 8, nullptr));

    // Another maker's device answers, but is no TQ212.
    sim_.SetIdentity("OTHER", "TQ-212", "1.0.4");
    qvxs_device_t *other = Add(2, "TQ212", &claimed);
    // Set afresh because the first detection left answered at 1; the 0 expected below has to come
    // from this call.
    detect = {7, 0};
    // A foreign identity is not an error of the call: it returns 0, and the mismatch shows in
    // answered and in the device state.
    EXPECT_EQ(0, qvxs_device_call(other, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(0, detect.answered);
    EXPECT_EQ(QVXS_STATE_WRONG_DEVICE, qvxs_device_get_state(other));
    // Silence: mapped to a state as well.
    SimFaults silent;
    silent.silent = true;
    line_.SetFaults(silent);
    EXPECT_EQ(0, qvxs_device_call(other, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(0, detect.answered);
    // answered was already 0 from the call before, so it is the state that tells a silent line
    // from a wrong device.
    EXPECT_EQ(QVXS_STATE_TIMEOUT, qvxs_device_get_state(other));
}

TEST_F(Tq212Driver, OtherTypesAreDeclined) {
    bool claimed = true;
    qvxs_device_t *device = nullptr;
    // Created directly instead of through Add, so no channel is opened and the driver function can
    // be called by hand with each type name.
    ASSERT_EQ(0, qvxs_device_create(1, "x", "TQ212", &device));
    // The match is exact: another number, lower case and a longer name that merely begins with
    // TQ212 are all declined.
    for (const char *type : {"TQ211", "tq212", "TQ2120"}) {
        qvxs_device_create_args_t args = {type, &settings_, "d1", &group_.queue, &group_.channel,
                                          group_.path, nullptr};
        // Declining returns 0 just as accepting does; a context left null is the sign of it, so it
        // is cleared before each try.
        device->context = nullptr;
        EXPECT_EQ(0, tq212_model_driver(device, QVXS_FN_CREATE, &args)) << type;
        EXPECT_EQ(nullptr, device->context) << type;
    }
    EXPECT_EQ(ERR_INVALID_PARAMETER, tq212_model_driver(device, QVXS_FN_POLL, nullptr));
    // qvxs_device_free does not release the structure itself, so free has to follow.
    qvxs_device_free(device);
    free(device);
    (void)claimed;
}

TEST_F(Tq212Driver, PasswordBeforeAnyPollKeepsTheIdentifier) {
    const char seed[] = "Cellar\0North";
    // sizeof counts the closing 0, so 13 bytes are seeded: "Cellar", 0, "North", 0. The other 115
    // bytes of the block stay 0xFF like erased memory.
    std::vector<uint8_t> block(seed, seed + sizeof seed);
    block.resize(128, 0xFF);
    sim_.SetBlock(0x8002, block);
    sim_.SetBlock(0x8003, std::vector<uint8_t>(128, 0xFF));
    bool claimed = false;
    qvxs_device_t *device = Add(1, "TQ212", &claimed);
    ASSERT_TRUE(claimed);
    tq212_password_t password = {};
    strcpy(password.text, "pw");
    bbuf_t input, answer;
    // Both buffers are zeroed first because both are freed at the end, and answer is never
    // allocated here.
    bbuf_zero(&input);
    bbuf_zero(&answer);
    ASSERT_EQ(0, bbuf_alloc(&input, 12));
    ASSERT_EQ(0, marshal_tq212_password(&input, MARSHAL_WRITE, &password));
    qvxs_device_request_args_t args = {102,     &input,        &answer, nullptr, nullptr,
                                       nullptr, &group_.queue, QVXS_RIGHTS_ALL};
    // Nothing in this test hands the two texts to the driver, so they can survive the password
    // write only if it takes them from the device's own blocks.
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_REQUEST, &args));
    bbuf_free(&input);
    bbuf_free(&answer);
    std::vector<uint8_t> text = sim_.Block(0x8002);
    std::vector<uint8_t> second = sim_.Block(0x8003);
    text.insert(text.end(), second.begin(), second.end());
    // The two blocks of 128 bytes form one text of 256. After the write its unused bytes are 0, no
    // longer the 0xFF they were seeded with.
    std::vector<uint8_t> expected(256, 0);
    memcpy(expected.data(), seed, sizeof seed);
    memcpy(expected.data() + TQ212_PASSWORD_AT, "pw", 2);
    EXPECT_EQ(expected, text);
}

// Pads with 0 to the 256 bytes of the user text and cuts anything longer. Copying by size keeps a
// 0 inside the string.
std::vector<uint8_t> bytes_of(const std::string &text) {
    std::vector<uint8_t> out(256, 0);
    memcpy(out.data(), text.data(), text.size() < 256 ? text.size() : 256);
    return out;
}

TEST(Tq212UserText, SplitCases) {
    struct Case {
        const char *name;
        std::vector<uint8_t> text;
        std::string text1, text2, password;
    };
    std::vector<uint8_t> erased(256, 0xFF);
    std::vector<uint8_t> full(256, 'a');  // no 0 anywhere
    // The explicit length 2 keeps the 0 after "A"; built from the bare literal, the string would
    // end before it.
    std::vector<uint8_t> second_long = bytes_of(std::string("A\0", 2) + std::string(254, 'b'));
    std::vector<uint8_t> plain = bytes_of(std::string("One\0Two", 7));
    memcpy(plain.data() + TQ212_PASSWORD_AT, "secret", 6);
    std::vector<uint8_t> ff_ended = plain;
    ff_ended[3] = 0xFF;  // 0xFF ends a text like 0
    // The password takes the last 10 bytes, from 246 on. A second text starting at byte 2 is
    // therefore cut to 246 - 2 = 244 characters, while a first text with no end runs through all
    // 256 and leaves the second empty.
    const Case cases[] = {
        {"erased memory", erased, "", "", ""},
        {"plain", plain, "One", "Two", "secret"},
        {"0xFF as end", ff_ended, "One", "Two", "secret"},
        {"second text stops before the password", second_long, "A", std::string(244, 'b'),
         std::string(10, 'b')},
        {"no end at all", full, std::string(256, 'a'), "", std::string(10, 'a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tq212_ident_t ident;
        tq212_password_t password;
        tq212_user_text_split(c.text.data(), &ident, &password);
        EXPECT_EQ(c.text1, ident.text1);
        EXPECT_EQ(c.text2, ident.text2);
        EXPECT_EQ(c.password, password.text);
    }
}

TEST(Tq212UserText, BuildKeepsEachPartInItsPlace) {
    struct Case {
        const char *name;
        std::string text1, text2, password;
        // What splitting the built text gives back; it is shorter than the input where a part had
        // to be cut.
        std::string back1, back2, back_password;
    };
    // Byte 245 is kept as a 0 before the password, so a first text keeps at most 245 characters
    // and leaves no room for a second. After "A" and its 0, the second keeps 245 - 2 = 243.
    const Case cases[] = {
        {"short", "Room", "Wall", "pw", "Room", "Wall", "pw"},
        {"empty", "", "", "", "", "", ""},
        {"long first text", std::string(256, 'x'), "y", "p", std::string(245, 'x'), "", "p"},
        {"long second text", "A", std::string(256, 'y'), "0123456789", "A", std::string(243, 'y'),
         "0123456789"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroed because the copies below bring no closing 0 of their own.
        tq212_ident_t ident = {};
        memcpy(ident.text1, c.text1.data(), c.text1.size());
        memcpy(ident.text2, c.text2.data(), c.text2.size());
        uint8_t text[256];
        // 0xAA ends no text, unlike 0 and 0xFF, so a closing byte the build failed to write would
        // show up as extra characters after the split.
        memset(text, 0xAA, sizeof text);
        tq212_user_text_build(&ident, c.password.c_str(), text);
        tq212_ident_t back;
        tq212_password_t password;
        tq212_user_text_split(text, &back, &password);
        EXPECT_EQ(c.back1, back.text1);
        EXPECT_EQ(c.back2, back.text2);
        EXPECT_EQ(c.back_password, password.text);
        // Without this 0 a long identifier text would run on into the password when read back.
        EXPECT_EQ(0, text[TQ212_PASSWORD_AT - 1]);
    }
}

}  // namespace
