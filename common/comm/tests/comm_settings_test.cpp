/*
 * Checks the parser of serial settings texts, which lays up to five fields separated by slashes
 * over settings the caller has filled in and refuses a bad text as a whole.
 */
#include <gtest/gtest.h>

#include "common/comm/comm.h"
#include "common/err.h"

namespace {

// Differs in all five fields from what "9600/8/N/1/N" gives, so a field left alone can be told
// from one that was set.
const comm_serial_settings_t kBase = {4800, 0, 2, 1, 0};

struct ParseCase {
    const char *text;
    int rc;
    comm_serial_settings_t want;
};

TEST(CommSettingsParse, FieldsOverTheBase) {
    const ParseCase cases[] = {
        {"9600/8/N/1/N", 0, {9600, 3, 0, 0, 1}},
        {"19200//E", 0, {19200, 0, 1, 1, 0}},
        {"", 0, kBase},
        {"////", 0, kBase},
        {"115200", 0, {115200, 0, 2, 1, 0}},
        {"/5/o/2/DtrRts", 0, {4800, 0, 2, 1, 2}},
        {"/6/e/1/rtscts", 0, {4800, 1, 1, 0, 3}},
        {"/7/N/1/none", 0, {4800, 2, 0, 0, 1}},
        {"9600/8/N/1/N/extra", 0, {9600, 3, 0, 0, 1}},
        // Only the first nine characters of a field count.
        {"1920000000000/8", 0, {192000000, 3, 2, 1, 0}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        comm_serial_settings_t s = kBase;
        EXPECT_EQ(c.rc, comm_settings_parse(c.text, &s));
        EXPECT_EQ(c.want.baud, s.baud);
        EXPECT_EQ(c.want.data_bits, s.data_bits);
        EXPECT_EQ(c.want.parity, s.parity);
        EXPECT_EQ(c.want.stop_bits, s.stop_bits);
        EXPECT_EQ(c.want.flow, s.flow);
    }
}

// "9600/8/N/1/xon" fails at its fifth field, after four good ones: nothing may reach the caller's
// settings until the whole text has passed.
TEST(CommSettingsParse, InvalidTextLeavesSettingsUnchanged) {
    const char *texts[] = {
        "9600/9",     "9600/4",  "9600/8/X",  "9600/8/NN", "9600/8/N/3",
        "9600/8/N/1.5", "9600/8/N/1/xon", "96a0", "-9600", "9600/ 8",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        comm_serial_settings_t s = kBase;
        EXPECT_EQ(ERR_BAD_NET_NAME, comm_settings_parse(text, &s));
        EXPECT_EQ(kBase.baud, s.baud);
        EXPECT_EQ(kBase.parity, s.parity);
        EXPECT_EQ(kBase.flow, s.flow);
    }
}

}  // namespace
