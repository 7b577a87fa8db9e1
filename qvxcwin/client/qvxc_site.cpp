// Site session: the site configuration, one readout context per device,
// the site variables, and the poll thread that keeps them current.
#include <cstdlib>
#include <cstring>

#include "common/cstr.h"
#include "common/err.h"
#include "common/sys.h"
#include "qvxcwin/client/qvxc.h"

namespace {

// Keeps a client-side picture of a site: its configuration tree, its devices and its variables,
// all fetched through one session. Loading builds the device list from the configuration, reads
// variables and states once, and only then starts a thread that repeats those two reads. Unloading
// goes the other way and stops the thread before the devices are freed. The thread leaves its
// final error under error_lock for another thread to collect, and the variable table has a lock of
// its own. Operations that change or scan the site unload it, send their request and load it
// again.
const uint32_t k_poll_period_ms = 1000;

// Administration right of the session (bit 8 of its access level).
int need_admin(qvxc_site_t *site) {
    // Tested before anything is sent or unloaded, so a refused operation leaves the site running.
    if ((site->session.access_level & QVXS_RIGHT_ADMIN) == 0)
        return qvxc_set_error(QVXC_ERR_ACCESS, 0, nullptr);
    return 0;
}

// The configuration tree as text with its NUL, in a stream of our own.
int config_text(cfg_tree_t *tree, bbuf_t *input) {
    char *text = nullptr;
    int rc = cfg_to_text(tree, &text);
    if (rc == 0) {
        // The length includes the NUL, the same form that parse_answer demands of texts coming
        // back.
        rc = bbuf_set(input, text, static_cast<uint32_t>(strlen(text) + 1));
        free(text);
    }
    return rc != 0 ? qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr) : 0;
}

// An answer text, parsed only when the server ended it with a NUL inside
// the received bytes.
int parse_answer(cfg_tree_t *tree, const bbuf_t *answer) {
    if (answer->start == nullptr || answer->length == 0 ||
        memchr(answer->start, 0, answer->length) == nullptr)
        return ERR_INVALID_DATA;
    return cfg_parse(tree, reinterpret_cast<const char *>(answer->start));
}

