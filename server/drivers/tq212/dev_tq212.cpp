/*
 * Carries out the commands of a temperature and humidity recorder over Modbus: clock, settings,
 * start and stop, clearing, status, log download and the recorder's text, service and
 * configuration blocks. dev_tq212_call keeps the request's progress callback and picks a handler
 * from comm_command_table; the handlers reach the recorder through dev_tq212_modbus. The context
 * holds what the commands share: the identified versions, the file cache with its sync state, the
 * user text and the recorder's time. A failed exchange drops the identification and restarts the
 * sync, so the next command that needs the versions identifies the recorder again. Status must be
 * read before the log sync that follows it, because it notices a cleared memory and fetches the
 * recorder's time.
 */
#include "server/drivers/tq212/dev_tq212.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "common/conv.h"
#include "common/err.h"
#include "common/sys.h"
#include "common/time_calendar.h"
#include "server/drivers/proto_util.h"
#include "server/drivers/qvxs_driver.h"

namespace {

constexpr const char *kTag = "tq212comm";
// Either of the two codes is accepted in input register 0; a different value there means
// ERR_WRONG_DEVICE.
constexpr uint16_t kCodeTq212 = 0x212;
constexpr uint16_t kCodeTq850 = 0x850;
constexpr uint32_t kClearTimeoutMs = 5000;
constexpr uint16_t kCoilStop = 10;
constexpr uint16_t kCoilStart = 11;
constexpr uint16_t kCoilClear = 12;
constexpr uint16_t kBlockService = 0x8000;
constexpr uint16_t kBlockConfig = 0x8001;
constexpr uint16_t kBlockText1 = 0x8002;
constexpr uint16_t kBlockText2 = 0x8003;
constexpr uint16_t kRunning = 0x0002;
// Same bit value as kRunning but in another word: this one is tested in the flags of the
// configuration block, kRunning in register 9.
constexpr uint16_t kServiceMode = 0x0002;
// Service-record index of each word of the service block.
constexpr uint8_t kServiceOrder[22] = {10, 7, 6, 17, 20, 1, 0, 21, 3, 9, 2,
                                       8, 12, 16, 11, 15, 14, 5, 19, 13, 4, 18};
// Command 7 gives up when the recorder's current file never settles.
constexpr uint32_t kSyncStepsMax = 1024;

// TQ212 line: 19200 baud, 8 data bits, even parity, 1 stop bit, no flow control.
const comm_serial_settings_t kLine = {19200, 3, 1, 0, 1};

// A non-zero answer from the callback is returned by the log readers as their own result, which
// ends the download. Without a callback the work goes on.
int report(dev_tq212_t *c, int32_t percent)
{
    return c->progress != nullptr ? c->progress(c->progress_context, percent, 0, nullptr) : 0;
}

// The register holds the version as one decimal number: 10423 gives 1, 4 and 23.
void unpack_version(uint16_t packed, uint8_t out[3])
{
    out[0] = static_cast<uint8_t>(packed / 10000);
    out[1] = static_cast<uint8_t>(packed / 100 % 100);
    out[2] = static_cast<uint8_t>(packed % 100);
}

// Inverse of unpack_version, 1.4.23 giving 10423 again. Versions packed this way compare as plain
// numbers.
uint32_t packed(const uint8_t v[3])
{
    return v[0] * 10000u + v[1] * 100u + v[2];
}

// Decides how many registers are exchanged: from build 4 on there are 18 input and 10 holding
// registers to handle, before that 16 and 9.
bool newer_firmware(const dev_tq212_t *c)
{
    return c->version.b[2] >= 4;
}

// "a.b.c", each a decimal number below 100, nothing after.
bool parse_revision(const char *text, uint32_t out[3])
{
    // "1.4.23" gives 1, 4 and 23, while "1.4", "1.4.23b" and "1..2" are refused. The limit is
    // tested after each digit, so a long row of digits ends the parse before the value can
    // overflow.
    const char *p = text;
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && *p++ != '.')
            return false;
        if (*p < '0' || *p > '9')
            return false;
        uint32_t value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<uint32_t>(*p++ - '0');
            if (value >= 100)
                return false;
        }
        out[k] = value;
    }
    return *p == '\0';
}

// One block serves as question and answer. The values are copied only after success, so a failed
// read leaves the caller's array as it was. The count must fit the value array of modbus_block_t.
int read_registers(dev_tq212_t *c, uint32_t operation, uint16_t first, uint16_t count,
                   uint16_t *values)
{
    modbus_block_t block = {};
    block.first = first;
    block.count = count;
    const int rc = dev_tq212_modbus(c, operation, &block, &block);
    if (rc == 0)
        memcpy(values, block.values, count * sizeof(uint16_t));
    return rc;
}

