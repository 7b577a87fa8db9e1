// Readout context of one configured device: its model, latest link state
// and status record, and the two streams of its requests.
#include <cstdlib>
#include <cstring>

#include "common/err.h"
#include "common/records/kapsel_ds1921_records.h"
#include "common/records/kapsel_ds1922_records.h"
#include "common/records/kapsel_ds1923_records.h"
#include "common/records/tq205_records.h"
#include "common/records/tq211_records.h"
#include "common/records/tq212_records.h"
#include "common/records/tq217_records.h"
#include "common/records/tq224_records.h"
#include "common/records/tq231_records.h"
#include "common/records/tq241_records.h"
#include "common/records/tq246_records.h"
#include "common/records/tq251_records.h"
#include "common/records/tq251v2_records.h"
#include "common/records/tq414_records.h"
#include "common/records/tq421a_records.h"
#include "common/records/tq423_records.h"
#include "qvxcwin/client/qvxc.h"

namespace {

// One row of the model table. The size is what a device allocates for its status record and
// marshal is what later fills it, so both must belong to the same record type.
struct model_t {
    qvxc_kind kind;
    const char *name;
    uint32_t status_size;
    qvxc_marshal_fn marshal;
};

// Wraps a marshal function with a typed record in the void pointer signature the table stores.
// Casting the function pointer instead and calling through it would be undefined behaviour. The
// caller must pass a record of type R.
template <typename R, int (*F)(bbuf_t *, marshal_mode_t, R *)>
int any_record(bbuf_t *s, marshal_mode_t mode, void *r) {
    return F(s, mode, static_cast<R *>(r));
}

// Size and wrapper both come from the one type argument, so a row cannot pair one model's size
// with another's record.
#define QVXC_MODEL(kind, name, type, fn) {kind, name, sizeof(type), any_record<type, fn>}

// In the order of the kind codes.
constexpr model_t k_models[QVXC_KIND_COUNT] = {
    QVXC_MODEL(QVXC_KIND_TQ205, "TQ205", tq205_status_t, marshal_tq205_status),
    QVXC_MODEL(QVXC_KIND_TQ211, "TQ211", tq211_status_t, marshal_tq211_status),
    QVXC_MODEL(QVXC_KIND_TQ212, "TQ212", tq212_status_t, marshal_tq212_status),
    QVXC_MODEL(QVXC_KIND_TQ217, "TQ217", tq217_status_t, marshal_tq217_status),
    QVXC_MODEL(QVXC_KIND_TQ226, "TQ226", tq226_status_t, marshal_tq226_status),
    QVXC_MODEL(QVXC_KIND_KAPSEL_21, "KAPSEL_21", kapsel_ds1921_status_t, marshal_kapsel_ds1921_status),
    QVXC_MODEL(QVXC_KIND_KAPSEL_22, "KAPSEL_22", kapsel_ds1922_status_t, marshal_kapsel_ds1922_status),
    QVXC_MODEL(QVXC_KIND_KAPSEL_23, "KAPSEL_23", kapsel_ds1923_status_t, marshal_kapsel_ds1923_status),
    QVXC_MODEL(QVXC_KIND_TQ421A, "TQ421A", tq421a_status_t, marshal_tq421a_status),
    QVXC_MODEL(QVXC_KIND_TQ224, "TQ224", tq224_status_t, marshal_tq224_status),
    QVXC_MODEL(QVXC_KIND_TQ231, "TQ231", tq231_status_t, marshal_tq231_status),
    QVXC_MODEL(QVXC_KIND_TQ237, "TQ237", tq237_status_t, marshal_tq237_status),
    QVXC_MODEL(QVXC_KIND_TQ241, "TQ241", tq241_status_t, marshal_tq241_status),
    QVXC_MODEL(QVXC_KIND_TQ246, "TQ246", tq246_status_t, marshal_tq246_status),
    QVXC_MODEL(QVXC_KIND_TQ251, "TQ251", tq251_status_t, marshal_tq251_status),
    QVXC_MODEL(QVXC_KIND_TQ251V2, "TQ251v2", tq251v2_status_t, marshal_tq251v2_status),
    QVXC_MODEL(QVXC_KIND_TQ414, "TQ414", tq414_status_t, marshal_tq414_status),
    QVXC_MODEL(QVXC_KIND_TQ423, "TQ423", tq423_status_t, marshal_tq423_status),
};

// A row out of place would give a device another model's record.
constexpr bool in_kind_order() {
    // Also catches a missing row: the table has a fixed length, so a forgotten last row would be
    // zero-filled and have kind 0 at index 17, which stops the build.
    for (uint32_t i = 0; i < QVXC_KIND_COUNT; i++)
        if (k_models[i].kind != i) return false;
    return true;
}
static_assert(in_kind_order(), "k_models is in the order of the kind codes");

}  // namespace

