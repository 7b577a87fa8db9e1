// Records of the meter tests back from their forms' bytes (RecordBytes
// gives the bytes).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "qvxcwin/devices/meters/MeterAlarms.h"

// The form's record as the request would send it.
template <typename T, typename Form>
T RecordOf(const Form &form) {
    T r{};
    memcpy(&r, form.Record().data(), sizeof r);
    return r;
}
