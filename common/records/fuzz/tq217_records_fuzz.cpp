// The first byte picks a record, the rest is the stream it is read from.
#include "common/records/tq217_records.h"

#include "record_read_fuzz.h"

using record_read_fuzz::check_read;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t *p = data + 1;
    size_t n = size - 1;
    switch (data[0] % 9) {
    case 0: check_read(marshal_tq217_status_head, p, n); break;
    case 1: check_read(marshal_tq217_status_block, p, n); break;
    case 2: check_read(marshal_tq217_ident, p, n); break;
    case 3: check_read(marshal_tq217_status, p, n); break;
    case 4: check_read(marshal_tq217_byte_list, p, n); break;
    case 5: check_read(marshal_tq217_settings, p, n); break;
    case 6: check_read(marshal_tq217_log_info, p, n); break;
    case 7: check_read(marshal_tq217_log_samples_ext, p, n); break;
    default: check_read(marshal_tq217_log_samples, p, n); break;
    }
    return 0;
}