// Cuts to size - 1 characters and always ends with a NUL: with size 8, "ABCDEFGHI" becomes
// "ABCDEFG".
void copy_field(char *dst, size_t size, const char *src) {
    // src is a fixed field of the answer, not necessarily ended by NUL.
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

// ---- Request builders ----

namespace {
// The zeroed request leaves device and argument at 0, as none of the commands built here names a
// single device.
int simple_request(qvxc_session_t *s, uint32_t command, bbuf_t *input, bbuf_t *answer,
                   void *progress_record) {
    qvxs_request_t r = {};
    r.command = command;
    r.input = input;
    r.answer = answer;
    r.progress_record = progress_record;
    return qvxc_call(s, &r);
}
}  // namespace

int qvxc_request_device_states(qvxc_session_t *s, bbuf_t *answer) {
    return simple_request(s, 133, nullptr, answer, nullptr);
}
int qvxc_request_variables(qvxc_session_t *s, bbuf_t *answer) {
    return simple_request(s, 134, nullptr, answer, nullptr);
}
int qvxc_request_site_config(qvxc_session_t *s, bbuf_t *answer) {
    return simple_request(s, 135, nullptr, answer, nullptr);
}
// 136 goes with a site that has been unloaded and is loaded again afterwards, as in
// qvxc_site_set_config. 142 is sent by qvxc_site_save_config while the site stays loaded.
int qvxc_write_config(qvxc_session_t *s, bbuf_t *input, bool rebuild) {
    return simple_request(s, rebuild ? 136 : 142, input, nullptr, nullptr);
}
int qvxc_request_clients(qvxc_session_t *s, bbuf_t *answer) {
    return simple_request(s, 138, nullptr, answer, nullptr);
}
int qvxc_request_scan(qvxc_session_t *s, qvxc_progress_pair_t *progress, bbuf_t *input,
                      bbuf_t *answer) {
    return simple_request(s, 139, input, answer, progress);
}
int qvxc_request_ports(qvxc_session_t *s, qvxc_progress_pair_t *progress, bbuf_t *answer) {
    return simple_request(s, 140, nullptr, answer, progress);
}

// ---- Site-variable table ----

void qvxc_site_var_table_zero(qvxc_site_var_table_t *t) {
    list_zero(&t->records);
    lock_zero(&t->lock);
}

int qvxc_site_var_table_init(qvxc_site_var_table_t *t) {
    qvxc_site_var_table_zero(t);
    int rc = list_init(&t->records, 1);
    if (rc == 0) rc = lock_init(&t->lock);
    return rc;
}

int qvxc_site_var_table_free(qvxc_site_var_table_t *t) {
    list_dispose(&t->records);
    int rc = lock_destroy(&t->lock);
    qvxc_site_var_table_zero(t);
    return rc;
}

// Does not lock by itself: the caller holds the table's lock, as qvxc_site_unload does.
int qvxc_site_var_table_clear(qvxc_site_var_table_t *t) {
    list_free_nodes(&t->records);
    return 0;
}

int qvxc_site_var_lock(qvxc_site_var_table_t *t) { return lock_enter(&t->lock); }
int qvxc_site_var_unlock(qvxc_site_var_table_t *t) { return lock_leave(&t->lock); }

// Linear search by exact, case-sensitive name. The result points into the table, so keep the lock
// while using it.
qvxc_site_var_t *qvxc_site_var_find(qvxc_site_var_table_t *t, const char *name) {
    for (list_node_t *n = list_begin(&t->records); n != nullptr; n = list_node_next(n)) {
        auto *v = static_cast<qvxc_site_var_t *>(list_node_data(n));
        if (strcmp(v->name, name) == 0) return v;
    }
    return nullptr;
}

// Sets the cursor to the start and takes the first step. The position lives with the caller, so
// separate walks do not disturb each other; the lock must be held throughout.
qvxc_site_var_t *qvxc_site_var_first(qvxc_site_var_table_t *t, list_node_t **cursor) {
    *cursor = list_begin(&t->records);
    return qvxc_site_var_next(t, cursor);
}

qvxc_site_var_t *qvxc_site_var_next(qvxc_site_var_table_t *t, list_node_t **cursor) {
    return static_cast<qvxc_site_var_t *>(list_next_data(&t->records, cursor));
}

// Updates the entry with this name or adds a new one. It takes no lock, so the caller must hold
// it.
int qvxc_site_var_set(qvxc_site_var_table_t *t, const qvxc_site_var_t *r) {
    char name[sizeof r->name];
    // The received name may fill its field without a NUL, so it is ended here before strcmp sees
    // it.
    copy_field(name, sizeof name, r->name);
    qvxc_site_var_t *v = qvxc_site_var_find(t, name);
    if (v == nullptr) {
        // Zeroed memory makes the alias empty, which is what lets the first alias in further down.
        v = static_cast<qvxc_site_var_t *>(calloc(1, sizeof *v));
        if (v == nullptr) return ERR_NOT_ENOUGH_MEMORY;
        if (list_append(&t->records, v) == nullptr) {
            // The list did not take the record, so it is still ours to free.
            free(v);
            return ERR_NOT_ENOUGH_MEMORY;
        }
        memcpy(v->name, name, sizeof name);
    }
    // The first non-empty alias stays.
    if (v->alias[0] == 0) copy_field(v->alias, sizeof v->alias, r->alias);
    copy_field(v->text1, sizeof v->text1, r->text1);
    copy_field(v->text2, sizeof v->text2, r->text2);
    v->present = r->present;
    v->flag2 = r->flag2;
    v->flag3 = r->flag3;
    return 0;
}

// Marks all entries absent and then applies the received records. Entries the server no longer
// sends stay in the table with present 0: with A and B known and only B received as present, A
// ends at 0 and B at 1.
int qvxc_site_var_update(qvxc_site_var_table_t *t, const qvxc_site_var_t *records,
                         uint32_t count) {
    int rc = qvxc_site_var_lock(t);
    if (rc != 0) return qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr);
    for (list_node_t *n = list_begin(&t->records); n != nullptr; n = list_node_next(n))
        static_cast<qvxc_site_var_t *>(list_node_data(n))->present = 0;
    // Stops at the first record that cannot be stored; later ones then keep the absent mark until
    // another update succeeds.
    for (uint32_t i = 0; i < count && rc == 0; i++) rc = qvxc_site_var_set(t, &records[i]);
    qvxc_site_var_unlock(t);
    return rc != 0 ? qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr) : 0;
}

