// Fast passes over a series' value cells: validity and scale set up once,
// and the value decoded by a function chosen once per type letter, so that
// a loop over many cells is compiled once per letter.
#pragma once

#include <cstdint>

#include "qvxcwin/logdata/qdm.h"

// Validity and scale of one series' values.
class QdmValues {
public:
    explicit QdmValues(const qdm_descriptor_t &d) : check_(d.flags & QDM_HAS_INVALID) {
        int size = qdm_value_size(d.type);
        mask_ = size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        invalid_ = d.invalid & mask_;
        scale_ = 1;
        for (int i = qdm_type_decimals(d.type); i > 0; i--) scale_ *= 10;
    }
    bool Valid(uint32_t v) const { return !check_ || (v & mask_) != invalid_; }
    double Scale() const { return scale_; }

private:
    bool check_;
    uint32_t mask_;
    uint32_t invalid_;
    double scale_;
};

// Calls fn with the decoder of the letter (raw value to integer, as
// qdm_value_to_int).
template <class Fn>
void with_decoder(const char *type, Fn fn) {
    switch (type[0]) {
    case 'b':
        return fn([](uint32_t v) -> int64_t { return static_cast<uint8_t>(v); });
    case 'c':
        return fn([](uint32_t v) -> int64_t { return static_cast<int8_t>(v); });
    case 'w':
        return fn([](uint32_t v) -> int64_t { return static_cast<uint16_t>(v); });
    case 'x':
        return fn([](uint32_t v) -> int64_t { return static_cast<int16_t>(v); });
    case 'u':
        return fn([](uint32_t v) -> int64_t { return v; });
    case 's':
        return fn([](uint32_t v) -> int64_t { return static_cast<int32_t>(v); });
    default:
        return fn([type](uint32_t v) -> int64_t {
            int64_t out = 0;
            qdm_value_to_int(v, type, &out);
            return out;
        });
    }
}

// The same to a double in raw scaled units (qdm_value_to_double with raw):
// a float's own value for f channels.
template <class Fn>
void with_raw_decoder(const char *type, Fn fn) {
    if (type[0] == 'f') return fn([](uint32_t v) -> double { return qdm_bits_float(v); });
    with_decoder(type, [&](auto decode) { fn([decode](uint32_t v) -> double { return static_cast<double>(decode(v)); }); });
}
