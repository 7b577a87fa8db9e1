// Device answers as a line delivers them: the input is what the TQ217 and
// TQ421A send back, byte by byte, to a run of commands. Whatever arrives,
// the protocol drivers end with a code and stay inside their records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "server/drivers/proto_fuzz.h"
#include "server/drivers/tq217/tq217_comm.h"
#include "server/drivers/tq421a/tq421a_comm.h"

// The first input byte picks the run and the rest is what the line delivers. Bit 0 selects the
// TQ217 driver, bit 1 a line known not to echo, and bit 2 index mode for the log requests. 0x05,
// for example, reads a TQ217 log in index mode with the echo still unknown.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    proto_fuzz_setup();
    if (size < 1) return 0;
    fuzz_line::Line line(data + 1, size - 1);
    if (!line.ok()) return 0;
    if (data[0] & 1) {
        tq217_comm_t c;
        memset(&c, 0, sizeof c);
        tq217_comm_open(&c, line.channel(), "fuzz:line", true);
        // Without these pauses an input costs computing time alone, so many more of them run per
        // second.
        c.data_error_delay_ms = c.before_write_delay_ms = c.after_write_delay_ms = 0;
        c.block_pause_ms = 0;
        c.echo_state = (data[0] & 2) ? TQ217_ECHO_NONE : TQ217_ECHO_UNKNOWN;
        tq217_status_block_t block;
        tq217_log_info_t info = {0, 0xFFFFFFFF, static_cast<uint8_t>((data[0] >> 2) & 1), 1, -1, -1, 0};
        // The large sample buffers are allocated once and kept between inputs.
        static std::unique_ptr<tq217_log_samples_t> samples(new tq217_log_samples_t);
        static std::unique_ptr<tq217_log_samples_ext_t> ext(new tq217_log_samples_ext_t);
        // The buffers still hold the previous input's result, so both counts go back to 0; a stale
        // count would otherwise reach the check below.
        samples->count = 0;
        ext->count = 0;
        qvxs_comm_request_t status = {TQ217_CMD_GET_STATUS, nullptr, &block, nullptr, nullptr};
        tq217_comm_call(&c, &status);
        qvxs_comm_request_t log = {TQ217_CMD_GET_LOG, &info, samples.get(), nullptr, nullptr};
        tq217_comm_call(&c, &log);
        qvxs_comm_request_t log_ext = {TQ217_CMD_GET_LOG_EXT, &info, ext.get(), nullptr, nullptr};
        tq217_comm_call(&c, &log_ext);
        // The codes returned by the calls are ignored, since a refused answer is a valid end. A
        // count above the array's size is not, and the trap turns it into a crash that the fuzzer
        // reports.
        if (samples->count > TQ217_SAMPLES_MAX || ext->count > TQ217_EXT_SAMPLES_MAX) __builtin_trap();
    } else {
        tq421A_comm_t c;
        memset(&c, 0, sizeof c);
        tq421A_comm_open(&c, line.channel(), "fuzz:line", true);
        c.data_error_delay_ms = 0;
        tq421a_config_t config;
        qvxs_comm_request_t status = {TQ421A_CMD_GET_STATUS, nullptr, &config, nullptr, nullptr};
        tq421A_comm_call(&c, &status);
        static std::unique_ptr<tq421a_log_record_t[]> room(new tq421a_log_record_t[TQ421A_LOG_RECORDS_MAX]);
        tq421a_log_records_t records = {};
        records.records = room.get();
        records.capacity = TQ421A_LOG_RECORDS_MAX;
        qvxs_comm_request_t log = {TQ421A_CMD_GET_LOG, nullptr, &records, nullptr, nullptr};
        tq421A_comm_call(&c, &log);
        uint16_t percent;
        qvxs_comm_request_t progress = {TQ421A_CMD_MEMORY_PROGRESS, nullptr, &percent, nullptr, nullptr};
        tq421A_comm_call(&c, &progress);
    }
    return 0;
}
