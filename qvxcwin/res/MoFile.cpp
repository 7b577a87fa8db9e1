#include "qvxcwin/res/MoFile.h"

#include <cstdint>

namespace {

constexpr uint32_t k_magic = 0x950412de;
constexpr size_t k_header = 28;

uint32_t read32(const unsigned char *p, bool big_endian) {
    return big_endian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                      : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

// A table of count (length, offset) pairs at offset, each naming a string
// followed by its NUL.
bool table_is_sound(const unsigned char *data, size_t size, bool big_endian, uint32_t offset, uint32_t count) {
    if (uint64_t(offset) + uint64_t(count) * 8 > size) return false;
    for (uint32_t i = 0; i < count; i++) {
        const unsigned char *entry = data + offset + size_t(i) * 8;
        const uint64_t length = read32(entry, big_endian), at = read32(entry + 4, big_endian);
        if (at + length >= size || data[at + length] != 0) return false;
    }
    return true;
}

}  // namespace

bool IsSoundMoFile(const unsigned char *data, size_t size) {
    if (data == nullptr || size < k_header) return false;
    bool big_endian;
    if (read32(data, false) == k_magic) big_endian = false;
    else if (read32(data, true) == k_magic) big_endian = true;
    else return false;
    // Major revisions 0 and 1 share the layout read here.
    if (read32(data + 4, big_endian) >> 16 > 1) return false;
    const uint32_t count = read32(data + 8, big_endian);
    const uint32_t originals = read32(data + 12, big_endian), translations = read32(data + 16, big_endian);
    const uint32_t hash_size = read32(data + 20, big_endian), hash_at = read32(data + 24, big_endian);
    if (hash_size != 0 && uint64_t(hash_at) + uint64_t(hash_size) * 4 > size) return false;
    return table_is_sound(data, size, big_endian, originals, count) &&
           table_is_sound(data, size, big_endian, translations, count);
}
