// The first byte picks a record, the rest is the stream it is read from.
#include "common/records/tq205_records.h"

#include <cstdlib>

#include "record_read_fuzz.h"

using record_read_fuzz::check_read;

namespace {

// A log whose list holds a sample before the read, which the read replaces.
void log_init(tq205_log_t *r)
{
    tq205_log_init(r);
    void *sample = std::calloc(1, sizeof(tq205_sample_t));
    if (sample && !list_append(&r->samples, sample))
        std::free(sample);
}

void log_release(tq205_log_t *r)
{
    tq205_log_free(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t *p = data + 1;
    size_t n = size - 1;
    switch (data[0] % 12) {
    case 0: check_read(marshal_tq205_status, p, n); break;
    case 1: check_read(marshal_tq205_status_head, p, n); break;
    case 2: check_read(marshal_tq205_mission_settings, p, n); break;
    case 3: check_read(marshal_tq205_memory_summary, p, n); break;
    case 4: check_read(marshal_tq205_firmware_path, p, n); break;
    case 5: check_read(marshal_tq205_log_request, p, n); break;
    case 6: check_read(marshal_tq205_log_records, p, n, log_init, log_release); break;
    case 7: check_read(marshal_tq226_status, p, n); break;
    case 8: check_read(marshal_tq226_status_head, p, n); break;
    case 9: check_read(marshal_tq226_log_records, p, n, log_init, log_release); break;
    case 10: {
        tq205_status_head_t head;
        tq205_status_head_decode(p, static_cast<uint32_t>(n), &head);
        break;
    }
    default: {
        tq226_status_head_t head;
        tq226_status_head_decode(p, static_cast<uint32_t>(n), &head);
        break;
    }
    }
    return 0;
}
