// The first byte picks a record, the rest is the stream it is read from.
#include "common/records/tq421a_records.h"

#include "record_read_fuzz.h"

using record_read_fuzz::check_read;

namespace {

// The reader's own array, with room for fewer records than a stream may claim.
tq421a_log_record_t g_records[64];

void log_init(tq421a_log_records_t *r)
{
    r->records = g_records;
    r->capacity = 64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t *p = data + 1;
    size_t n = size - 1;
    switch (data[0] % 9) {
    case 0: check_read(marshal_tq421a_status_head, p, n); break;
    case 1: check_read(marshal_tq421a_alarms, p, n); break;
    case 2: check_read(marshal_tq421a_config, p, n); break;
    case 3: check_read(marshal_tq421a_ident, p, n); break;
    case 4: check_read(marshal_tq421a_word, p, n); break;
    case 5: check_read(marshal_tq421a_status, p, n); break;
    case 6: check_read(marshal_tq421a_byte_list, p, n); break;
    case 7: check_read(marshal_tq421a_mission_start, p, n); break;
    default: check_read(marshal_tq421a_log_records, p, n, log_init); break;
    }
    return 0;
}
