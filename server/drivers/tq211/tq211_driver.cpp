// Server-side driver of the TQ211: create, poll, requests, detection.
#include "server/drivers/tq211/tq211_driver.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/err.h"
#include "server/drivers/tq211/tq211_comm.h"
#include "server/drivers/qvxs_model.h"
#include "server/qvxs.h"

namespace {

using namespace qvxs_rights;

// Both codes are answered in Tq211::request before the table is searched; their rows in kRequests
// name no protocol command.
enum : uint32_t {
    REQ_NAME = 100,
    REQ_SET_NAME = 101,
};

// The queue helpers pass the context as void*, so the pointer given with this function must be a
// tq211_comm_t, here the address of device_t::proto.
int call(void *c, qvxs_comm_request_t *r) {
    return tq211_comm_call(static_cast<tq211_comm_t *>(c), r);
}
int setup(void *c) { return tq211_comm_line_setup(static_cast<tq211_comm_t *>(c)); }

// For the rows up to 13 the request code equals the protocol command number. TQ211_CMD_HANDSHAKE
// has no row, so a request cannot send it; poll and detect do.
const qvxs_request_row_t kRequests[] = {
    qvxs_row_out<marshal_tq211_rom_id>(1, R, TQ211_CMD_SERIAL),
    qvxs_row_out<marshal_tq211_block32>(2, R, TQ211_CMD_GET_NVRAM),
    qvxs_row_in<marshal_tq211_block32>(3, W, TQ211_CMD_SET_NVRAM),
    qvxs_row_out<marshal_tq211_status_block>(4, R, TQ211_CMD_STATUS),
    qvxs_row_in<marshal_u32>(5, W, TQ211_CMD_SET_TIME),
    qvxs_row_out<marshal_tq211_period_lists>(6, R, TQ211_CMD_ALARMS),
    qvxs_row_out<marshal_tq211_histogram>(8, R, TQ211_CMD_HISTOGRAM),
    qvxs_row_records<marshal_tq211_log_range, marshal_tq211_log_samples>(10, R, TQ211_CMD_LOG),
    qvxs_row_bare(11, W, TQ211_CMD_CLEAR),
    qvxs_row_in<marshal_tq211_mission_settings>(12, W, TQ211_CMD_START),
    qvxs_row_bare(13, W, TQ211_CMD_STOP),
    qvxs_row_served(REQ_NAME, R),
    qvxs_row_served(REQ_SET_NAME, W),
};

// The hooks that qvxs_model_entry works with. In device_t, status is the result of the last
// complete poll and stream its marshalled form; poll replaces both together under the device lock.
struct Tq211 {
    struct device_t {
        tq211_comm_t proto;
        qvxs_comm_queue_t *queue;
        qvxs_line_t line;
        tq211_status_t status;
        bbuf_t stream;
    };
    static constexpr const char *type = "TQ211";
    static constexpr auto call = ::call;
    static constexpr const auto &requests = kRequests;

    static int run(device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command,
                   void *input, void *output) {
        return qvxs_driver_run(queue, waiter, call, &d->proto, command, input, output, nullptr, nullptr);
    }

    // Returns 0 even when the protocol's open fails: the error goes into the device state instead,
    // and poll sets the line up again as long as that state is not OK.
    static int open(qvxs_device_t *device, device_t *d, qvxs_device_create_args_t *a) {
        const int32_t special = qvxs_driver_device_setting(a->settings, a->section, "tq211_special", 0);
        d->line.channel = a->channel;
        // The protocol's open sets the line up.
        int rc = tq211_comm_open(&d->proto, a->channel, a->path, device->quick != 0,
                                 static_cast<uint8_t>(special));
        // Only a successful open marks the line as done, together with the channel's open count at
        // that moment.
        if (rc == 0) qvxs_line_done(&d->line, comm_open_count(a->channel));
        qvxs_device_set_open_state(device, rc);
        // Read after the open, so the configured trace, attempts and timeout take effect for the
        // exchanges that follow it.
        qvxs_driver_read_link_tuning(a->settings, &d->proto.trace, &d->proto.attempts, &d->proto.timeout_ms);
        return 0;
    }

    static int close(device_t *d) { return tq211_comm_close(&d->proto); }