// ---- Site session ----

void qvxc_site_reset(qvxc_site_t *site) {
    // Overwrites the fields without releasing them, so it is for a new record or one whose
    // contents have just been freed.
    lock_zero(&site->error_lock);
    qvxc_session_reset(&site->session);
    site->open = 0;
    site->connection_time = 0;
    site->site_name = nullptr;
    cfg_zero(&site->config);
    list_zero(&site->devices);
    qvxc_site_var_table_zero(&site->variables);
    event_zero(&site->wake);
    thread_zero(&site->poll_thread);
    site->error_code = 0;
    site->error_cause = 0;
    memset(site->error_text, 0, sizeof site->error_text);
    site->owner = nullptr;
    site->owner_context = nullptr;
}

// A failure can leave the first few parts created. The open functions then call qvxc_site_close,
// which is also the way to undo a partial set-up.
int qvxc_site_init(qvxc_site_t *site, qvxc_site_owner_fn_t owner, void *context) {
    qvxc_site_reset(site);
    int rc = lock_init(&site->error_lock);
    if (rc == 0) rc = cfg_init(&site->config);
    if (rc == 0) rc = list_init(&site->devices, 0);
    if (rc == 0) rc = qvxc_site_var_table_init(&site->variables);
    if (rc == 0) rc = event_create(&site->wake, 0, 0, nullptr);
    if (rc != 0) return qvxc_set_error(QVXC_ERR_INIT, rc, nullptr);
    // Stored only after everything else has succeeded.
    site->owner = owner;
    site->owner_context = context;
    return 0;
}

// Each step runs only if the one before it succeeded, and any failure ends in a full close, so the
// caller has nothing to clean up.
int qvxc_site_open_dll(qvxc_site_t *site, qvxc_site_owner_fn_t owner, void *context,
                       const char *config_folder, const char *data_folder,
                       const char *base_folder) {
    int rc = qvxc_site_init(site, owner, context);
    if (rc == 0) rc = qvxc_session_open_dll(&site->session, config_folder, data_folder, base_folder);
    if (rc == 0) rc = qvxc_site_load(site);
    if (rc != 0) {
        // Keep the failure's error across the close.
        int code = 0, cause = 0;
        const char *text = nullptr;
        qvxc_get_error(&code, &cause, &text);
        char saved[256];
        // The text is copied because the close can record errors of its own in the meantime.
        cstr_copy(saved, text != nullptr ? text : "", sizeof saved);
        qvxc_site_close(site);
        err_set(code, 0, cause, "%s", saved);
    }
    return rc;
}

// The poll thread has to end first, since it uses the session, the event, the variables and the
// devices. A load that failed has already unloaded itself, so open is 0 and that step is skipped.
int qvxc_site_close(qvxc_site_t *site) {
    if (site->open) qvxc_site_unload(site, true);
    site->connection_time = 0;
    qvxc_session_close(&site->session);
    event_close(&site->wake);
    if (qvxc_site_var_table_free(&site->variables) != 0) {
        // Nothing more to do about it: the record is reset below.
    }
    list_dispose(&site->devices);
    cfg_free(&site->config);
    lock_destroy(&site->error_lock);
    qvxc_site_reset(site);
    return 0;
}

