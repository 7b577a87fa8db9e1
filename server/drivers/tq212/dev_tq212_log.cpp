// Log files of the TQ212: decoding, the cache that status polls keep in
// step with the recorder, and the read-out records.
#include <cstring>

#include "common/err.h"
#include "server/drivers/humid.h"
#include "server/drivers/tq212/dev_tq212.h"

namespace {

// Turns the recorder's 128-byte log files into cached samples, and cached samples into read-out
// records. dev_tq212_log_sync is a state machine moved on by the status polls: it empties the
// cache and picks a first file, reads up to ten files a call until it meets the file being
// written, then re-reads that file as the device's minutes pass. Its reads go through
// dev_tq212_read_file into the decoder, and consolidation recomputes the total and time span kept
// in the context before they are reported. The record builder handles one decoded file at a time,
// so its caller decides the order of the read-out.
constexpr uint32_t kFileRegisters = 64;
// Ends the backward walk of dev_tq212_log_consolidate when the current file is 0, a number the
// ring never yields.
constexpr uint32_t kConsolidateSteps = 2540;
constexpr uint8_t kInUse = 0x80;
constexpr uint32_t kMaxSamples = 60;

// File n sits at index n - 1, so 0 would point in front of the cache.
bool holds_file(uint32_t number) { return number >= 1 && number <= TQ212_FILES; }

// Temperature alone takes one value, either flag alone makes it two, both together four: the 60
// values of a file hold 60, 30 or 15 samples.
uint32_t values_per_sample(const dev_tq212_file_t *f)
{
    if (f->flag_a && f->flag_b)
        return 4;
    return f->flag_a || f->flag_b ? 2 : 1;
}

// Needs count > 0; an empty file would give a time one period before its start. Two samples from
// 1000 at 60 s end at 1060.
int64_t last_sample(const dev_tq212_file_t *f)
{
    return f->start + static_cast<int64_t>(f->count - 1) * f->period;
}

// The count 0xFFFF is -1 in its signed field. Early returns of the sync step leave these values
// standing.
dev_tq212_sync_result_t unsynchronised()
{
    return {static_cast<int16_t>(0xFFFF), 0, -1, -1};
}

}  // namespace

// File 0 leads to 1, which lets the first file of an empty recorder count as a plain step forward.
uint32_t dev_tq212_file_next(uint32_t file)
{
    return file < TQ212_FILES ? file + 1 : 1;
}

// Both 1 and 0 lead back to 508, while any number above 508 gives 507.
uint32_t dev_tq212_file_prev(uint32_t file)
{
    if (file > TQ212_FILES)
        return TQ212_FILES - 1;
    return file > 1 ? file - 1 : TQ212_FILES;
}

// The entry is zeroed before any check, so a refused file reads as count 0 and callers may test
// that instead of the return value. A null context is allowed and only drops the trace.
bool dev_tq212_decode_file(dev_tq212_t *context, uint32_t number, const uint8_t bytes[128],
                           dev_tq212_file_t *entry)
{
    memset(entry, 0, sizeof *entry);
    log_t *log = context != nullptr ? context->log : nullptr;
    // The 24-bit start minute is stored out of order: byte 5 is the highest, then bytes 2 and 3.
    // Bytes 1, 2, 3 in that order give 66051.
    const uint32_t minutes = (static_cast<uint32_t>(bytes[5]) << 16) | (bytes[2] << 8) | bytes[3];
    if (!(bytes[1] & kInUse)) {
        log_debug(log, LOG_DEBUG_DATA, "TQ212", "dev_tq212_read_file(): file <%u> clear", number);
        return false;
    }
    // The count in byte 7 must be confirmed by byte 4 or byte 6: 3 against 12 and 4 is refused, 3
    // against 12 and 3 passes. A period of zero would put all samples at one time.
    if (!((bytes[7] == bytes[4] || bytes[7] == bytes[6]) && bytes[7] <= kMaxSamples &&
          bytes[0] != 0)) {
        log_debug(log, LOG_DEBUG_DATA, "TQ212",
                  "dev_tq212_read_file(): file <%u> cnt <%u/%u/%u> period <%u> time <%lu> "
                  "invalid header fields",
                  number, bytes[4], bytes[7], bytes[6], bytes[0],
                  static_cast<unsigned long>(minutes));
        return false;
    }
    // Both flags must be set before values_per_sample is asked, since they decide how many samples
    // fit.
    entry->flag_a = (bytes[1] & 0x04) != 0;
    entry->flag_b = (bytes[1] & 0x01) != 0;
    entry->period = bytes[0] * 60u;
    entry->start = TQ212_EPOCH_2000 + static_cast<int64_t>(minutes) * 60;
    // The recorder never fills more than its 120 data bytes; a count that
    // would need more keeps the samples that are there.
    const uint32_t per = values_per_sample(entry);
    uint32_t count = bytes[7];
    // With four values a sample, 60 samples would need 240 values and are cut to 60 / 4 = 15.
    if (count * per > kMaxSamples)
        count = kMaxSamples / per;
    entry->count = static_cast<int32_t>(count);
    // Values are stored high byte first. At most 60 are copied, so the last byte read is number
    // 127.
    for (uint32_t k = 0; k < count * per; ++k)
        entry->values[k] = static_cast<uint16_t>((bytes[8 + 2 * k] << 8) | bytes[9 + 2 * k]);
    return true;
}