// The count is not checked here: it must fit both the caller's array and the value array of
// modbus_block_t.
int write_registers(dev_tq212_t *c, uint16_t first, uint16_t count, const uint16_t *values)
{
    modbus_block_t block = {};
    block.first = first;
    block.count = count;
    memcpy(block.values, values, count * sizeof(uint16_t));
    return dev_tq212_modbus(c, MODBUS_CTL_WRITE_REGISTERS, &block, nullptr);
}

// The coils act as buttons: 1 is written to trigger the action, and 0 is not written afterwards.
int write_coil(dev_tq212_t *c, uint16_t coil)
{
    modbus_coil_t on = {coil, 1};
    return dev_tq212_modbus(c, MODBUS_CTL_WRITE_COIL, &on, nullptr);
}

// Clearing the memory takes the recorder longer than any other exchange.
int clear_memory(dev_tq212_t *c)
{
    uint32_t timeout = kClearTimeoutMs;
    dev_tq212_modbus(c, MODBUS_CTL_TIMEOUT, &timeout, nullptr);
    const int rc = write_coil(c, kCoilClear);
    // Done after a failed clearing too, so the long timeout does not stay in force for later
    // exchanges. The result returned is that of the coil write alone.
    timeout = 0;
    dev_tq212_modbus(c, MODBUS_CTL_TIMEOUT, &timeout, nullptr);
    return rc;
}

// Transaction 66 sends the block number low byte first, 0x8001 as 01 80. The block starts after
// the first two bytes of the answer, and out is written only on success.
int read_block(dev_tq212_t *c, uint16_t number, uint8_t out[TQ212_BLOCK_SIZE])
{
    const uint8_t request[2] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
    uint8_t answer[MODBUS_ANSWER_SIZE];
    int32_t length = 2 + TQ212_BLOCK_SIZE;
    modbus_transact_t t = {66, request, 2, answer, &length, 2 + TQ212_BLOCK_SIZE, 0, 0};
    const int rc = dev_tq212_modbus(c, MODBUS_CTL_TRANSACT, &t, nullptr);
    if (rc == 0)
        memcpy(out, answer + 2, TQ212_BLOCK_SIZE);
    return rc;
}

// Transaction 67 sends the number in the same byte order as read_block, followed by the whole
// block; the expected answer is two bytes long.
int write_block(dev_tq212_t *c, uint16_t number, const uint8_t block[TQ212_BLOCK_SIZE])
{
    uint8_t request[2 + TQ212_BLOCK_SIZE];
    request[0] = static_cast<uint8_t>(number);
    request[1] = static_cast<uint8_t>(number >> 8);
    memcpy(request + 2, block, TQ212_BLOCK_SIZE);
    uint8_t answer[MODBUS_ANSWER_SIZE];
    int32_t length = 2;
    modbus_transact_t t = {67, request, sizeof request, answer, &length, 2, 0, 0};
    return dev_tq212_modbus(c, MODBUS_CTL_TRANSACT, &t, nullptr);
}

// Time of the write (local) at offset and the check byte after it that
// makes the 8-bit sum of the block's head zero.
int stamp_block(uint8_t *block, uint32_t offset)
{
    // The block's data must be in place before this call because the sum covers it. Six bytes are
    // written from offset on: five of time and the check byte.
    sys_time_t now = {};
    sys_time_now(&now);
    struct tm local = {};
    if (time_localtime(&local, &now.sec) != 0)
        return ERR_INTERNAL;
    // The year is kept as years since 2000, so 2024 is stored as 24.
    block[offset] = static_cast<uint8_t>(local.tm_year + 1900 - 2000);
    block[offset + 1] = static_cast<uint8_t>(local.tm_mon + 1);
    block[offset + 2] = static_cast<uint8_t>(local.tm_mday);
    block[offset + 3] = static_cast<uint8_t>(local.tm_hour);
    block[offset + 4] = static_cast<uint8_t>(local.tm_min);
    uint8_t sum = 0;
    for (uint32_t k = 0; k < offset + 5; ++k)
        sum = static_cast<uint8_t>(sum + block[k]);
    // If the bytes before it add up to 0x1F0, the 8-bit sum is 0xF0 and the check byte 0x10, which
    // brings the sum to zero.
    block[offset + 5] = static_cast<uint8_t>(-sum);
    return 0;
}

// The four words fill the first 8 bytes, low byte first, and the stamp follows at offset 8, so its
// check byte lands at 13. The rest of the block is sent as zeros.
int write_config_block(dev_tq212_t *c, const tq212_config_t *config)
{
    uint8_t block[TQ212_BLOCK_SIZE] = {};
    conv_put_u16_le(block, config->flags);
    conv_put_u16_le(block + 2, config->clock_correction);
    conv_put_u16_le(block + 4, config->battery_sensitivity);
    conv_put_u16_le(block + 6, config->battery_min);
    int rc = stamp_block(block, 8);
    if (rc == 0)
        rc = write_block(c, kBlockConfig, block);
    return rc;
}

