// TI-TXT firmware images: "@ADDR" lines start a section, lines of hex byte
// pairs carry its data, "q" ends the text. Read into address-ordered blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// MSP430X addresses are 20 bits.
constexpr uint32_t BSL_ADDRESS_LIMIT = 0x100000;

struct bsl_block_t {
    uint32_t address;
    std::vector<uint8_t> data;
};

// Parses the text: 0, or 13 for anything that is not TI-TXT (a byte before
// the first address, a bad digit, an address or a section beyond the 20-bit
// space, overlapping sections, a missing "q"). Blocks come sorted by address.
int bsl_titxt_parse(const char *text, size_t length, std::vector<bsl_block_t> *blocks);
// Reads a regular file of at most 4 MiB and parses it.
int bsl_titxt_read_file(const char *path, std::vector<bsl_block_t> *blocks);
