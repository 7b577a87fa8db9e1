// The first byte picks a record, the rest is the stream it is read from.
#include "common/records/kapsel_ds1921_records.h"

#include "record_read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    record_read_fuzz::check_one_of(data, size,
                                   marshal_kapsel_ds1921_status,
                                   marshal_kapsel_ds1921_rom_id,
                                   marshal_kapsel_ds1921_name,
                                   marshal_kapsel_ds1921_status_block,
                                   marshal_kapsel_ds1921_period_lists,
                                   marshal_kapsel_ds1921_period_list,
                                   marshal_kapsel_ds1921_histogram,
                                   marshal_kapsel_ds1921_log_range,
                                   marshal_kapsel_ds1921_log_samples,
                                   marshal_kapsel_ds1921_block512,
                                   marshal_kapsel_ds1921_mission_settings);
    return 0;
}
