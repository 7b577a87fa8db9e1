// The first byte picks a record, the rest is the stream it is read from.
#include "common/records/tq211_records.h"

#include "record_read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    record_read_fuzz::check_one_of(data, size,
                                   marshal_tq211_status,
                                   marshal_tq211_rom_id,
                                   marshal_tq211_name,
                                   marshal_tq211_status_block,
                                   marshal_tq211_period_lists,
                                   marshal_tq211_period_list,
                                   marshal_tq211_histogram,
                                   marshal_tq211_log_range,
                                   marshal_tq211_log_samples,
                                   marshal_tq211_block32,
                                   marshal_tq211_mission_settings);
    return 0;
}