// The index found is itself the kind code, which holds only because the table is in code order.
// The comparison is case-sensitive: "TQ251v2" gives 15, while "TQ251V2" gives 18, as a null name
// does.
uint32_t qvxc_kind_code(const char *kind_name) {
    if (kind_name == nullptr) return QVXC_KIND_UNKNOWN;
    for (uint32_t i = 0; i < QVXC_KIND_COUNT; i++)
        if (strcmp(k_models[i].name, kind_name) == 0) return i;
    return QVXC_KIND_UNKNOWN;
}

const char *qvxc_kind_name(uint32_t kind_code) {
    return kind_code < QVXC_KIND_COUNT ? k_models[kind_code].name : nullptr;
}

// Overwrites pointers without freeing them, so it is for a context that is new or that
// qvxc_device_close has just emptied.
void qvxc_device_reset(qvxc_device_t *d) {
    d->device_number = 0;
    d->section = nullptr;
    d->name = nullptr;
    d->path = nullptr;
    d->kind_name = nullptr;
    // Zero would not do as "unset" here, since 0 is the code of a real model, TQ205.
    d->kind_code = QVXC_KIND_UNKNOWN;
    lock_zero(&d->lock);
    // No state until the server reports the device: "not connected".
    d->link_state = -1;
    d->status_size = 0;
    d->status = nullptr;
    d->site = nullptr;
    d->session = nullptr;
    bbuf_zero(&d->input);
    bbuf_zero(&d->answer);
    d->status_marshal = nullptr;
    d->server_kind_code = QVXC_KIND_UNKNOWN;
    d->second_flag = 1;
    d->first_flag = 1;
}

// Name, kind name and section are kept as pointers, not copied, so the strings must outlive the
// context. An unknown kind is no error: the device opens without a status record. Site, session
// and path stay null for the caller to fill in.
int qvxc_device_open(qvxc_device_t *d, uint32_t device_number, const char *name,
                     const char *kind_name, const char *section) {
    // Comes first so that the failure paths below can call qvxc_device_close on fields with known
    // values.
    qvxc_device_reset(d);
    d->device_number = device_number;
    d->section = section;
    d->name = name;
    int rc = lock_init(&d->lock);
    if (rc != 0) {
        qvxc_device_close(d);
        return qvxc_set_error(QVXC_ERR_INIT, rc, nullptr);
    }
    d->kind_name = kind_name;
    d->kind_code = qvxc_kind_code(kind_name);
    if (d->kind_code < QVXC_KIND_COUNT) {
        d->status_size = k_models[d->kind_code].status_size;
        d->status_marshal = k_models[d->kind_code].marshal;
    }
    if (d->status_size != 0) {
        // Zeroed, so a reader that comes before the first update finds zeros in the record.
        d->status = calloc(1, d->status_size);
        if (d->status == nullptr) {
            qvxc_device_close(d);
            return qvxc_set_error(QVXC_ERR_INIT, ERR_NOT_ENOUGH_MEMORY, nullptr);
        }
    }
    return 0;
}

int qvxc_device_close(qvxc_device_t *d) {
    bbuf_free(&d->input);
    // An answer filled through a session goes back through that session, so the session must still
    // exist when its device is closed. The reset at the end clears this pointer and therefore has
    // to come last.
    if (d->session != nullptr)
        qvxc_free_answer(d->session, &d->answer);
    else
        bbuf_free(&d->answer);
    free(d->status);
    d->status = nullptr;
    lock_destroy(&d->lock);
    qvxc_device_reset(d);
    return 0;
}

int qvxc_device_lock(qvxc_device_t *d) {
    int rc = lock_enter(&d->lock);
    return rc != 0 ? qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr) : 0;
}

int qvxc_device_unlock(qvxc_device_t *d) {
    int rc = lock_leave(&d->lock);
    return rc != 0 ? qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr) : 0;
}

