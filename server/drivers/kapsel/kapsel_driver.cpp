// Server-side drivers of the Kapsel DS1921, DS1922 and DS1923: create,
// poll, requests, detection. The three differ only in their records and
// protocol driver, so one template serves them.
#include "server/drivers/kapsel/kapsel_driver.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>

#include "common/err.h"
#include "server/drivers/kapsel/kapsel_ds1921_comm.h"
#include "server/drivers/kapsel/kapsel_ds1922_comm.h"
#include "server/drivers/kapsel/kapsel_ds1923_comm.h"
#include "server/drivers/qvxs_model.h"
#include "server/qvxs.h"

namespace {

using namespace qvxs_rights;

enum : uint32_t {
    REQ_NAME = 100,
    REQ_SET_NAME = 101,
    FAMILY_DS1921 = 0x21,
    FAMILY_DS1922 = 0x41,
};

// A part's call over the queue's untyped context.
template <int (*call)(ow_context_t *, qvxs_comm_request_t *)>
int call_of(void *c, qvxs_comm_request_t *r) {
    return call(static_cast<ow_context_t *>(c), r);
}
int setup(void *c) { return ow_line_setup(static_cast<ow_context_t *>(c)); }

const qvxs_request_row_t kDs1921Requests[] = {
    qvxs_row_out<marshal_kapsel_ds1921_rom_id>(1, R, KAPSEL_DS1921_CMD_SERIAL),
    qvxs_row_out<marshal_kapsel_ds1921_block512>(2, R, KAPSEL_DS1921_CMD_GET_SRAM),
    qvxs_row_in<marshal_kapsel_ds1921_block512>(3, W, KAPSEL_DS1921_CMD_SET_SRAM),
    qvxs_row_out<marshal_kapsel_ds1921_status_block>(4, R, KAPSEL_DS1921_CMD_STATUS),
    qvxs_row_in<marshal_u32>(5, W, KAPSEL_DS1921_CMD_SET_TIME),
    qvxs_row_out<marshal_kapsel_ds1921_period_lists>(6, R, KAPSEL_DS1921_CMD_ALARMS),
    qvxs_row_out<marshal_kapsel_ds1921_histogram>(7, R, KAPSEL_DS1921_CMD_HISTOGRAM),
    qvxs_row_records<marshal_kapsel_ds1921_log_range, marshal_kapsel_ds1921_log_samples>(
        8, R, KAPSEL_DS1921_CMD_LOG),
    qvxs_row_bare(9, W, KAPSEL_DS1921_CMD_CLEAR),
    qvxs_row_in<marshal_kapsel_ds1921_mission_settings>(10, W, KAPSEL_DS1921_CMD_START),
    qvxs_row_bare(11, W, KAPSEL_DS1921_CMD_STOP),
    qvxs_row_served(REQ_NAME, R),
    qvxs_row_served(REQ_SET_NAME, W),
};

// Both parts' requests; the DS1923 sends its status, log and mission in
// forms of its own.
template <auto status_block, auto log_samples, auto mission_settings>
const qvxs_request_row_t kDs1922Requests[] = {
    qvxs_row_out<marshal_kapsel_ds1922_rom_id>(1, R, KAPSEL_DS1922_CMD_SERIAL),
    qvxs_row_out<marshal_kapsel_ds1922_block512>(2, R, KAPSEL_DS1922_CMD_GET_SRAM),
    qvxs_row_in<marshal_kapsel_ds1922_block512>(3, W, KAPSEL_DS1922_CMD_SET_SRAM),
    qvxs_row_out<status_block>(4, R, KAPSEL_DS1922_CMD_STATUS),
    qvxs_row_in<marshal_u32>(5, W, KAPSEL_DS1922_CMD_SET_TIME),
    qvxs_row_out<log_samples>(6, R, KAPSEL_DS1922_CMD_LOG),
    qvxs_row_bare(7, W, KAPSEL_DS1922_CMD_CLEAR),
    qvxs_row_in<mission_settings>(8, W, KAPSEL_DS1922_CMD_START),
    qvxs_row_bare(9, W, KAPSEL_DS1922_CMD_STOP),
    qvxs_row_served(REQ_NAME, R),
    qvxs_row_served(REQ_SET_NAME, W),
};

// What the three models put into the one driver below.
struct Ds1921 {
    using status_t = kapsel_ds1921_status_t;
    using block512_t = kapsel_ds1921_block512_t;
    static constexpr const char *type = "KAPSEL_21";
    static constexpr qvxs_comm_handler_fn call = call_of<kapsel_ds1921_comm_call>;
    static constexpr auto open = kapsel_ds1921_comm_open;
    static constexpr auto marshal_status = marshal_kapsel_ds1921_status;
    static constexpr uint32_t search = KAPSEL_DS1921_CMD_SEARCH;
    static constexpr const auto &requests = kDs1921Requests;
};

struct Ds1922 {
    using status_t = kapsel_ds1922_status_t;
    using block512_t = kapsel_ds1922_block512_t;
    using block_t = kapsel_ds1922_status_block_t;
    static constexpr const char *type = "KAPSEL_22";
    static constexpr qvxs_comm_handler_fn call = call_of<kapsel_ds1922_comm_call>;
    static constexpr auto open = kapsel_ds1922_comm_open;
    static constexpr auto marshal_status = marshal_kapsel_ds1922_status;
    static bool model_flag(const block_t &b) { return b.ds1922_part != 0; }
    static constexpr uint32_t search = KAPSEL_DS1922_CMD_SEARCH;
    static constexpr const auto &requests =
        kDs1922Requests<marshal_kapsel_ds1922_status_block, marshal_kapsel_ds1922_log_samples,
                        marshal_kapsel_ds1922_mission_settings>;
};

struct Ds1923 {
    using status_t = kapsel_ds1923_status_t;
    using block512_t = kapsel_ds1923_block512_t;
    using block_t = kapsel_ds1923_status_block_t;
    static constexpr const char *type = "KAPSEL_23";
    static constexpr qvxs_comm_handler_fn call = call_of<kapsel_ds1923_comm_call>;
    static constexpr auto open = kapsel_ds1923_comm_open;
    static constexpr auto marshal_status = marshal_kapsel_ds1923_status;
    static bool model_flag(const block_t &b) { return b.ds1923_part != 0; }
    static constexpr uint32_t search = KAPSEL_DS1922_CMD_SEARCH;
    static constexpr const auto &requests =
        kDs1922Requests<marshal_kapsel_ds1923_status_block, marshal_kapsel_ds1923_log_samples,
                        marshal_kapsel_ds1923_mission_settings>;
};

template <typename M>
struct Kapsel {
    struct device_t {
        ow_context_t proto;
        qvxs_comm_queue_t *queue;
        qvxs_line_t line;
        typename M::status_t status;
        bbuf_t stream;
    };
    static constexpr const char *type = M::type;
    static constexpr const char *logged_type = "kapsel";
    static constexpr qvxs_comm_handler_fn call = M::call;
    static constexpr const auto &requests = M::requests;

