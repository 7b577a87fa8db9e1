// Reads random streams as the records of the loggers, recorders and meters
// TQ224, TQ414, TQ212, TQ423, TQ237, TQ241, TQ246, TQ231, TQ251 and
// TQ251v2: the first byte picks the record, the rest is the stream. A
// record that reads must write back within its mode-0 size (a status may
// write less than it counts) and read back to the same encoding; anything read past the stream crashes under
// AddressSanitizer, and list elements left behind show as leaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "common/records/tq212_records.h"
#include "common/records/tq224_records.h"
#include "common/records/tq231_records.h"
#include "common/records/tq241_records.h"
#include "common/records/tq246_records.h"
#include "common/records/tq251_records.h"
#include "common/records/tq251v2_records.h"
#include "common/records/tq414_records.h"
#include "common/records/tq423_records.h"

namespace {

using bytes_t = std::vector<uint8_t>;

template <typename T, typename Fn>
bytes_t encode_or_die(Fn fn, T *r)
{
    bbuf_t b;
    bbuf_zero(&b);
    int size = fn(&b, MARSHAL_SIZE, r);
    if (size < 0 || bbuf_alloc(&b, static_cast<uint32_t>(size)) || fn(&b, MARSHAL_WRITE, r) ||
        b.length > static_cast<uint32_t>(size))
        std::abort();
    bytes_t out(b.start, b.start + b.length);
    bbuf_free(&b);
    return out;
}

template <typename T, typename Fn>
int decode(Fn fn, const uint8_t *data, size_t size, T *r)
{
    bbuf_t b;
    bbuf_zero(&b);
    if (bbuf_set(&b, data, static_cast<uint32_t>(size)))
        return -1;
    int rc = fn(&b, MARSHAL_READ, r);
    bbuf_free(&b);
    return rc;
}

template <typename T, typename Fn>
void round_trip(Fn fn, const uint8_t *data, size_t size, const std::function<void(T *)> &prepare = nullptr,
                const std::function<void(T *)> &release = nullptr)
{
    T *a = static_cast<T *>(std::calloc(1, sizeof(T)));
    T *b = static_cast<T *>(std::calloc(1, sizeof(T)));
    if (prepare) {
        prepare(a);
        prepare(b);
    }
    if (decode(fn, data, size, a) == 0) {
        bytes_t once = encode_or_die(fn, a);
        if (decode(fn, once.data(), once.size(), b) != 0 || encode_or_die(fn, b) != once)
            std::abort();
    }
    if (release) {
        release(a);
        release(b);
    }
    std::free(a);
    std::free(b);
}

template <typename T>
void lists_init(T *log)
{
    for (auto &l : log->channels)
        list_init(&l, 1);
}

template <typename T>
void lists_dispose(T *log)
{
    for (auto &l : log->channels)
        list_dispose(&l);
}

void list_init_owning(list_t *l)
{
    list_init(l, 1);
}

std::vector<tq212_log_entry_t> tq212_room(TQ212_LOG_ROOM);

void run(uint8_t pick, const uint8_t *d, size_t n)
{
    switch (pick % 40) {
    case 0: round_trip<tq224_status_t>(marshal_tq224_status, d, n); break;
    case 1: round_trip<tq224_settings_t>(marshal_tq224_settings, d, n); break;
    case 2: round_trip<tq224_byte_list_t>(marshal_tq224_byte_list, d, n); break;
    case 3: round_trip<tq224_log_t>(marshal_tq224_log_records, d, n); break;
    case 4: round_trip<tq224_ident_t>(marshal_tq224_ident, d, n); break;
    case 5: round_trip<tq414_status_t>(marshal_tq414_status, d, n); break;
    case 6: round_trip<tq414_log_t>(marshal_tq414_log_records, d, n); break;
    case 7: round_trip<tq212_status_t>(marshal_tq212_status, d, n); break;
    case 8: round_trip<tq212_ident_t>(marshal_tq212_ident, d, n); break;
    case 9: round_trip<tq212_password_t>(marshal_tq212_password, d, n); break;
    case 10:
        round_trip<tq212_log_t>(marshal_tq212_log_records, d, n, [](tq212_log_t *l) {
            l->records = tq212_room.data();
            l->capacity = TQ212_LOG_ROOM;
        });
        break;
    case 11: round_trip<tq212_settings_t>(marshal_tq212_settings, d, n); break;
    case 12: round_trip<tq423_status_t>(marshal_tq423_status, d, n); break;
    case 13: round_trip<tq423_alarm_memory_t>(marshal_tq423_alarm_memory, d, n); break;
    case 14: round_trip<tq423_firmware_path_t>(marshal_tq423_firmware_path, d, n); break;
    case 15: round_trip<list_t>(marshal_tq423_log_records, d, n, list_init_owning, [](list_t *l) { list_dispose(l); }); break;
    case 16: round_trip<tq237_status_t>(marshal_tq237_status, d, n); break;
    case 17: round_trip<tq237_alarm_memory_t>(marshal_tq237_alarm_memory, d, n); break;
    case 18: round_trip<list_t>(marshal_tq237_log_records, d, n, list_init_owning, [](list_t *l) { list_dispose(l); }); break;
    case 19: round_trip<tq241_status_t>(marshal_tq241_status, d, n); break;
    case 20: round_trip<tq241_service_settings_t>(marshal_tq241_service_settings, d, n); break;
    case 21: round_trip<tq241_log_t>(marshal_tq241_log_records, d, n); break;
    case 22: round_trip<tq246_status_t>(marshal_tq246_status, d, n); break;
    case 23: round_trip<tq246_bluetooth_t>(marshal_tq246_bluetooth, d, n); break;
    case 24: round_trip<tq246_service_settings_t>(marshal_tq246_service_settings, d, n); break;
    case 25:
        round_trip<tq246_log_t>(
            marshal_tq246_log_records, d, n,
            [](tq246_log_t *l) {
                lists_init(l);
                list_init(&l->events, 1);
            },
            [](tq246_log_t *l) {
                lists_dispose(l);
                list_dispose(&l->events);
            });
        break;
    case 26: round_trip<tq231_status_t>(marshal_tq231_status, d, n); break;
    case 27: round_trip<tq231_service_settings_t>(marshal_tq231_service_settings, d, n); break;
    case 28: round_trip<tq231_log_t>(marshal_tq231_log_records, d, n); break;
    case 29: round_trip<tq251_status_t>(marshal_tq251_status, d, n); break;
    case 30: round_trip<tq251_probe_t>(marshal_tq251_probe_settings, d, n); break;
    case 31:
        round_trip<tq251_log_t>(
            marshal_tq251_log_records, d, n,
            [](tq251_log_t *l) { l->area = static_cast<tq251_log_area_t *>(std::calloc(1, sizeof(tq251_log_area_t))); },
            [](tq251_log_t *l) { std::free(l->area); });
        break;
    case 32: round_trip<tq251v2_status_t>(marshal_tq251v2_status, d, n); break;
    case 33: round_trip<tq251v2_service_settings_t>(marshal_tq251v2_service_settings, d, n); break;
    case 34:
        round_trip<tq251v2_log_t>(
            marshal_tq251v2_log_records, d, n,
            [](tq251v2_log_t *l) {
                lists_init(l);
                list_init(&l->records, 1);
            },
            [](tq251v2_log_t *l) {
                lists_dispose(l);
                list_dispose(&l->records);
            });
        break;
    case 35: round_trip<tq251v2_bluetooth_t>(marshal_tq251v2_bluetooth, d, n); break;
    case 36: round_trip<tq423_settings_t>(marshal_tq423_settings, d, n); break;
    case 37: round_trip<tq237_settings_t>(marshal_tq237_settings, d, n); break;
    case 38: round_trip<tq224_desc_t>(marshal_tq224_desc, d, n); break;
    default: round_trip<tq212_service_t>(marshal_tq212_service, d, n); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    run(data[0], data + 1, size - 1);
    return 0;
}