// Reads under the same lock that qvxc_device_update writes under. Gives -1 until a first state has
// been stored.
int32_t qvxc_device_get_state(qvxc_device_t *d) {
    qvxc_device_lock(d);
    int32_t state = d->link_state;
    qvxc_device_unlock(d);
    return state;
}

// State and record change under one lock, so whoever holds it sees a matching pair. The record is
// read only for state 0; with any other state the previous one is kept and the stream is not
// touched.
int qvxc_device_update(qvxc_device_t *d, int32_t state, bbuf_t *stream) {
    int rc = qvxc_device_lock(d);
    if (rc != 0) return rc;
    d->link_state = state;
    // Kept apart from rc so that the lock is released before a failed read is reported. The new
    // state stays stored even then.
    int read_rc = 0;
    if (state == 0 && d->status_size != 0 && d->status_marshal != nullptr)
        read_rc = d->status_marshal(stream, MARSHAL_READ, d->status);
    rc = qvxc_device_unlock(d);
    if (rc != 0) return rc;
    if (read_rc != 0) return qvxc_set_error(QVXC_ERR_SYSTEM, read_rc, nullptr);
    return 0;
}

// The device's own request code travels as the argument of command 132. Fields not set here stay
// zero from the initialiser.
int qvxc_device_request(qvxc_session_t *session, uint32_t device_number, uint32_t code,
                        bbuf_t *input, bbuf_t *answer, qvxc_progress_fn_t progress,
                        void *progress_context) {
    qvxs_request_t r = {};
    r.command = 132;
    r.device = device_number;
    r.argument = code;
    r.input = input;
    r.answer = answer;
    r.progress = progress;
    r.progress_context = progress_context;
    return qvxc_call(session, &r);
}

// The session must be set before the first call. The input and answer buffers belong to the device
// and are reused by each call, and no lock is taken here, so calls for one device must not
// overlap.
int qvxc_device_call(qvxc_device_t *d, DeviceRequest *q) {
    int rc = 0;
    if (q->marshal_request != nullptr && q->request_size != 0 && q->request != nullptr) {
        // Two passes: the first only measures, the second writes into a buffer of that size. A
        // negative size means failure and is caught before the cast, which would turn -1 into
        // 4294967295.
        int size = q->marshal_request(&d->input, MARSHAL_SIZE, q->request);
        rc = size < 0 ? ERR_INVALID_DATA : bbuf_alloc(&d->input, static_cast<uint32_t>(size));
        if (rc == 0) rc = q->marshal_request(&d->input, MARSHAL_WRITE, q->request);
    } else if (q->request_size != 0 && q->request != nullptr) {
        rc = bbuf_set(&d->input, q->request, q->request_size);
    } else {
        // A request without data still resets the input, so that the bytes of the previous request
        // are not sent again.
        rc = bbuf_alloc(&d->input, 0);
    }
    if (rc != 0) return qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr);
    // The previous answer goes back before the server fills a new one.
    rc = qvxc_free_answer(d->session, &d->answer);
    if (rc != 0) return rc;
    rc = qvxc_device_request(d->session, d->device_number, q->code, &d->input, &d->answer,
                             q->progress, q->progress_context);
    if (rc != 0) return rc;
    if (q->unmarshal_answer != nullptr && q->answer_size != 0 && q->answer != nullptr) {
        // The unmarshal function is not told answer_size, which is only tested for zero, so the
        // caller's buffer must be large enough for the whole record.
        rc = q->unmarshal_answer(&d->answer, MARSHAL_READ, q->answer);
        if (rc != 0) return qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr);
    } else if (q->answer_size != 0 && q->answer != nullptr) {
        // Never past the received bytes; the rest of the caller's buffer is zeroed.
        uint32_t n = q->answer_size < d->answer.length ? q->answer_size : d->answer.length;
        // With room for 8 bytes and 5 received, 5 are copied and the last 3 zeroed. With 12
        // received, 8 are copied and the rest is dropped without an error.
        if (n > 0) memcpy(q->answer, d->answer.start, n);
        if (n < q->answer_size) memset(static_cast<uint8_t *>(q->answer) + n, 0, q->answer_size - n);
    } else {
        // With no buffer given, the caller gets a pointer into the device's own answer. It must
        // not be freed and is valid only until the next call or close of this device. Set both
        // fields afresh before reusing the request, or the next call would take the copying branch
        // with this old pointer.
        q->answer_size = d->answer.length;
        q->answer = d->answer.start;
    }
    return 0;
}