// Takes back the same four words that write_config_block stores. On a failed read config is left
// untouched, which lets leave_service stop before writing anything back.
int read_config_block(dev_tq212_t *c, tq212_config_t *config)
{
    uint8_t block[TQ212_BLOCK_SIZE];
    const int rc = read_block(c, kBlockConfig, block);
    if (rc != 0)
        return rc;
    config->flags = conv_get_u16_le(block);
    config->clock_correction = conv_get_u16_le(block + 2);
    config->battery_sensitivity = conv_get_u16_le(block + 4);
    config->battery_min = conv_get_u16_le(block + 6);
    return 0;
}

// The flag stays set from one command to the next and is dropped by a failed exchange, a line
// setup or a forget, so identification costs its exchanges only when something may have changed.
int identify_if_needed(dev_tq212_t *c)
{
    return c->identified ? 0 : dev_tq212_identify(c);
}

int set_clock(dev_tq212_t *c, int64_t time, int32_t offset)
{
    int rc = identify_if_needed(c);
    if (rc != 0)
        return rc;
    // A time of -1 stands for the server's present time; the offset passed in is then replaced by
    // the server's own.
    if (time == -1) {
        sys_time_t now = {};
        sys_time_now(&now);
        time = now.sec;
        offset = time_utc_offset();
    }
    // The recorder counts 32 bits of seconds from 2000.
    if (time < TQ212_EPOCH_2000 || time - TQ212_EPOCH_2000 > 0xFFFFFFFFll)
        return ERR_INVALID_PARAMETER;
    const uint32_t since_2000 = static_cast<uint32_t>(time - TQ212_EPOCH_2000);
    // Low word first: 100000 seconds is 0x186A0 and goes out as 0x86A0 and 0x0001. The registers
    // are 20 and 21 for the time and 22 for the offset, where a negative offset is kept as a
    // signed 16-bit value.
    const uint16_t values[3] = {static_cast<uint16_t>(since_2000),
                                static_cast<uint16_t>(since_2000 >> 16),
                                static_cast<uint16_t>(offset)};
    return write_registers(c, 20, 3, values);
}

// Command 6 up to the clearing; *was_running tells whether to start again.
int stop_and_clear(dev_tq212_t *c, bool *was_running)
{
    // The same record names the register to read and receives its value.
    modbus_value_t flags = {9, MODBUS_TYPE_U16, 0};
    int rc = dev_tq212_modbus(c, MODBUS_CTL_READ_VALUE, &flags, &flags);
    if (rc != 0)
        return rc;
    *was_running = (static_cast<uint16_t>(flags.value) & kRunning) != 0;
    // A recorder that is not running is cleared without a stop first. If the stop fails, the
    // memory is not touched.
    if (*was_running && (rc = write_coil(c, kCoilStop)) != 0)
        return rc;
    return clear_memory(c);
}

// Stops the recorder, clears its memory, writes the settings in one block and starts it. An error
// on the way returns at once, so after a failure past the stop the recorder can be left stopped
// and its memory empty.
int write_settings(dev_tq212_t *c, const tq212_settings_t *s)
{
    int rc = identify_if_needed(c);
    if (rc != 0)
        return rc;
    // Registers 1 and 2 are not the settings record's: they keep what the
    // recorder has.
    uint16_t kept[2] = {};
    if ((rc = read_registers(c, MODBUS_CTL_READ_HOLDING, 1, 2, kept)) != 0)
        return rc;
    if ((rc = write_coil(c, kCoilStop)) != 0 || (rc = clear_memory(c)) != 0)
        return rc;

    // This is the recorder's time from the last status read, not the server's, so absolute start
    // and stop times are measured against the recorder's clock.
    const int64_t now = c->device_time;
    int64_t delay = s->start_delay;
    // An absolute start time takes precedence over start_delay. The delay is in whole minutes,
    // rounded down: a start 150 seconds ahead gives 2, and one already past gives 0.
    if (s->start_time > 0)
        delay = s->start_time < now ? 0 : (s->start_time - now) / 60;
    // The register has 16 bits; a longer delay becomes 65535 minutes, about 45 days, instead of
    // wrapping to a short one.
    if (delay > 0xFFFF)
        delay = 0xFFFF;
    int64_t stop_count = s->stop_count;
    if (s->stop_time > 0) {
        // Minutes from the delayed start to the stop. With 60 minutes and an interval of 10 the
        // count is 59 / 10 + 2 = 7, the samples at 0, 10 and so on up to 60; with 61 minutes it is
        // 8, so the stop time is always covered.
        const int64_t d = (s->stop_time - now) / 60 - delay;
        const uint16_t interval = s->interval;
        // A stop before the start or a count beyond 16 bits is kept in
        // range instead of wrapping into a different mission length.
        if (s->stop_time < now || d <= 0 || interval == 0)
            stop_count = 0;
        else
            stop_count = (d - 1) / interval + 2;
        if (stop_count > 0xFFFF)
            stop_count = 0xFFFF;
    }
    // The order is that of the registers from 0 up. Because they go out in one write, registers 1
    // and 2 have to be sent along with the values read earlier. Alarms 1 and 2 change places here,
    // and dev_tq212_read_settings swaps them back.
    const uint16_t values[10] = {
        s->interval,
        kept[0],
        kept[1],
        s->mission_flags,
        static_cast<uint16_t>(delay),
        static_cast<uint16_t>(s->alarm[0]),
        static_cast<uint16_t>(s->alarm[2]),
        static_cast<uint16_t>(s->alarm[1]),
        static_cast<uint16_t>(s->alarm[3]),
        static_cast<uint16_t>(stop_count),
    };
    // Before build 4 only nine registers are written, so the stop count, the tenth value, does not
    // reach such a recorder.
    if ((rc = write_registers(c, 0, newer_firmware(c) ? 10 : 9, values)) != 0)
        return rc;
    // Build 0 starts on the recorder's key when the flags ask for it.
    if (c->version.b[2] == 0 && (s->mission_flags & 0x0002))
        return 0;
    return write_coil(c, kCoilStart);
}