// Needs an open session and no running poll thread, because it uses the session's shared answer
// stream. If it fails, the partly built site is unloaded and the first error is put back.
int qvxc_site_load(qvxc_site_t *site) {
    int rc = qvxc_request_site_config(&site->session, &site->session.answer);
    if (rc == 0) {
        int parse = parse_answer(&site->config, &site->session.answer);
        if (parse != 0) rc = qvxc_set_error(QVXC_ERR_INIT, parse, nullptr);
    }
    if (rc == 0) {
        // Kept as the pointer cfg_get returns, like each device's path below, without a copy.
        // Unloading sets it to null.
        site->site_name = cfg_get(&site->config, "site", "name");
        cfg_iter_t iter;
        uint32_t number = 1;
        if (cfg_section_first(&site->config, "device", &iter)) {
            while (const char *section = cfg_section_next(&site->config, &iter)) {
                const char *name = cfg_get_v(&site->config, "name", "device", section, nullptr);
                const char *type = cfg_get_v(&site->config, "type", "device", section, nullptr);
                const char *path = cfg_get_v(&site->config, "path", "device", section, nullptr);
                auto *d = static_cast<qvxc_device_t *>(calloc(1, sizeof(qvxc_device_t)));
                if (d == nullptr) {
                    rc = qvxc_set_error(QVXC_ERR_INIT, ERR_NOT_ENOUGH_MEMORY, nullptr);
                    break;
                }
                // Devices are numbered from 1 in the order of the configuration.
                // qvxc_site_read_states finds them by this number.
                rc = qvxc_device_open(d, number++, name, type, section);
                if (rc != 0) {
                    // Not yet in the list, so the unload below would not find this device and it
                    // must be freed here.
                    free(d);
                    break;
                }
                d->site = site;
                d->session = &site->session;
                d->path = path;
                if (list_append(&site->devices, d) == nullptr) {
                    qvxc_device_close(d);
                    free(d);
                    rc = qvxc_set_error(QVXC_ERR_INIT, ERR_NOT_ENOUGH_MEMORY, nullptr);
                    break;
                }
            }
        }
    }
    // The first reads are done on the caller's thread, so the site is filled on return and a
    // failure is reported directly.
    if (rc == 0) rc = qvxc_site_read_variables(site);
    if (rc == 0) rc = qvxc_site_read_states(site);
    if (rc == 0) {
        // Cleared before the thread starts; clearing later could wipe out an error the thread has
        // just stored.
        lock_enter(&site->error_lock);
        site->error_code = 0;
        site->error_cause = 0;
        site->error_text[0] = 0;
        lock_leave(&site->error_lock);
        // The last step, because from here on the thread works with the device list and the
        // session's answer stream.
        int start = thread_start(&site->poll_thread, qvxc_site_poll_thread, site, 1);
        if (start != 0) rc = qvxc_set_error(QVXC_ERR_INIT, start, nullptr);
    }
    if (rc != 0) {
        int code = 0, cause = 0;
        const char *text = nullptr;
        qvxc_get_error(&code, &cause, &text);
        char saved[256];
        cstr_copy(saved, text != nullptr ? text : "", sizeof saved);
        qvxc_site_unload(site, true);
        err_set(code, 0, cause, "%s", saved);
        return rc;
    }
    // Only the first load sets the time. A reload after a configuration change or a scan keeps it,
    // and qvxc_site_close clears it.
    if (site->connection_time == 0) {
        sys_time_t now = {};
        sys_time_now(&now);
        site->connection_time = static_cast<uint32_t>(now.sec);
    }
    site->open = 1;
    return 0;
}

// Stops polling and drops variables and devices, while the session stays open for further
// requests. With stop_thread it must not be called from the owner callback: that runs on the poll
// thread, which would wait for itself without limit.
int qvxc_site_unload(qvxc_site_t *site, bool stop_thread) {
    if (stop_thread && thread_is_valid(&site->poll_thread)) {
        // Ends the thread's pause at once. If it is in the middle of a poll, it finishes that step
        // and then sees the signal.
        int rc = event_signal(&site->wake);
        if (rc != 0)
            qvxc_set_error(QVXC_ERR_CLOSE, rc, nullptr);
        else
            thread_wait(&site->poll_thread, 0xFFFFFFFF, nullptr);
    }
    thread_forget(&site->poll_thread);
    qvxc_site_var_lock(&site->variables);
    qvxc_site_var_table_clear(&site->variables);
    qvxc_site_var_unlock(&site->variables);
    list_node_t *cursor = nullptr;
    // The walk follows the list's nodes, which stay until list_free_nodes, so a device can be
    // freed before the next step. Device pointers handed out earlier are invalid from here on.
    for (qvxc_device_t *d = qvxc_site_device_first(site, &cursor); d != nullptr;
         d = qvxc_site_device_next(site, &cursor)) {
        qvxc_device_close(d);
        free(d);
    }
    list_free_nodes(&site->devices);
    site->site_name = nullptr;
    site->open = 0;
    return 0;
}

