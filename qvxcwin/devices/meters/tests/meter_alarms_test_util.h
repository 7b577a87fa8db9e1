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

// A record with alarming on and every threshold at the lowest its row
// accepts.
inline std::vector<uint8_t> InRangeRecord(const MeterAlarmTable &table) {
    std::vector<uint8_t> r(table.record_size, 0);
    const MeterAlarmsForm form(table, r, std::vector<bool>(MeterAlarmsForm::k_max_rows, true));
    for (const RecordField &f : form.Fields())
        if (f.kind == RecordField::kNumber) RecordSet(r, f.offset, f.width, f.min);
    r[table.active] = 1;
    return r;
}