// First brings the file cache up to date with the recorder, then builds the log from the cache
// alone. Files already synchronised are therefore not read again, unlike in read_log_all.
int read_log_new(dev_tq212_t *c, tq212_log_t *log)
{
    int rc = identify_if_needed(c);
    if (rc != 0)
        return rc;
    log->count = 0;
    log->period = 1;
    log->humidity = 0;
    log->extra = 0;
    // Each round asks for the current file number anew, since the recorder may move to another
    // file during the download. An exchange that fails resets the sync state, so a later call
    // starts the synchronisation over.
    for (uint32_t steps = 0; c->sync_state != TQ212_SYNC_FOLLOWING; ++steps) {
        if (steps == kSyncStepsMax)
            return ERR_INVALID_DATA;
        uint16_t r[2] = {};
        if ((rc = read_registers(c, MODBUS_CTL_READ_INPUT, 8, 2, r)) != 0)
            return rc;
        // A number above TQ212_FILES has no place in the cache and is refused before it is used.
        if (r[0] > TQ212_FILES)
            return ERR_INVALID_DATA;
        dev_tq212_sync_result_t result = {};
        if ((rc = dev_tq212_log_sync(c, r[0], -1, &result)) != 0)
            return rc;
        // A count of 0xFFFF, which is -1 in 16 signed bits, means the sync is still under way.
        // Progress is then in tenths of a percent and is rounded: 437 shows as 44.
        const int32_t percent = result.count != static_cast<int16_t>(0xFFFF)
                                    ? 100
                                    : (result.progress + 5) / 10;
        if ((rc = report(c, percent)) != 0)
            return rc;
    }
    // Starting right after the current file makes the walk end with the current one. File numbers
    // count from 1, hence the index file - 1.
    uint32_t file = dev_tq212_file_next(c->current_file);
    for (uint32_t n = 0; n < TQ212_FILES; ++n) {
        if ((rc = dev_tq212_build_log(&c->files[file - 1], log)) != 0)
            return rc;
        file = dev_tq212_file_next(file);
    }
    return 0;
}

// Reads every file from the recorder into a table of its own, leaving the cache alone, and puts
// the files in order by their start times instead of by the current file number.
int read_log_all(dev_tq212_t *c, tq212_log_t *log)
{
    int rc = identify_if_needed(c);
    if (rc != 0)
        return rc;
    log->count = 0;
    log->period = 1;
    log->humidity = 0;
    log->extra = 0;
    // The table is too large to put on the stack without thought, so it is allocated; the pointer
    // frees it on every return, including when a read fails or the callback stops the download.
    std::unique_ptr<dev_tq212_file_t[]> table(new (std::nothrow) dev_tq212_file_t[TQ212_FILES]);
    if (!table)
        return ERR_NOT_ENOUGH_MEMORY;
    for (uint32_t k = 1; k <= TQ212_FILES; ++k) {
        if ((rc = dev_tq212_read_file(c, k, &table[k - 1])) != 0)
            return rc;
        // Counts the files before this one, so the value starts at 0 and stays below 100 even for
        // the last file.
        if ((rc = report(c, static_cast<int32_t>((k - 1) * 100 / TQ212_FILES))) != 0)
            return rc;
    }
    // Time order: each next file starts at or after the last sample of the
    // one before. A file is used once, so equal start times cannot repeat
    // records.
    bool used[TQ212_FILES] = {};
    // Finds the non-empty file with the earliest start. If all are empty, current stays -1, the
    // loop below does not run and the result is an empty log with return value 0.
    int32_t current = -1;
    for (uint32_t k = 0; k < TQ212_FILES; ++k) {
        const dev_tq212_file_t &f = table[k];
        if (f.count > 0 && (current < 0 || f.start < table[current].start))
            current = static_cast<int32_t>(k);
    }
    for (uint32_t n = 0; n < TQ212_FILES && current >= 0; ++n) {
        const dev_tq212_file_t &f = table[current];
        if ((rc = dev_tq212_build_log(&f, log)) != 0)
            return rc;
        used[current] = true;
        // Time of the file's last sample: start 1000, 3 samples and period 60 give 1120. A file
        // starting at 1120 may follow, one starting at 1119 is passed over.
        const int64_t last = f.start + static_cast<int64_t>(f.count - 1) * f.period;
        int32_t next = -1;
        for (uint32_t k = 0; k < TQ212_FILES; ++k) {
            const dev_tq212_file_t &g = table[k];
            if (used[k] || g.count <= 0 || g.start < last)
                continue;
            // The comparison is strict, so of two files with the same start the one with the lower
            // number comes first and the other can follow later.
            if (next < 0 || g.start < table[next].start)
                next = static_cast<int32_t>(k);
        }
        current = next;
    }
    return 0;
}