    static int run(device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command,
                   void *input, void *output) {
        return qvxs_driver_run(queue, waiter, call, &d->proto, command, input, output, nullptr, nullptr);
    }

    static int open(qvxs_device_t *device, device_t *d, qvxs_device_create_args_t *a) {
        d->line.channel = a->channel;
        // The protocol's open sets the line up.
        int rc = M::open(&d->proto, a->channel, a->path, device->quick);
        if (rc == 0) qvxs_line_done(&d->line, comm_open_count(a->channel));
        qvxs_device_set_open_state(device, rc);
        qvxs_driver_read_link_tuning(a->settings, &d->proto.trace, &d->proto.attempts, &d->proto.timeout_ms);
        d->proto.interface_mode = qvxs_driver_device_setting(a->settings, a->section, "interface", 0);
        return 0;
    }

    static int close(device_t *d) { return ow_close(&d->proto); }

    static int request(qvxs_device_t *, device_t *d, qvxs_device_request_args_t *a) {
        if (a->code == REQ_NAME || a->code == REQ_SET_NAME)
            return qvxs_names_request<typename M::block512_t, marshal_kapsel_ds1922_name>(
                a, call, &d->proto, KAPSEL_DS1922_CMD_GET_SRAM, KAPSEL_DS1922_CMD_SET_SRAM);
        const qvxs_request_row_t *row = qvxs_request_find(requests, std::size(requests), a->code);
        if (row == nullptr) return ERR_INVALID_PARAMETER;
        return qvxs_request_run(row, a, call, &d->proto);
    }

    static int line_setup(device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter) {
        return qvxs_driver_line_setup(queue, waiter, setup, &d->proto, &d->line);
    }

    // Line set-up when needed, then the ROM search; a failed search counts
    // toward reopening the communication device.
    static int establish(qvxs_device_t *device, device_t *d, qvxs_comm_queue_t *queue,
                         qvxs_comm_waiter_t *waiter) {
        int rc = line_setup(d, queue, waiter);
        if (rc != 0) return rc;
        rc = run(d, queue, waiter, M::search, nullptr, nullptr);
        if (rc != 0)
            qvxs_device_set_failures(device, static_cast<uint8_t>(qvxs_device_get_failures(device) + 1));
        return rc;
    }

