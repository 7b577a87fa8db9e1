// The first byte picks a record, the rest is the stream it is read from.
#include "common/records/kapsel_ds1922_records.h"

#include "record_read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    record_read_fuzz::check_one_of(data, size,
                                   marshal_kapsel_ds1922_status,
                                   marshal_kapsel_ds1922_rom_id,
                                   marshal_kapsel_ds1922_name,
                                   marshal_kapsel_ds1922_status_block,
                                   marshal_kapsel_ds1922_log_samples,
                                   marshal_kapsel_ds1922_block512,
                                   marshal_kapsel_ds1922_mission_settings);
    return 0;
}