    static int request(qvxs_device_t *, device_t *d, qvxs_device_request_args_t *a) {
        // The name lives in the recorder's memory block, so both name requests are built from the
        // block's read and write commands.
        if (a->code == REQ_NAME || a->code == REQ_SET_NAME)
            return qvxs_names_request<tq211_block32_t, marshal_tq211_name>(a, call, &d->proto, TQ211_CMD_GET_NVRAM,
                                                                           TQ211_CMD_SET_NVRAM);
        const qvxs_request_row_t *row = qvxs_request_find(kRequests, std::size(kRequests), a->code);
        if (row == nullptr) return ERR_INVALID_PARAMETER;
        return qvxs_request_run(row, a, call, &d->proto);
    }

    static int line_setup(device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter) {
        return qvxs_driver_line_setup(queue, waiter, setup, &d->proto, &d->line);
    }

    // Collects everything in a separate copy and publishes it at the end. A command that fails on
    // the way returns early and leaves the status of the last complete poll in place.
    static int poll(qvxs_device_t *device, device_t *d, qvxs_device_poll_args_t *a) {
        auto work = std::make_unique<tq211_status_t>();
        int rc;
        // Line setup and handshake run only while the state is not OK; in a working session the
        // poll starts straight with the serial number.
        if (qvxs_device_get_state(device) != QVXS_STATE_OK) {
            if ((rc = line_setup(d, a->queue, a->waiter)) != 0) return rc;
            rc = run(d, a->queue, a->waiter, TQ211_CMD_HANDSHAKE, nullptr, nullptr);
            if (rc != 0) return qvxs_driver_fail(device, rc);
        }
        rc = run(d, a->queue, a->waiter, TQ211_CMD_SERIAL, nullptr, &work->rom_id);
        // The return value is 0 although nothing new was read. The state set here is not OK, so
        // the next poll begins with line setup and handshake again.
        if (rc == ERR_TIMEOUT) {
            // The reader answers but no logger does: shown as not connected.
            qvxs_device_set_state(device, QVXS_STATE_NOT_CONNECTED);
            return 0;
        }
        if (rc != 0) return qvxs_driver_fail(device, rc);
        tq211_block32_t memory = {};
        rc = run(d, a->queue, a->waiter, TQ211_CMD_GET_NVRAM, nullptr, &memory);
        if (rc != 0) return qvxs_driver_fail(device, rc);
        // The names come out of the block just read, which saves a separate name request.
        qvxs_names_decode(memory.bytes, sizeof memory.bytes, false, work->name.name, sizeof work->name.name,
                          work->name.description, sizeof work->name.description);
        rc = run(d, a->queue, a->waiter, TQ211_CMD_STATUS, nullptr, &work->block);
        if (rc == 0) rc = run(d, a->queue, a->waiter, TQ211_CMD_ALARMS, nullptr, &work->periods);
        if (rc == 0) rc = run(d, a->queue, a->waiter, TQ211_CMD_HISTOGRAM, nullptr, &work->histogram);
        if (rc != 0) return qvxs_driver_fail(device, rc);
        work->reader_id = d->proto.reader_id;
        // Status and stream change under one lock, so a reader holding it finds the two in
        // agreement.
        qvxs_device_lock(device);
        d->status = *work;
        qvxs_driver_store_status(&d->stream, qvxs_marshal<marshal_tq211_status>, &d->status);
        qvxs_device_unlock(device);
        return qvxs_driver_polled(device, a, 500000);
    }

    // There is no poll waiter here, so the device's own queue is used with a null waiter. Unlike
    // in poll, a timeout on the serial number counts as a failure.
    static int detect(qvxs_device_t *device, device_t *d, qvxs_device_detect_args_t *a) {
        a->answered = 0;
        int rc = line_setup(d, d->queue, nullptr);
        if (rc != 0) return qvxs_driver_fail(device, rc);
        rc = run(d, d->queue, nullptr, TQ211_CMD_HANDSHAKE, nullptr, nullptr);
        if (rc != 0) return qvxs_driver_fail(device, rc);
        tq211_rom_id_t rom = {};
        rc = run(d, d->queue, nullptr, TQ211_CMD_SERIAL, nullptr, &rom);
        if (rc != 0) return qvxs_driver_fail(device, rc);
        // Only versions 23 and 25 are taken as this model. Another version leaves answered at 0
        // and returns without going through qvxs_driver_fail.
        if (rom.version != 23 && rom.version != 25) return ERR_CALL_NOT_IMPLEMENTED;
        a->answered = 1;
        return 0;
    }

    static int specific(qvxs_device_t *device, device_t *d) {
        return qvxs_driver_line_setup_again(device, d->queue, setup, &d->proto);
    }
};

}  // namespace

int tq211_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<Tq211>(device, function, args);
}
