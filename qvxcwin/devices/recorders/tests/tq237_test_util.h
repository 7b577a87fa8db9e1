// Status records of the TQ-237 and TQ-423 written field by field, for the
// tests of their texts, pages and read-outs.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "qvxcwin/devices/recorders/Tq237Status.h"

struct Tq237Bytes {
    explicit Tq237Bytes(const Tq237Model &m) : model(&m), bytes(m.size, 0) { bytes[m.valid] = 1; }

    Tq237Bytes &U8(size_t at, uint8_t v) {
        bytes[at] = v;
        return *this;
    }
    Tq237Bytes &U16(size_t at, uint16_t v) {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
        return *this;
    }
    Tq237Bytes &U32(size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; i++) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return *this;
    }
    Tq237Bytes &Text(size_t at, const char *text) {
        std::memcpy(&bytes[at], text, std::strlen(text));
        return *this;
    }
    // Alarm row i: kind, input (hub only), lower, threshold, enabled.
    Tq237Bytes &Alarm(int row, int32_t kind, int input, bool lower, int32_t threshold, bool enabled = true) {
        const Tq237AlarmLayout &a = model->alarms;
        const size_t at = a.first + a.stride * static_cast<size_t>(row);
        U32(at + a.kind, static_cast<uint32_t>(kind));
        if (a.input >= 0) U8(at + static_cast<size_t>(a.input), static_cast<uint8_t>(input));
        U8(at + a.direction, lower ? 1 : 0);
        U32(at + a.threshold, static_cast<uint32_t>(threshold));
        return U8(at + a.enabled, enabled ? 1 : 0);
    }
    Tq237Status Status() const { return Tq237Status(*model, bytes); }

    const Tq237Model *model;
    std::vector<uint8_t> bytes;
};
