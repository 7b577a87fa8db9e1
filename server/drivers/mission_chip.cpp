// The mission logger chip's calendar, clock registers and settling.
#include "server/drivers/mission_chip.h"

#include <ctime>

#include "common/time_calendar.h"

namespace {

uint8_t bcd(uint8_t b) { return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F)); }
uint8_t to_bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

}  // namespace

int32_t mission_chip_calendar(mission_chip_century_t century, uint8_t seconds, uint8_t minutes, uint8_t hours,
                              uint8_t date, uint8_t month, uint8_t year) {
    int hour;
    if ((hours & 0x40) != 0) {
        // 12-hour reading: 12 AM is hour 0, 12 PM hour 12.
        hour = bcd(hours & 0x1F) % 12 + ((hours & 0x20) != 0 ? 12 : 0);
    } else {
        hour = bcd(hours & 0x3F);
    }
    const bool set = (month & 0x80) != 0;
    const int base = set == (century == MISSION_CHIP_CENTURY_2000) ? 2000 : 1900;
    uint32_t t = time_make_utc(base + bcd(year), bcd(month & 0x1F), bcd(date & 0x3F), hour, bcd(minutes & 0x7F),
                               bcd(seconds & 0x7F));
    if (t == TIME_INVALID || t > 0x7FFFFFFFu) return -1;
    return static_cast<int32_t>(t);
}

int mission_chip_clock(int64_t t, mission_chip_century_t century, uint8_t regs[7]) {
    struct tm f = {};
    int rc = time_gmtime(&f, &t);
    if (rc != 0) return rc;
    const int year = f.tm_year + 1900;
    const bool set = (year >= 2000) == (century == MISSION_CHIP_CENTURY_2000);
    regs[0] = to_bcd(f.tm_sec);
    regs[1] = to_bcd(f.tm_min);
    regs[2] = to_bcd(f.tm_hour);
    regs[3] = static_cast<uint8_t>(f.tm_wday);
    regs[4] = to_bcd(f.tm_mday);
    regs[5] = static_cast<uint8_t>(to_bcd(f.tm_mon + 1) | (set ? 0x80 : 0));
    regs[6] = to_bcd(year % 100);
    return 0;
}

void mission_chip_settle(comm_channel_t *channel) {
    proto_pause(channel, 100);
    uint8_t stray = 0;
    uint32_t n = 1;
    comm_read(channel, &n, &stray, 100);
}
