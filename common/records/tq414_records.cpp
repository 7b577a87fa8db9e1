/*
 * Marshals the logger's status body, configuration, alarm limits and log, each function measuring,
 * writing or reading by mode. The status body nests the configuration, which nests the alarms: 2 +
 * 46 = 48 bytes, and 32 + 14 = 46. These constants are kept by hand, so a new field means changing
 * the size of its own record and of those that enclose it.
 */
#include "common/records/tq414_records.h"

#include <cstring>

#include "common/err.h"
#include "common/records/record_util.h"

using namespace record_util;

int marshal_tq414_status_body(bbuf_t *s, marshal_mode_t mode, tq414_status_body_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 48;
    if (!active(mode))
        return 0;
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    marshal_u16(s, mode, &r->serial);
    marshal_tq414_config(s, mode, &r->config);
    return bbuf_error(s);
}

int marshal_tq414_config(bbuf_t *s, marshal_mode_t mode, tq414_config_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 46;
    if (!active(mode))
        return 0;
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    for (int i = 0; i < 3; i++)
        marshal_s16(s, mode, &r->measured[i]);
    for (int i = 0; i < 7; i++)
        marshal_bool(s, mode, &r->flags_910[i]);
    marshal_bool(s, mode, &r->flag_911);
    marshal_u32(s, mode, &r->counter);
    for (int i = 0; i < 4; i++)
        marshal_bool(s, mode, &r->state_948[i]);
    marshal_bool(s, mode, &r->flag_952);
    marshal_u8(s, mode, &r->block_samples);
    marshal_u16(s, mode, &r->memory_fill);
    marshal_u16(s, mode, &r->log_address);
    marshal_u32(s, mode, &r->clock);
    marshal_tq414_alarms(s, mode, &r->alarms);
    return bbuf_error(s);
}

int marshal_tq414_alarms(bbuf_t *s, marshal_mode_t mode, tq414_alarms_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 14;
    if (!active(mode))
        return 0;
    // Humidity alarms first, then temperature, then the dehumidifier.
    static const int order[7] = {2, 3, 0, 1, 4, 5, 6};
    for (int i : order)
        marshal_s16(s, mode, &r->a[i]);
    return bbuf_error(s);
}

int marshal_tq414_log_records(bbuf_t *s, marshal_mode_t mode, tq414_log_t *r)
{
    // The count and four thresholds take 10 bytes, an entry 4 + 2 + 2 + 4 + 1 = 13, so two entries
    // give 36.
    if (mode == MARSHAL_SIZE)
        return 13 * r->count + 10;
    if (!active(mode))
        return 0;
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    // Held in a local so that a count refused on a read never reaches the record, which keeps the
    // 0 set by the clearing above.
    uint16_t count = r->count;
    if (mode == MARSHAL_WRITE && count > TQ414_LOG_MAX)
        return bbuf_fail(s, ERR_INTERNAL);
    marshal_u16(s, mode, &count);
    for (int i = 0; i < 4; i++)
        marshal_s16(s, mode, &r->a[i]);
    // The count must fit the record and the bytes that follow.
    if (bbuf_error(s))
        return bbuf_error(s);
    // The thresholds are already consumed here, so the bytes left need only cover the entries: 100
    // entries need 1300.
    if (mode == MARSHAL_READ && (count > TQ414_LOG_MAX || uint32_t{count} * 13 > bbuf_left(s)))
        return bbuf_fail(s, ERR_INVALID_DATA);
    r->count = count;
    for (uint32_t i = 0; i < count; i++) {
        tq414_log_entry_t *e = &r->records[i];
        marshal_u32(s, mode, &e->time);
        marshal_s16(s, mode, &e->humidity);
        marshal_s16(s, mode, &e->temperature);
        marshal_u32(s, mode, &e->counter);
        marshal_u8(s, mode, &e->block_flag);
    }
    return bbuf_error(s);
}
