// Steps shared by the TQ217 and TQ421A model drivers.
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/tq217/tq217_driver.h"

namespace {

struct setup_call_t {
    tq217_setup_fn setup;
    void *protocol;
};

int run_setup(void *data, qvxs_comm_request_t *) {
    auto *call = static_cast<setup_call_t *>(data);
    return call->setup(call->protocol);
}

}  // namespace

uint64_t tq217_now_ms() { return sys_tick_count64(); }

void tq217_names_decode(const uint8_t *bytes, uint32_t length, tq217_ident_t *ident) {
    memset(ident->name, 0, sizeof ident->name);
    memset(ident->description, 0, sizeof ident->description);
    if (length > TQ217_USER_BYTES) length = TQ217_USER_BYTES;
    auto byte_at = [&](uint32_t i) { return bytes[i] == 0xFF ? 0 : bytes[i]; };
    uint32_t i = 0, n = 0;
    for (; i < length && byte_at(i) != 0; ++i) ident->name[n++] = static_cast<char>(bytes[i]);
    ++i;  // the 0 byte between them
    n = 0;
    for (; i < length && byte_at(i) != 0; ++i) ident->description[n++] = static_cast<char>(bytes[i]);
}

void tq217_names_encode(const tq217_ident_t *ident, uint8_t image[TQ217_USER_BYTES]) {
    memset(image, 0, TQ217_USER_BYTES);
    const size_t name = strnlen(ident->name, TQ217_USER_BYTES);
    memcpy(image, ident->name, name);
    if (name + 1 >= TQ217_USER_BYTES) return;
    size_t room = TQ217_USER_BYTES - 1 - name;
    size_t description = strnlen(ident->description, sizeof ident->description - 1);
    if (description > room) description = room;
    memcpy(image + name + 1, ident->description, description);
}

int tq217_line_setup_queued(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
                            tq217_setup_fn setup, void *protocol) {
    setup_call_t call = {setup, protocol};
    qvxs_comm_request_t request = {0, nullptr, nullptr, nullptr, nullptr};
    if (queue == nullptr) return setup(protocol);
    return qvxs_comm_queue_run(queue, waiter, run_setup, &call, &request);
}
