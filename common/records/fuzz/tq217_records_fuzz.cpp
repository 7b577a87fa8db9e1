// The first byte picks a record, the rest is the stream it is read from.
#include "common/records/tq217_records.h"

#include "record_read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    record_read_fuzz::check_one_of(data, size,
                                   marshal_tq217_status_head,
                                   marshal_tq217_status_block,
                                   marshal_tq217_ident,
                                   marshal_tq217_status,
                                   marshal_tq217_byte_list,
                                   marshal_tq217_settings,
                                   marshal_tq217_log_info,
                                   marshal_tq217_log_samples_ext,
                                   marshal_tq217_log_samples);
    return 0;
}