    static int poll(qvxs_device_t *device, device_t *d, qvxs_device_poll_args_t *a) {
        auto work = std::make_unique<typename M::status_t>();
        qvxs_device_lock(device);
        *work = d->status;
        qvxs_device_unlock(device);
        int rc;
        if (qvxs_device_get_state(device) != QVXS_STATE_OK) {
            rc = establish(device, d, a->queue, a->waiter);
            if (rc != 0) return qvxs_driver_fail(device, rc);
        }
        auto memory = std::make_unique<typename M::block512_t>();
        if constexpr (std::is_same_v<M, Ds1921>) {
            rc = run(d, a->queue, a->waiter, KAPSEL_DS1921_CMD_SERIAL, nullptr, &work->rom_id);
            if (rc == 0 && work->rom_id.family != FAMILY_DS1921) rc = ERR_WRONG_DEVICE;
            if (rc == 0) rc = run(d, a->queue, a->waiter, KAPSEL_DS1921_CMD_STATUS, nullptr, &work->block);
            if (rc == 0) rc = run(d, a->queue, a->waiter, KAPSEL_DS1921_CMD_ALARMS, nullptr, &work->periods);
            if (rc == 0)
                rc = run(d, a->queue, a->waiter, KAPSEL_DS1921_CMD_HISTOGRAM, nullptr, &work->histogram);
            if (rc == 0) rc = run(d, a->queue, a->waiter, KAPSEL_DS1921_CMD_GET_SRAM, nullptr, memory.get());
            if (rc != 0) return qvxs_driver_fail(device, rc);
        } else {
            rc = run(d, a->queue, a->waiter, KAPSEL_DS1922_CMD_SERIAL, nullptr, &work->rom_id);
            if (rc != 0) return qvxs_driver_fail(device, rc);
            // Another family on this entry is not a state of the device.
            if (work->rom_id.family != FAMILY_DS1922) return ERR_CALL_NOT_IMPLEMENTED;
            rc = run(d, a->queue, a->waiter, KAPSEL_DS1922_CMD_STATUS, nullptr, &work->block);
            if (rc != 0) return qvxs_driver_fail(device, rc);
            proto_pause(d->proto.channel, 20);
            rc = run(d, a->queue, a->waiter, KAPSEL_DS1922_CMD_GET_SRAM, nullptr, memory.get());
            if (rc != 0) return qvxs_driver_fail(device, rc);
            proto_pause(d->proto.channel, 20);
        }
        qvxs_names_decode(memory->bytes, sizeof memory->bytes, false, work->name.name, sizeof work->name.name,
                          work->name.description, sizeof work->name.description);
        work->reader_id = d->proto.reader_id;
        qvxs_device_lock(device);
        d->status = *work;
        qvxs_driver_store_status(&d->stream, qvxs_marshal<M::marshal_status>, &d->status);
        qvxs_device_unlock(device);
        return qvxs_driver_polled(device, a, 500000);
    }

    static int detect(qvxs_device_t *device, device_t *d, qvxs_device_detect_args_t *a) {
        int rc = find(d, a);
        return rc == 0 || rc == ERR_CALL_NOT_IMPLEMENTED ? rc : qvxs_driver_fail(device, rc);
    }

    static int find(device_t *d, qvxs_device_detect_args_t *a) {
        a->answered = 0;
        d->proto.interface_mode = static_cast<int32_t>(a->interface_number);
        int rc = line_setup(d, d->queue, nullptr);
        if (rc != 0) return rc;
        rc = run(d, d->queue, nullptr, M::search, nullptr, nullptr);
        if (rc != 0) return rc;
        if constexpr (std::is_same_v<M, Ds1921>) {
            proto_pause(d->proto.channel, 50);
            kapsel_ds1921_rom_id_t rom = {};
            rc = run(d, d->queue, nullptr, KAPSEL_DS1921_CMD_SERIAL, nullptr, &rom);
            if (rc != 0) return rc;
            proto_pause(d->proto.channel, 50);
            if (rom.family != FAMILY_DS1921) return ERR_CALL_NOT_IMPLEMENTED;
        } else {
            kapsel_ds1922_rom_id_t rom = {};
            rc = run(d, d->queue, nullptr, KAPSEL_DS1922_CMD_SERIAL, nullptr, &rom);
            if (rc != 0) return rc;
            if (rom.family != FAMILY_DS1922) return ERR_CALL_NOT_IMPLEMENTED;
            typename M::block_t block = {};
            rc = run(d, d->queue, nullptr, KAPSEL_DS1922_CMD_STATUS, nullptr, &block);
            if (rc != 0) return rc;
            if (!M::model_flag(block)) return ERR_CALL_NOT_IMPLEMENTED;
        }
        a->answered = 1;
        return 0;
    }

    static int specific(qvxs_device_t *device, device_t *d) {
        return qvxs_driver_line_setup_again(device, d->queue, setup, &d->proto);
    }
};

}  // namespace

int kapsel21_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<Kapsel<Ds1921>>(device, function, args);
}

int kapsel22_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<Kapsel<Ds1922>>(device, function, args);
}

int kapsel23_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<Kapsel<Ds1923>>(device, function, args);
}