int get_user_text(dev_tq212_t *c, uint8_t *out)
{
    // A null out only asks for the cache to be filled. A caller that wants the text gets it read
    // from the recorder afresh, even if it is cached.
    if (out == nullptr && c->user_text_cached)
        return 0;
    if (out != nullptr || !c->user_text_cached) {
        // Both halves are read into a local buffer first, so an error in the second one cannot
        // leave the cache with a mix of old and new text.
        uint8_t text[TQ212_USER_TEXT_SIZE];
        int rc = read_block(c, kBlockText1, text);
        if (rc == 0)
            rc = read_block(c, kBlockText2, text + TQ212_BLOCK_SIZE);
        if (rc != 0)
            return rc;
        memcpy(c->user_text, text, sizeof text);
    }
    if (out != nullptr)
        memcpy(out, c->user_text, TQ212_USER_TEXT_SIZE);
    c->user_text_cached = 1;
    return 0;
}

int set_user_text(dev_tq212_t *c, const uint8_t *in)
{
    if (in == nullptr)
        return ERR_INVALID_PARAMETER;
    // Dropped before the first write: if only one half gets through, the cached text no longer
    // matches the recorder. It stays dropped after success, so the next call reads the text back.
    c->user_text_cached = 0;
    int rc = write_block(c, kBlockText1, in);
    if (rc == 0)
        rc = write_block(c, kBlockText2, in + TQ212_BLOCK_SIZE);
    return rc;
}

int get_service(dev_tq212_t *c, tq212_service_t *service)
{
    uint8_t block[TQ212_BLOCK_SIZE];
    const int rc = read_block(c, kBlockService, block);
    if (rc != 0)
        return rc;
    // Word 0 of the block goes to value[10], word 1 to value[7] and so on. The table names each
    // index from 0 to 21 exactly once, so the whole record is filled.
    for (uint32_t k = 0; k < 22; ++k)
        service->value[kServiceOrder[k]] = conv_get_u16_le(block + 2 * k);
    return 0;
}

int set_service(dev_tq212_t *c, const tq212_service_t *service)
{
    uint8_t block[TQ212_BLOCK_SIZE] = {};
    // Uses the same table the other way round; changing an entry changes reading and writing
    // together.
    for (uint32_t k = 0; k < 22; ++k)
        conv_put_u16_le(block + 2 * k, service->value[kServiceOrder[k]]);
    // The 22 words take 44 bytes, so the stamp begins at 44 and its check byte lands at 49.
    const int rc = stamp_block(block, 44);
    return rc != 0 ? rc : write_block(c, kBlockService, block);
}

// Stops and clears the recorder, takes the service bit out of its configuration and sets its clock
// to the server's time. The recorder is not started again, whether or not it was running.
int leave_service(dev_tq212_t *c)
{
    bool was_running = false;
    int rc = stop_and_clear(c, &was_running);
    if (rc != 0)
        return rc;
    tq212_config_t config = {};
    if ((rc = read_config_block(c, &config)) != 0)
        return rc;
    // Only this bit changes; the other flags and the clock and battery words go back as they were
    // read.
    config.flags = static_cast<uint16_t>(config.flags & ~kServiceMode);
    if ((rc = write_config_block(c, &config)) != 0)
        return rc;
    return set_clock(c, -1, 0);
}

