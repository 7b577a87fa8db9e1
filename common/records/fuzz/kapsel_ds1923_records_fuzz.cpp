// The first byte picks a record, the rest is the stream it is read from.
#include "common/records/kapsel_ds1923_records.h"

#include "record_read_fuzz.h"

using record_read_fuzz::check_read;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t *p = data + 1;
    size_t n = size - 1;
    switch (data[0] % 7) {
    case 0: check_read(marshal_kapsel_ds1923_status, p, n); break;
    case 1: check_read(marshal_kapsel_ds1923_rom_id, p, n); break;
    case 2: check_read(marshal_kapsel_ds1923_name, p, n); break;
    case 3: check_read(marshal_kapsel_ds1923_status_block, p, n); break;
    case 4: check_read(marshal_kapsel_ds1923_log_samples, p, n); break;
    case 5: check_read(marshal_kapsel_ds1923_block512, p, n); break;
    default: check_read(marshal_kapsel_ds1923_mission_settings, p, n); break;
    }
    return 0;
}