// Returns 0 for a clear or invalid file too; the caller sees that from entry->count. When the
// transfer fails the entry keeps its old content.
int dev_tq212_read_file(dev_tq212_t *context, uint32_t number, dev_tq212_file_t *entry)
{
    if (!holds_file(number))
        return ERR_INVALID_PARAMETER;
    modbus_file_record_t record = {};
    record.file = static_cast<uint16_t>(number);
    record.record = 0;
    record.length = kFileRegisters;
    const int rc = dev_tq212_modbus(context, MODBUS_CTL_READ_FILE_RECORD, &record, &record);
    if (rc != 0)
        return rc;
    dev_tq212_decode_file(context, number, record.bytes, entry);
    return 0;
}

// Walks from the newest finished file back to the oldest. A file moved to end an overlap is
// therefore in its final place before its own predecessor is compared with it.
void dev_tq212_log_consolidate(dev_tq212_t *context)
{
    const uint32_t current = context->current_file;
    dev_tq212_file_t *files = context->files;
    // The walk stops on reaching the current file, so its samples are counted here.
    int32_t total = holds_file(current) ? files[current - 1].count : 0;
    int64_t earliest = -1;
    int64_t latest = -1;
    auto track = [&](const dev_tq212_file_t *f) {
        if (f->count <= 0)
            return;
        if (earliest < 0 || f->start < earliest)
            earliest = f->start;
        if (latest < 0 || last_sample(f) > latest)
            latest = last_sample(f);
    };
    uint32_t file = dev_tq212_file_prev(current);
    for (uint32_t step = 0; step < kConsolidateSteps && file != current; ++step) {
        dev_tq212_file_t *f = &files[file - 1];
        const uint32_t successor = dev_tq212_file_next(file);
        const dev_tq212_file_t *next = holds_file(successor) ? &files[successor - 1] : nullptr;
        if (f->count > 0) {
            // Ten samples at minutes 100 to 109 before a file starting at 105 move to 95, and so
            // end at 104. The change stays in the cache, so the read-out uses the moved times.
            total += f->count;
            // A clock set back makes files overlap: the older file ends one
            // period before the newer one starts.
            if (next != nullptr && next->count > 0 && last_sample(f) >= next->start)
                f->start = next->start - static_cast<int64_t>(f->count) * f->period;
            track(f);
            if (next != nullptr)
                track(next);
        }
        // A current number above 508 is never met by the walk, so it ends after file 1.
        if (file == 1 && current > TQ212_FILES)
            break;
        file = dev_tq212_file_prev(file);
    }
    // The file being written counts too: a mission's first file is the
    // only one holding its records.
    if (holds_file(current))
        track(&files[current - 1]);
    context->total = total;
    context->earliest = earliest;
    context->latest = latest;
}

