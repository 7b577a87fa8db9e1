// What the TQ231 and TQ241 command sets do alike, for each of them: a
// wrapped log read from its oldest block, the member's line settings and
// pacing, and a log decode that never reads past a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/drivers/ascii/tests/ascii_meter_fixture.h"

namespace {

using Meters = ::testing::Types<Tq231Meter, Tq241Meter>;
TYPED_TEST_SUITE(AsciiMeterCommand, Meters, AsciiMeterName);
TYPED_TEST_SUITE(AsciiMeterMember, Meters, AsciiMeterName);

TYPED_TEST(AsciiMeterCommand, WrappedLogStartsAtTheOldestBlock) {
    using M = TypeParam;
    this->Open();
    // A full ring that was overwritten: the oldest block fills pages 2 to
    // 253, the newest one pages 254, 255, 0 and 1.
    std::vector<typename M::Block> older = {M::T1Only(1, 1690000000, 60, 32001, 100, 0, false)};
    std::vector<typename M::Block> newer = {M::T1Only(2, 1695000000, 30, M::kFourPagesOfFineT1, 500, 1, true)};
    std::vector<uint8_t> image = M::image_of(older, 2);
    std::vector<uint8_t> ring = M::image_of(newer, 254);
    for (uint32_t p : {254u, 255u, 0u, 1u}) std::copy(ring.begin() + p * 256, ring.begin() + p * 256 + 256, image.begin() + p * 256);
    this->sim_.SetMemory(image);
    auto log = std::make_unique<typename M::log_t>();
    ASSERT_EQ(0, this->Call(M::kGetLog, nullptr, log.get()));
    std::vector<typename M::Block> expected = older;
    expected.push_back(newer[0]);
    M::expect_log(expected, *log);
}

TYPED_TEST(AsciiMeterMember, LineSettingsAndPacing) {
    using M = TypeParam;
    const ascii_member_t &member = *M::kMember;
    const comm_serial_settings_t &low = member.line_low;
    const comm_serial_settings_t &high = member.line_high;
    // 8 data bits, odd parity, 1 stop bit; flow control only at the high speed.
    EXPECT_EQ((std::array<int64_t, 5>{9600, 3, 2, 0, 1}),
              (std::array<int64_t, 5>{low.baud, low.data_bits, low.parity, low.stop_bits, low.flow}));
    EXPECT_EQ((std::array<int64_t, 5>{115200, 3, 2, 0, 3}),
              (std::array<int64_t, 5>{high.baud, high.data_bits, high.parity, high.stop_bits, high.flow}));
    EXPECT_STREQ(M::kModule, member.module);
    EXPECT_EQ(ASCII_FORM1, member.form);
    EXPECT_EQ(25000u, member.long_timeout_ms);
    EXPECT_EQ(M::kLateByteInvalid, member.late_byte_invalid);
    std::vector<std::string> setting(member.setting_commands, member.setting_commands + member.setting_count);
    EXPECT_EQ(M::SettingCommands(), setting);
}

TYPED_TEST(AsciiMeterMember, DecodeNeverReadsPastAPage) {
    using M = TypeParam;
    std::vector<uint8_t> image(65536, 0xFF);
    auto log = std::make_unique<typename M::log_t>();
    // A header in the last 6 bytes of page 0; on page 1 a header, then
    // samples of the widest form up to the page's end.
    image[0] = 0;
    memset(&image[1], 0, 249);
    image[1] = 0x80;  // header with interval 0 and time 0
    image[250] = M::kWidestHeader;
    image[256] = 0;
    image[257] = M::kWidestHeader;
    memset(&image[258], 0, 6);
    memset(&image[264], 0x01, 256 - 8);
    M::decode(image.data(), log.get());
    EXPECT_EQ(log->t1_count, log->event_count);
    EXPECT_EQ(log->t2_count, log->rh_count);
    EXPECT_LE(log->t1_count, 1000);
}

}  // namespace
