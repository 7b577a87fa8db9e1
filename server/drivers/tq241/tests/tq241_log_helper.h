// Log memories of the TQ241 written from blocks of samples, and what the
// read-out must give for them.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "server/drivers/tq241/tq241_comm.h"

// One block of the log memory: header fields and samples {T1, T2, RH}.
struct Tq241Block {
    uint8_t code;
    bool t2;
    bool humidity;
    uint8_t flag;
    uint32_t time;  // since 1970
    uint16_t interval;
    std::vector<std::array<int16_t, 3>> samples;
};

// Writes blocks page by page from first_page (marker byte 0x00 at byte 0);
// a header or sample that does not fit goes on to the next page.
std::vector<uint8_t> tq241_image_of(const std::vector<Tq241Block> &blocks, uint32_t first_page = 0);
// Expects of log what the read-out must give for the blocks (in their order).
void tq241_expect_log(const std::vector<Tq241Block> &blocks, const tq241_log_t &log);
// count samples from t1 on in steps of step, with T2 and RH beside them.
std::vector<std::array<int16_t, 3>> tq241_series(int count, int16_t t1, int16_t step);
