// Reads random bytes as every primitive shape of the marshalling layer: the
// first byte gives how many op bytes follow, each op picks a primitive (low
// nibble) and a field size (high nibble); the rest is the stream. Any read
// past the received bytes or the field is a crash under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/marshal.h"

namespace {

// A field size from 0 to 60 in steps of 4, heap-allocated so that one byte
// too many is caught.
size_t field_size(uint8_t op)
{
    return static_cast<size_t>(op >> 4) * 4;
}

void check(const bbuf_t &s)
{
    if (s.cursor < s.start || static_cast<uint32_t>(s.cursor - s.start) > s.length)
        std::abort();
}

void run_op(bbuf_t *s, uint8_t op, list_t *list)
{
    const marshal_mode_t r = MARSHAL_READ;
    size_t size = field_size(op);
    switch (op & 0x0F) {
    case 0: { uint8_t v = 0; if (marshal_bool(s, r, &v) == 0 && v > 1) std::abort(); break; }
    case 1: { uint8_t v; marshal_u8(s, r, &v); break; }
    case 2: { int8_t v; marshal_s8(s, r, &v); break; }
    case 3: { uint32_t v = 0; if (marshal_u8_int(s, r, &v) == 0 && v > 255) std::abort(); break; }
    case 4: { uint16_t v; marshal_u16(s, r, &v); int16_t w; marshal_s16(s, r, &w); break; }
    case 5: { uint32_t v; marshal_u32(s, r, &v); int32_t w; marshal_s32(s, r, &w);
              marshal_dword(s, r, &v); break; }
    case 6: { float f; marshal_f32(s, r, &f); double d; marshal_f64(s, r, &d); break; }
    case 7: { std::vector<uint8_t> b(size); marshal_bytes(s, r, b.data(), static_cast<uint32_t>(size));
              break; }
    case 8: { std::vector<uint8_t> b(size + 1);
              uint32_t len = static_cast<uint32_t>(size);
              int rc = marshal_block(s, r, size ? b.data() : nullptr, &len);
              if ((rc == 0 && len > size) || (rc != 0 && len != 0)) std::abort();
              break; }
    case 9: case 10: {
        if (!size) size = 1;
        char *text = static_cast<char *>(std::malloc(size));
        std::memset(text, 'x', size);
        int rc = (op & 0x0F) == 9 ? marshal_text(s, r, text, size) : marshal_str(s, r, text, size);
        if (rc == 0 && strnlen(text, size) == size) std::abort();
        std::free(text);
        break;
    }
    case 11: marshal_list(s, r, list, static_cast<uint32_t>(size ? size : 1)); break;
    case 12: {
        uint32_t max = op >> 4, count = 0xFFFFFFFF;
        std::vector<uint8_t> elements(max * 8);
        int rc = marshal_array(s, r, &count, elements.data(), 8, max);
        if (rc == 0 && count > max) std::abort();
        break;
    }
    case 13: { uint64_t v; bbuf_read_u64(s, &v); bbuf_get_u8(s); break; }
    case 14: { std::vector<uint8_t> b(size); bbuf_read_bytes(s, size & 4 ? nullptr : b.data(),
                                                            static_cast<uint32_t>(size));
               break; }
    default: bbuf_rewind(s); break;  // read again from the start
    }
    check(*s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    size_t op_count = data[0] % 48;
    if (op_count > size - 1)
        op_count = size - 1;
    const uint8_t *ops = data + 1;
    // The stream on the heap at its exact size, so reading past it is seen.
    bbuf_t s{};
    size_t rest = size - 1 - op_count;
    if (bbuf_set(&s, ops + op_count, static_cast<uint32_t>(rest)) != 0)
        return 0;
    list_t list;
    list_init(&list, 1);
    for (size_t i = 0; i < op_count; i++)
        run_op(&s, ops[i], &list);
    list_dispose(&list);
    bbuf_free(&s);
    return 0;
}
