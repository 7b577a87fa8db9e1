// The first byte picks a record, the rest is the stream it is read from.
#include "common/records/kapsel_ds1923_records.h"

#include "record_read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    record_read_fuzz::check_one_of(data, size,
                                   marshal_kapsel_ds1923_status,
                                   marshal_kapsel_ds1923_rom_id,
                                   marshal_kapsel_ds1923_name,
                                   marshal_kapsel_ds1923_status_block,
                                   marshal_kapsel_ds1923_log_samples,
                                   marshal_kapsel_ds1923_block512,
                                   marshal_kapsel_ds1923_mission_settings);
    return 0;
}
