// Log memories of the TQ231 written from blocks of samples, and what the
// read-out must give for them.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "server/drivers/tq231/tq231_comm.h"

constexpr int32_t kTq231None = 0x7FFFFFFF;

// One block of the log memory; a sample is {T1, T2, RH} with temperatures
// in the block's unit (0.001 degrees with high resolution, else 0.01) and
// kTq231None (RH: 0x7FFF) for no value.
struct Tq231Block {
    uint8_t code;
    bool high;
    bool t2;
    bool humidity;
    uint8_t flag;
    uint32_t time;  // since 1970
    uint16_t interval;
    std::vector<std::array<int32_t, 3>> samples;
};

// Writes blocks page by page from first_page (marker byte 0x00 at byte 0);
// a header or sample that does not fit goes on to the next page.
std::vector<uint8_t> tq231_image_of(const std::vector<Tq231Block> &blocks, uint32_t first_page = 0);
// Expects of log what the read-out must give for the blocks (in their order).
void tq231_expect_log(const std::vector<Tq231Block> &blocks, const tq231_log_t &log);
// count samples from t1 on in steps of step, with T2 and RH beside them.
std::vector<std::array<int32_t, 3>> tq231_series(int count, int32_t t1, int32_t step);