// The order matters: the status read comes first, as it empties the cache after a clearing and
// refreshes device_time, which the sync takes as an argument. Each status makes one call to the
// sync, so repeated status commands move the cache forward bit by bit.
int status_command(dev_tq212_t *c, tq212_status_t *status)
{
    int rc = identify_if_needed(c);
    if (rc != 0)
        return rc;
    if ((rc = dev_tq212_get_status(c, status)) != 0)
        return rc;
    if ((rc = dev_tq212_read_settings(c, &status->settings)) != 0)
        return rc;
    dev_tq212_sync_result_t result = {};
    if ((rc = dev_tq212_log_sync(c, status->log_file, c->device_time, &result)) != 0)
        return rc;
    status->log_count = result.count;
    status->log_progress = result.progress;
    status->log_first = result.earliest;
    status->log_last = result.latest;
    return 0;
}

dev_tq212_t *ctx(void *protocol)
{
    return static_cast<dev_tq212_t *>(protocol);
}

// The entries with proto_h_in and proto_h_out hand a typed record to the function named; the
// others use a small function of their own because they take no record or treat its pointer
// specially.
const proto_command_t comm_command_table[] = {
    {TQ212_CMD_CLOCK, nullptr,
     [](void *p, void *in, void *) {
         dev_tq212_t *c = ctx(p);
         const auto *clock = static_cast<const tq212_clock_t *>(in);
         if (clock == nullptr)
             return static_cast<int>(ERR_INVALID_PARAMETER);
         return set_clock(c, clock->time, clock->utc_offset);
     }},
    {TQ212_CMD_CLEAR, nullptr,
     [](void *p, void *, void *) {
         dev_tq212_t *c = ctx(p);
         bool was_running = false;
         int rc = stop_and_clear(c, &was_running);
         // A mission that was running before is started again, but only if the clearing worked.
         if (rc == 0 && was_running)
             rc = write_coil(c, kCoilStart);
         return rc;
     }},
    {TQ212_CMD_SETTINGS, nullptr, proto_h_in<dev_tq212_t, tq212_settings_t, write_settings>},
    {TQ212_CMD_LOG_NEW, nullptr, proto_h_out<dev_tq212_t, tq212_log_t, read_log_new>},
    {TQ212_CMD_STOP, nullptr, [](void *p, void *, void *) {
         return write_coil(ctx(p), kCoilStop);
     }},
    {TQ212_CMD_STATUS, nullptr, proto_h_out<dev_tq212_t, tq212_status_t, status_command>},
    {TQ212_CMD_GET_USER_TEXT, "call: get user data",
     [](void *p, void *, void *out) {
         // A null output pointer is passed on deliberately: get_user_text then fills the cache
         // without copying.
         dev_tq212_t *c = ctx(p);
         return get_user_text(c, static_cast<uint8_t *>(out));
     }},
    {TQ212_CMD_SET_USER_TEXT, "call: set user data",
     [](void *p, void *in, void *) {
         dev_tq212_t *c = ctx(p);
         return set_user_text(c, static_cast<const uint8_t *>(in));
     }},
    {TQ212_CMD_GET_SERVICE, nullptr, proto_h_out<dev_tq212_t, tq212_service_t, get_service>},
    {TQ212_CMD_SET_SERVICE, nullptr, proto_h_in<dev_tq212_t, tq212_service_t, set_service>},
    {TQ212_CMD_GET_CONFIG, nullptr, proto_h_out<dev_tq212_t, tq212_config_t, read_config_block>},
    {TQ212_CMD_SET_CONFIG, nullptr, proto_h_in<dev_tq212_t, tq212_config_t, write_config_block>},
    {TQ212_CMD_LEAVE_SERVICE, nullptr, [](void *p, void *, void *) {
         return leave_service(ctx(p));
     }},
    {TQ212_CMD_IDENTIFY, nullptr,
     [](void *p, void *, void *) {
         return identify_if_needed(ctx(p));
     }},
    {TQ212_CMD_FORGET, nullptr,
     [](void *p, void *, void *) {
         dev_tq212_t *c = ctx(p);
         dev_tq212_forget(c);
         return 0;
     }},
    {TQ212_CMD_LOG_ALL, nullptr, proto_h_out<dev_tq212_t, tq212_log_t, read_log_all>},
};

}  // namespace

// Carries the register, coil, block and timeout operations alike. After an error the recorder on
// the line may be a different one, so identification and sync start over; the cached files and the
// user text are kept, unlike in dev_tq212_forget.
int dev_tq212_modbus(dev_tq212_t *context, uint32_t operation, void *argument1, void *argument2)
{
    modbus_control_t control = {operation, argument1, argument2};
    const int rc = modbus_call(&context->modbus, MODBUS_OP_CONTROL, &control);
    if (rc != 0) {
        context->identified = 0;
        context->sync_state = TQ212_SYNC_START;
    }
    return rc;
}

// Goes further than the reset after a failed exchange: the cached files and the user text are
// dropped as well. It sends nothing to the recorder.
void dev_tq212_forget(dev_tq212_t *context)
{
    context->identified = 0;
    context->user_text_cached = 0;
    memset(context->files, 0, sizeof context->files);
    context->sync_state = TQ212_SYNC_START;
}

