// Records of the meter tests as bytes and back.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "qvxcwin/devices/meters/MeterAlarms.h"

template <typename T>
std::vector<uint8_t> RecordBytes(const T &r) {
    std::vector<uint8_t> b(sizeof r);
    memcpy(b.data(), &r, sizeof r);
    return b;
}

// The form's record as the request would send it.
template <typename T, typename Form>
T RecordOf(const Form &form) {
    T r{};
    memcpy(&r, form.Record().data(), sizeof r);
    return r;
}