qvxc_device_t *qvxc_site_device_first(qvxc_site_t *site, list_node_t **cursor) {
    *cursor = list_begin(&site->devices);
    return qvxc_site_device_next(site, cursor);
}

qvxc_device_t *qvxc_site_device_next(qvxc_site_t *site, list_node_t **cursor) {
    return static_cast<qvxc_device_t *>(list_next_data(&site->devices, cursor));
}

// Each entry starts with 11 bytes: number (4), state (4), kind and two flags (1 each).
// qvxc_device_update then reads on from the same stream, so entries can only be taken in order.
int qvxc_site_read_states(qvxc_site_t *site) {
    bbuf_t *a = &site->session.answer;
    int rc = qvxc_request_device_states(&site->session, a);
    if (rc != 0) return rc;
    bbuf_rewind(a);
    while (bbuf_left(a) > 0) {
        uint32_t number = 0, state = 0;
        uint8_t kind = 0, flag1 = 0, flag2 = 0;
        // The five reads are not checked one by one; the stream remembers an error, and it is
        // tested once after them.
        bbuf_read_u32(a, &number);
        bbuf_read_u32(a, &state);
        bbuf_read_u8(a, &kind);
        bbuf_read_u8(a, &flag1);
        bbuf_read_u8(a, &flag2);
        // A cut entry ends the parse: nothing after it can be placed.
        if (bbuf_error(a) != 0) return qvxc_set_error(QVXC_ERR_SYSTEM, bbuf_error(a), nullptr);
        qvxc_device_t *found = nullptr;
        list_node_t *cursor = nullptr;
        for (qvxc_device_t *d = qvxc_site_device_first(site, &cursor); d != nullptr;
             d = qvxc_site_device_next(site, &cursor))
            if (d->device_number == number) {
                found = d;
                break;
            }
        if (found == nullptr) {
            // An entry of a state 0 device unknown here carries a record we
            // cannot measure: the rest cannot be parsed.
            if (state == 0) return qvxc_set_error(QVXC_ERR_SYSTEM, ERR_INVALID_DATA, nullptr);
            // With any other state no record follows, so the next entry begins right here and the
            // unknown device can be skipped.
            continue;
        }
        rc = qvxc_device_update(found, static_cast<int32_t>(state), a);
        if (rc != 0) return rc;
        // Under the lock as well, so readers on other threads see whole values.
        qvxc_device_lock(found);
        found->server_kind_code = kind;
        found->first_flag = flag1;
        found->second_flag = flag2;
        qvxc_device_unlock(found);
    }
    return 0;
}

int qvxc_site_read_variables(qvxc_site_t *site) {
    bbuf_t *a = &site->session.answer;
    int rc = qvxc_request_variables(&site->session, a);
    if (rc != 0) return rc;
    // A trailing piece shorter than one record is left out by the division.
    uint32_t count = a->start != nullptr ? a->length / QVXC_SITE_VAR_SIZE : 0;
    // The records are copied as raw bytes, which only works while the struct has exactly the size
    // used on the wire.
    static_assert(sizeof(qvxc_site_var_t) == QVXC_SITE_VAR_SIZE);
    // An empty answer still has to mark all known variables absent. It also keeps a zero-sized
    // malloc, which may return null, from looking like a lack of memory.
    if (count == 0) return qvxc_site_var_update(&site->variables, nullptr, 0);
    // Copied out: the answer's records need not be aligned for our record.
    auto *records = static_cast<qvxc_site_var_t *>(malloc(count * sizeof(qvxc_site_var_t)));
    if (records == nullptr) return qvxc_set_error(QVXC_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, nullptr);
    memcpy(records, a->start, count * sizeof(qvxc_site_var_t));
    rc = qvxc_site_var_update(&site->variables, records, count);
    free(records);
    return rc;
}