int dev_tq212_open(dev_tq212_t *context, comm_channel_t *port, const char *path)
{
    context->identified = 0;
    context->sync_state = TQ212_SYNC_START;
    comm_serial_settings_t line = kLine;
    comm_control(port, COMM_CONTROL_SET_DEFAULTS, 0, &line);
    // A client left from an earlier open is used again. For the first open the pointer must be
    // null, otherwise it would be taken for a live client.
    if (context->modbus == nullptr) {
        const int rc = modbus_call(&context->modbus, MODBUS_OP_CREATE, nullptr);
        if (rc != 0)
            return rc;
    }
    // The client asks for the same even-parity line, never for 8N1.
    modbus_open_t open = {port, path, 1, &kLine};
    return modbus_call(&context->modbus, MODBUS_OP_OPEN, &open);
}

// Identification and sync state are reset even when there is no open port; in that case nothing is
// sent to the channel and the result is 0.
int dev_tq212_line_setup(dev_tq212_t *context)
{
    context->identified = 0;
    context->sync_state = TQ212_SYNC_START;
    comm_serial_settings_t line = kLine;
    return context->modbus != nullptr && context->modbus->port != nullptr
               ? comm_control(context->modbus->port, COMM_CONTROL_SET_DEFAULTS, 0, &line)
               : 0;
}

int dev_tq212_close(dev_tq212_t *context)
{
    if (context->modbus == nullptr)
        return 0;
    // The client is destroyed only after a successful close, so after an error it still exists and
    // the close can be called again.
    const int rc = modbus_call(&context->modbus, MODBUS_OP_CLOSE, nullptr);
    if (rc == 0)
        modbus_call(&context->modbus, MODBUS_OP_DESTROY, nullptr);
    return rc;
}

// Checks the identification texts, then the device code and the versions in the registers. The
// context is changed only at the end, so a recorder that fails one of the checks does not replace
// the known version.
int dev_tq212_identify(dev_tq212_t *c)
{
    modbus_device_id_t id = {};
    int rc = dev_tq212_modbus(c, MODBUS_CTL_DEVICE_ID, nullptr, &id);
    if (rc != 0)
        return rc;
    uint32_t revision[3] = {};
    if (strcmp(id.vendor, "QELTRO") != 0 || strcmp(id.product, "TQ-212") != 0 ||
        !parse_revision(id.revision, revision))
        return ERR_WRONG_DEVICE;
    uint16_t r[4] = {};
    if ((rc = read_registers(c, MODBUS_CTL_READ_INPUT, 0, 4, r)) != 0)
        return rc;
    if (r[0] != kCodeTq212 && r[0] != kCodeTq850)
        return ERR_WRONG_DEVICE;
    dev_tq212_version_t version = {};
    unpack_version(r[1], version.a);
    version.generation = r[2];
    unpack_version(r[3], version.b);
    // Version b may equal version a or be higher, but not lower; packing makes this one comparison
    // across all three parts.
    if (packed(version.b) < packed(version.a))
        return ERR_WRONG_DEVICE;
    // Looks at the first and third parts only: 1.9.4 is accepted, 1.0.5 and 2.0.0 are refused.
    // accept_any_firmware lifts just this limit, not the checks around it.
    if (!c->accept_any_firmware && (version.a[0] > 1 || version.a[2] > 4))
        return ERR_FIRMWARE_VERSION;
    // The revision in the text must be the same as version b in register 3, so the two sources
    // confirm each other.
    if (revision[0] != version.b[0] || revision[1] != version.b[1] || revision[2] != version.b[2])
        return ERR_WRONG_DEVICE;
    c->version = version;
    c->identified = 1;
    return 0;
}