// On a read error the result stays unsynchronised. The count is reported only once the cache is
// complete.
int dev_tq212_log_sync(dev_tq212_t *context, uint32_t current, int64_t device_time,
                       dev_tq212_sync_result_t *result)
{
    *result = unsynchronised();
    int rc = 0;
    if (context->sync_state == TQ212_SYNC_START) {
        for (dev_tq212_file_t &f : context->files)
            f.count = 0;
        context->current_file = current;
        context->files_read = 0;
        // Nothing has been logged, so the empty log is complete at once without reading a file.
        if (current == 0) {
            result->count = 0;
            context->total = 0;
            context->earliest = context->latest = -1;
            context->files_to_read = 0;
            context->sync_state = TQ212_SYNC_FOLLOWING;
            context->last_time = device_time;
            return 0;
        }
        // The file after the current one tells whether the ring has wrapped. With current file
        // 100, a filled file 101 is the oldest and all 508 are read from there; an empty one means
        // files 1 to 100 hold everything.
        if (current < TQ212_FILES) {
            const uint32_t after = dev_tq212_file_next(current);
            rc = dev_tq212_read_file(context, after, &context->files[after - 1]);
            if (rc != 0)
                return rc;
            if (context->files[after - 1].count > 0) {
                context->next_file = after;
                context->files_to_read = TQ212_FILES;
            } else {
                context->next_file = 1;
                context->files_to_read = current;
            }
        } else {
            context->next_file = 1;
            context->files_to_read = TQ212_FILES;
        }
        context->sync_state = TQ212_SYNC_CATCHING_UP;
    }

    if (context->sync_state == TQ212_SYNC_CATCHING_UP) {
        // Ten reads at most bound the length of one poll; 25 files take three polls.
        for (int k = 0; k < 10 && context->sync_state == TQ212_SYNC_CATCHING_UP; ++k) {
            const uint32_t file = context->next_file;
            rc = dev_tq212_read_file(context, file, &context->files[file - 1]);
            if (rc != 0)
                return rc;
            if (context->files_read < context->files_to_read)
                ++context->files_read;
            result->progress = static_cast<int16_t>(
                context->files_to_read == 0 ? 1000
                                            : context->files_read * 1000 / context->files_to_read);
            const uint32_t remembered = context->current_file;
            if (file == remembered || remembered == 0 ||
                (file == TQ212_FILES && remembered > TQ212_FILES)) {
                // If the recorder moved on during the reading, its new file becomes the goal and
                // the loop carries on towards it.
                if (current == remembered) {
                    dev_tq212_log_consolidate(context);
                    context->sync_state = TQ212_SYNC_FOLLOWING;
                    break;
                }
                context->current_file = current;
                if (current < TQ212_FILES)
                    context->files_to_read = current;
            }
            context->next_file = dev_tq212_file_next(file);
        }
        if (context->sync_state != TQ212_SYNC_FOLLOWING) {
            context->last_time = device_time;
            return 0;
        }
    } else if (context->sync_state == TQ212_SYNC_FOLLOWING) {
        const uint32_t remembered = context->current_file;
        // A smaller second than at the last poll, such as 59 followed by 0, means a new minute has
        // begun.
        const bool wrapped = context->last_time % 60 > device_time % 60;
        if (current == remembered && !wrapped) {
            // Nothing new in the file being written.
        } else if (current == remembered || current == dev_tq212_file_next(remembered)) {
            if (holds_file(current)) {
                rc = dev_tq212_read_file(context, current, &context->files[current - 1]);
                if (rc != 0)
                    return rc;
            }
            context->current_file = current;
            if (context->files_to_read < TQ212_FILES)
                context->files_to_read = current;
            dev_tq212_log_consolidate(context);
        } else {
            // A jump of more than one file, or backwards, cannot be patched into the cache; the
            // next poll starts over.
            context->sync_state = TQ212_SYNC_START;
            context->last_time = device_time;
            return 0;
        }
    }
    // 508 files of 60 samples make 30480, which fits 16 bits.
    result->count = static_cast<int16_t>(context->total);
    // Here progress means how much of the ring is in use: 25 files give 49.
    result->progress = static_cast<int16_t>(context->files_to_read * 1000 / TQ212_FILES);
    result->earliest = static_cast<int32_t>(context->earliest);
    result->latest = static_cast<int32_t>(context->latest);
    context->last_time = device_time;
    return 0;
}

// Appends behind the records already in the log, so files must come oldest first for a read-out in
// time order. An empty file leaves the log untouched, its period included.
int dev_tq212_build_log(const dev_tq212_file_t *file, tq212_log_t *log)
{
    if (file->count <= 0)
        return 0;
    const uint32_t per = values_per_sample(file);
    for (int32_t i = 0; i < file->count; ++i) {
        // Tested for each sample; records appended before the room ran out remain counted.
        if (log->records == nullptr || log->count >= log->capacity)
            return ERR_INTERNAL;
        const uint16_t *v = file->values + static_cast<uint32_t>(i) * per;
        tq212_log_entry_t *r = &log->records[log->count];
        // The log's period and flags are those of the last file appended.
        if (i == 0) {
            log->period = file->period;
            log->humidity = file->flag_b;
            log->extra = file->flag_a;
        }
        r->time = static_cast<uint32_t>(file->start + static_cast<int64_t>(file->period) * i);
        r->temperature = static_cast<int16_t>(v[0]);
        r->humidity = static_cast<int16_t>(file->flag_b ? v[1] : 0xFFFF);
        // Without humidity the one extra value follows the temperature directly; with it, humidity
        // takes that place and two extras come after.
        if (file->flag_a && !file->flag_b) {
            r->extra[0] = v[1];
            r->extra[1] = 0xFFFF;
        } else if (file->flag_a && file->flag_b) {
            r->extra[0] = v[2];
            r->extra[1] = v[3];
        } else {
            r->extra[0] = r->extra[1] = 0xFFFF;
        }
        if (file->flag_b) {
            int32_t dew_point = 0;
            double mixing_ratio = 0;
            double enthalpy = 0;
            humid_dew_point(r->temperature, r->humidity, &dew_point, &mixing_ratio, &enthalpy);
            r->dew_point = dew_point;
            // Kept in hundredths and rounded to nearest: 1.236 becomes 124.
            r->mixing_ratio = static_cast<uint32_t>(static_cast<int64_t>(mixing_ratio * 100 + 0.5));
            r->enthalpy = static_cast<int32_t>(enthalpy * 10 + 0.5);
        } else {
            r->dew_point = 0xFFFF;
            r->mixing_ratio = 0xFFFF;
            r->enthalpy = 0xFFFF;
        }
        ++log->count;
    }
    return 0;
}