// A failed state read skips the variables, and the poll thread ends on either failure.
int qvxc_site_poll_step(qvxc_site_t *site) {
    int rc = qvxc_site_read_states(site);
    if (rc == 0) rc = qvxc_site_read_variables(site);
    return rc;
}

// Runs until a poll fails, the owner's first call in a round answers non-zero, waiting fails or
// wake is signalled. The owner is called on this thread, so it holds up the next poll for as long
// as it runs.
uint32_t qvxc_site_poll_thread(void *argument) {
    auto *site = static_cast<qvxc_site_t *>(argument);
    int rc = 0;
    for (;;) {
        rc = qvxc_site_poll_step(site);
        if (rc != 0) break;
        if (site->owner != nullptr) {
            int answer = site->owner(site->owner_context);
            if (answer != 0) {
                rc = qvxc_set_error(QVXC_ERR_OWNER, answer, nullptr);
                break;
            }
            list_node_t *cursor = nullptr;
            for (qvxc_device_t *d = qvxc_site_device_first(site, &cursor); d != nullptr;
                 d = qvxc_site_device_next(site, &cursor)) {
                answer = site->owner(site->owner_context);
                if (answer != 0) {
                    qvxc_set_error(QVXC_ERR_OWNER, answer, nullptr);
                    break;
                }
            }
        }
        uint8_t signalled = 0;
        // The period is a pause after the work and not a fixed rate: a round of 300 ms repeats
        // about every 1300 ms.
        int wait = event_wait_for(&site->wake, k_poll_period_ms, &signalled);
        if (wait != 0) {
            rc = qvxc_set_error(QVXC_ERR_SYSTEM, wait, nullptr);
            break;
        }
        if (signalled) break;
    }
    lock_enter(&site->error_lock);
    // Stored on a normal stop as well, where rc is 0 and the cause and text stay empty.
    site->error_code = rc;
    site->error_cause = 0;
    site->error_text[0] = 0;
    if (rc != 0) {
        int cause = 0;
        const char *text = nullptr;
        qvxc_get_error(nullptr, &cause, &text);
        site->error_cause = cause;
        cstr_copy(site->error_text, text != nullptr ? text : "", sizeof site->error_text);
    }
    lock_leave(&site->error_lock);
    // A last call after the error has been stored, so the owner can fetch it with
    // qvxc_site_take_error. Its answer no longer matters.
    if (site->owner != nullptr) site->owner(site->owner_context);
    return static_cast<uint32_t>(rc);
}

// Moves the poll thread's error into the last error and clears it, so it is reported once. False
// means that none was stored or that the lock could not be taken.
bool qvxc_site_take_error(qvxc_site_t *site) {
    int rc = lock_enter(&site->error_lock);
    if (rc != 0) {
        qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr);
        return false;
    }
    int code = site->error_code;
    err_set(code, 0, site->error_cause, "%s", site->error_text);
    site->error_code = 0;
    site->error_cause = 0;
    site->error_text[0] = 0;
    lock_leave(&site->error_lock);
    return code != 0;
}

int qvxc_site_get_config(qvxc_site_t *site, cfg_tree_t *tree) {
    int rc = need_admin(site);
    if (rc != 0) return rc;
    // A stream of its own, because the poll thread keeps using the session's answer while this
    // request runs.
    bbuf_t answer;
    bbuf_zero(&answer);
    rc = qvxc_request_site_config(&site->session, &answer);
    if (rc == 0) {
        int parse = parse_answer(tree, &answer);
        if (parse != 0) rc = qvxc_set_error(QVXC_ERR_SYSTEM, parse, nullptr);
    }
    qvxc_free_answer(&site->session, &answer);
    return rc;
}