// Relies on the version found by dev_tq212_identify, both for the number of registers and for the
// comparison that notices another recorder on the line.
int dev_tq212_get_status(dev_tq212_t *c, tq212_status_t *status)
{
    const bool newer = newer_firmware(c);
    uint16_t r[18] = {};
    int rc = read_registers(c, MODBUS_CTL_READ_INPUT, 0, newer ? 18 : 16, r);
    if (rc != 0)
        return rc;
    if ((r[0] != kCodeTq212 && r[0] != kCodeTq850) || r[1] != packed(c->version.a) ||
        r[3] != packed(c->version.b))
        return ERR_WRONG_DEVICE;
    if (r[2] != c->version.generation) {
        // The memory was cleared: what the cache holds is gone.
        memset(c->files, 0, sizeof c->files);
        c->sync_state = TQ212_SYNC_START;
        // Remembered so that the next status does not take the same clearing for a new one and
        // empty the cache again.
        c->version.generation = r[2];
    }
    memcpy(status->version_a, c->version.a, 3);
    status->generation = c->version.generation;
    memcpy(status->version_b, c->version.b, 3);
    status->state[0] = r[4];
    status->state[1] = r[9];
    status->state[2] = r[10];
    status->state[3] = r[11];
    status->state5 = newer ? r[16] : 0;
    status->state6 = newer ? r[17] : 0;
    status->log_file = r[8];
    // This is only logged: the number is still handed on in the status and the read goes on.
    if (r[8] >= 510)
        log_debug(c->log, LOG_DEBUG_DATA, "TQ212",
                  "dev_tq212_get_status(): log file number <%u> out of range", r[8]);
    // Two values share a register: 0x0618 in register 5 is month 6 of 2024, and register 6 holds
    // the hour above the day.
    const int month = r[5] >> 8;
    const int day = r[6] & 0xFF;
    const int hour = r[6] >> 8;
    const int minute = r[7];
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59)
        status->stamp = 0xFFFFFFFFu;
    else
        status->stamp = time_make_utc(2000 + (r[5] & 0xFF), month, day, hour, minute, 0);
    status->flags = 0;
    // The number is a 32-bit float in two registers, low word first: 0x0000 in register 12 and
    // 0x41C8 in register 13 make 25.0.
    const double humidity = conv_f32_decode((static_cast<uint32_t>(r[13]) << 16) | r[12]);
    // Stored in tenths, 45.26 becoming 453. A value that is not a number fails both comparisons
    // and so ends up as 0 with flag 8.
    if (humidity >= 0 && humidity <= 100) {
        status->humidity = static_cast<int16_t>(humidity * 10 + 0.5);
    } else {
        status->humidity = 0;
        status->flags |= 8;
    }
    const double temperature = conv_f32_decode((static_cast<uint32_t>(r[15]) << 16) | r[14]);
    // Readings outside -49.9 to 99.9 are replaced by a mark, 0x8000 below and 0x8001 above, with
    // flag 4 set; inside the range -12.34 is stored as -123.
    if (temperature < -49.9) {
        status->temperature = static_cast<int16_t>(0x8000);
        status->flags |= 4;
    } else if (temperature > 99.9) {
        status->temperature = static_cast<int16_t>(0x8001);
        status->flags |= 4;
    } else {
        status->temperature = static_cast<int16_t>(std::lround(temperature * 10));
    }
    uint16_t clock[2] = {};
    if ((rc = read_registers(c, MODBUS_CTL_READ_HOLDING, 20, 2, clock)) != 0)
        return rc;
    // Registers 20 and 21 hold seconds from 2000, low word first. The full value is kept in the
    // context for write_settings and the log sync.
    c->device_time = ((static_cast<int64_t>(clock[1]) << 16) | clock[0]) + TQ212_EPOCH_2000;
    status->device_time = static_cast<uint32_t>(c->device_time);
    return 0;
}

// Needs a recorder already identified, because the version decides whether the stop count in
// register 9 is read or reported as 0.
int dev_tq212_read_settings(dev_tq212_t *c, tq212_settings_t *s)
{
    const bool newer = newer_firmware(c);
    uint16_t r[10] = {};
    int rc = read_registers(c, MODBUS_CTL_READ_HOLDING, 0, newer ? 10 : 9, r);
    if (rc != 0)
        return rc;
    uint16_t offset = 0;
    if ((rc = read_registers(c, MODBUS_CTL_READ_HOLDING, 22, 1, &offset)) != 0)
        return rc;
    memset(s, 0, sizeof *s);
    s->interval = r[0] & 0xFF;
    s->mission_flags = r[3];
    s->start_delay = r[4];
    // The recorder keeps a delay and a count, not the absolute times they were worked out from, so
    // start_time and stop_time come back as 0.
    s->start_time = 0;
    s->stop_count = newer ? r[9] : 0;
    s->stop_time = 0;
    // Registers 6 and 7 hold alarms 2 and 1 in that order, matching the way write_settings sends
    // them.
    s->alarm[0] = static_cast<int16_t>(r[5]);
    s->alarm[1] = static_cast<int16_t>(r[7]);
    s->alarm[2] = static_cast<int16_t>(r[6]);
    s->alarm[3] = static_cast<int16_t>(r[8]);
    s->utc_offset = static_cast<int16_t>(offset);
    return 0;
}

int dev_tq212_call(void *data, qvxs_comm_request_t *request)
{
    auto *c = static_cast<dev_tq212_t *>(data);
    if (c == nullptr || request == nullptr)
        return ERR_INVALID_PARAMETER;
    // Replaced with every request, so report calls the callback of the command now running and not
    // one left from an earlier request.
    c->progress = request->progress;
    c->progress_context = request->progress_context;
    const comm_trace_t trace = {c->log, c->log_level, kTag};
    return proto_dispatch(comm_command_table, sizeof comm_command_table / sizeof comm_command_table[0],
                          &trace, request->command, c, request->input, request->output);
}