// Replaces the site's configuration and loads the site anew. Device pointers and variables from
// before the call are gone, even if the write fails.
int qvxc_site_set_config(qvxc_site_t *site, cfg_tree_t *tree) {
    int rc = need_admin(site);
    if (rc != 0) return rc;
    qvxc_site_unload(site, true);
    bbuf_t input;
    bbuf_zero(&input);
    rc = config_text(tree, &input);
    if (rc == 0) rc = qvxc_write_config(&site->session, &input, true);
    bbuf_free(&input);
    // The site stays unloaded here, with its session open; qvxc_site_load can bring it back.
    if (rc != 0) return rc;
    return qvxc_site_load(site);
}

// Sends the configuration without unloading, so devices and polling carry on and the client's own
// tree is not changed.
int qvxc_site_save_config(qvxc_site_t *site, cfg_tree_t *tree) {
    int rc = need_admin(site);
    if (rc != 0) return rc;
    bbuf_t input;
    bbuf_zero(&input);
    rc = config_text(tree, &input);
    if (rc == 0) rc = qvxc_write_config(&site->session, &input, false);
    bbuf_free(&input);
    return rc;
}

// The input is the single byte that count points to. The site is unloaded first, so no polling
// runs during the scan, and a failed scan leaves it unloaded.
int qvxc_site_scan(qvxc_site_t *site, qvxc_progress_pair_t *progress, cfg_tree_t *tree,
                   const uint8_t *count) {
    int rc = need_admin(site);
    if (rc != 0) return rc;
    qvxc_site_unload(site, true);
    bbuf_t input, answer;
    bbuf_zero(&input);
    bbuf_zero(&answer);
    rc = bbuf_set(&input, count, 1);
    if (rc != 0) return qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr);
    rc = qvxc_request_scan(&site->session, progress, &input, &answer);
    bbuf_free(&input);
    if (rc == 0) {
        int parse = parse_answer(tree, &answer);
        if (parse != 0) rc = qvxc_set_error(QVXC_ERR_SYSTEM, parse, nullptr);
    }
    qvxc_free_answer(&site->session, &answer);
    if (rc != 0) return rc;
    // The tree holds the scan's result either way; a reload that fails is
    // the scan's failure, with the site left unloaded and without devices.
    return qvxc_site_load(site);
}

// Copies the answer up to its NUL, cut to size - 1 characters: a size of 8 takes at most 7. With
// size 0 or after a failure the buffer is not touched.
int qvxc_site_get_ports(qvxc_site_t *site, qvxc_progress_pair_t *progress, char *buffer,
                        uint16_t size) {
    int rc = need_admin(site);
    if (rc != 0) return rc;
    bbuf_t answer;
    bbuf_zero(&answer);
    rc = qvxc_request_ports(&site->session, progress, &answer);
    if (rc == 0 && size > 0) {
        uint32_t n = 0;
        while (n < answer.length && n + 1u < size && answer.start[n] != 0) n++;
        if (n > 0) memcpy(buffer, answer.start, n);
        buffer[n] = 0;
    }
    // Reached on failure too, since a request that fails may have left data in the stream.
    qvxc_free_answer(&site->session, &answer);
    return rc;
}

// The remote counterpart of qvxc_site_open_dll, with the same all-or-nothing result. If the
// session cannot be opened it has already been reset, so the close below finds nothing remote to
// release.
int qvxc_site_open_remote(qvxc_site_t *site, qvxc_site_owner_fn_t owner, void *context,
                          const char *address, const char *user, const char *password) {
    int rc = qvxc_site_init(site, owner, context);
    if (rc == 0) rc = qvxc_session_open_remote(&site->session, address, user, password);
    if (rc == 0) rc = qvxc_site_load(site);
    if (rc != 0) {
        int code = 0, cause = 0;
        const char *text = nullptr;
        qvxc_get_error(&code, &cause, &text);
        char saved[256];
        cstr_copy(saved, text != nullptr ? text : "", sizeof saved);
        qvxc_site_close(site);
        err_set(code, 0, cause, "%s", saved);
    }
    return rc;
}
