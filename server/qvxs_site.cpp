// The site built from the "device" sections of the settings, the site
// variables and the site thread.
#include "server/qvxs_site.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/cstr.h"
#include "common/err.h"
#include "server/drivers/qvxs_driver.h"
#include "server/qvxs.h"

namespace {

// Builds one global site, keeps it running and takes it apart. Creation resets the site, reads the
// settings into variables and devices, joins each device to the group of its path, sizes the
// snapshot slots, then starts the groups and last the site thread; a failure at any step releases
// what was built. The thread looks once per period for a device in the wrong-device state and
// changes its path. Below that, a gate built on one atomic word lets requests share the site while
// a rebuild gets it alone. The variable table has a lock of its own, separate from the gate.
qvxs_site_t g_site;

qvxs_site_timing_t timing() { return qvxs_test_controls().site; }

bool starts_with(const char *text, const char *prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The comparison is exact, so a list that means both "TQ251" and "TQ251v2" has to name both.
bool is_one_of(const char *type, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (strcmp(type, name) == 0) return true;
    return false;
}

// The model's USB path at one index; false when the model has none.
bool usb_path(const char *type, int interface_number, int index, char *buffer, size_t size) {
    // Models in one list share a path format and so compete for the same indexes: a TQ217 at index
    // 0 pushes a TQ414 to index 1 when only free paths are wanted. The interface number matters to
    // the first family alone.
    const char *format = nullptr;
    if (is_one_of(type, {"TQ211", "KAPSEL_21", "KAPSEL_22", "KAPSEL_23"}))
        format = interface_number == 1 ? "%sftd2xx/1Wire/%d:9600/8/N/1/dtrrts"
                                       : "%sftd2xx/QELTRO RI-208/%d:9600/8/N/1/N";
    else if (is_one_of(type, {"TQ212"}))
        format = "%sftd2xx/QELTRO TQ-212/%d:19200/8/E/1/N";
    else if (is_one_of(type, {"TQ217", "TQ414"}))
        format = "%sftd2xx/QELTRO TQ-218/%d:9600/8/N/1/N";
    else if (is_one_of(type, {"TQ231", "TQ241", "TQ246", "TQ251", "TQ251v2"}))
        format = "%sftd2xx/QELTRO TQ-102/%d:9600/8/O/1/dtrrts";
    if (format != nullptr) {
        // The format is picked at run time, so each string above must hold exactly one %s and one
        // %d, in that order, to match these arguments.
        cstr_format(buffer, size, format, "usb:", index);
        return true;
    }
    const char *product = nullptr;
    if (strcmp(type, "TQ205") == 0) product = "QELTRO TQ-205";
    else if (strcmp(type, "TQ226") == 0) product = "QELTRO TQ-226";
    else if (strcmp(type, "TQ237") == 0) product = "QELTRO TQ-237";
    else if (strcmp(type, "TQ423") == 0) product = "QELTRO TQ-423";
    if (product == nullptr) return false;
    // Here the index is the last field of the path, whereas the ftd2xx formats put it before the
    // colon.
    cstr_format(buffer, size, "%s%s/%04X/%04X/%s/%s/%s/%u/%u/%u/%u/%u", "usb:", "libusb", 0x2047u,
                0x0A46u, "QELTRO", product, "", 1u, 0u, 1u, 129u, unsigned(index));
    return true;
}

// Paths are compared byte for byte, so two spellings of one port, such as "serial:COM3" and
// "serial:com3", make two groups.
qvxs_group_t *group_of_path(const qvxs_site_t *site, const char *path) {
    for (list_node_t *n = list_begin(&site->groups); n != nullptr; n = list_node_next(n)) {
        auto *group = static_cast<qvxs_group_t *>(list_node_data(n));
        if (strcmp(group->path, path) == 0) return group;
    }
    return nullptr;
}

// The loop trusts device_count to be the length of slots, so both are set and cleared together.
// Each status buffer is released before the array that holds it.
void free_slots(qvxs_site_t *site) {
    if (site->slots != nullptr) {
        for (uint32_t i = 0; i < site->device_count; ++i) bbuf_free(&site->slots[i].status);
        free(site->slots);
    }
    site->slots = nullptr;
    site->device_count = 0;
}

// Everything of the site released; the site left zeroed.
void site_free(qvxs_site_t *site) {
    // The thread goes first because it walks the groups and stops and restarts them; freeing a
    // group while it still runs would pull memory from under it. Signalling stop cuts its period
    // wait short.
    if (thread_is_valid(&site->thread)) {
        event_signal(&site->stop);
        thread_wait(&site->thread, SYS_INFINITE, nullptr);
        thread_forget(&site->thread);
    }
    event_close(&site->stop);
    list_node_t *cursor = list_begin(&site->groups);
    while (cursor != nullptr) {
        // The cursor is passed by address and moved on here, before the group is freed; the list
        // nodes themselves last until list_dispose.
        auto *group = static_cast<qvxs_group_t *>(list_next_data(&site->groups, &cursor));
        qvxs_group_stop(group);
        qvxs_group_destroy(group);
        free(group);
    }
    list_dispose(&site->groups);
    qvxs_site_var_table_free(&site->variables);
    free_slots(site);
    lock_destroy(&site->lock);
    // Clearing the record also resets initialised, so a later reset takes the path for a site that
    // holds nothing. The members' own zero functions run after the memset, which would otherwise
    // overwrite what they set.
    memset(static_cast<void *>(site), 0, sizeof *site);
    lock_zero(&site->lock);
    lock_zero(&site->variables.lock);
    list_zero(&site->groups);
    list_zero(&site->variables.vars);
    event_zero(&site->stop);
    thread_zero(&site->thread);
}

// A failed wait counts as a stop request. Otherwise the site thread would loop without pausing
// when the event cannot be waited on.
bool stop_wait(qvxs_site_t *site, uint32_t ms) {
    uint8_t signalled = 0;
    if (event_wait_for(&site->stop, ms, &signalled) != 0) return true;
    return signalled != 0;
}

// The first device stands for its whole group when a path is judged free or taken; an empty group
// gives null.
qvxs_device_t *first_device(const qvxs_group_t *group) {
    return static_cast<qvxs_device_t *>(list_first_data(&group->devices));
}

// A device whose index another model took (state 17) is moved to a free
// index, or swaps paths with a group whose device does not answer either.
void move_wrong_device(qvxs_site_t *site, const qvxs_site_timing_t &t, bool *stop) {
    // Only the first match in group order is handled per call; another device in the same state
    // waits for a later period.
    qvxs_device_t *device = nullptr;
    for (list_node_t *g = list_begin(&site->groups); g != nullptr && device == nullptr;
         g = list_node_next(g)) {
        auto *group = static_cast<qvxs_group_t *>(list_node_data(g));
        for (list_node_t *d = list_begin(&group->devices); d != nullptr; d = list_node_next(d)) {
            auto *candidate = static_cast<qvxs_device_t *>(list_node_data(d));
            if (qvxs_device_get_state(candidate) == QVXS_STATE_WRONG_DEVICE) {
                device = candidate;
                break;
            }
        }
    }
    if (device == nullptr) return;
    qvxs_group_t *group = device->group;
    if (!starts_with(group->path, "usb")) return;
    char chosen[QVXS_PATH_MAX + 1];
    qvxs_group_t *owner = nullptr;
    bool found = false;
    // The search ends at the first index that has no group, an empty group, or a group whose first
    // device is not OK. With the device at index 0, a working owner at 1 and no group at 2, it
    // skips 0 as its own, passes 1 and picks 2. The loop condition stops before chosen is
    // overwritten.
    for (int i = 0; i <= QVXS_USB_INDEX_MAX && !found; ++i) {
        if (!usb_path(device->type, 0, i, chosen, sizeof chosen)) return;
        if (strcmp(chosen, group->path) == 0) continue;
        owner = group_of_path(site, chosen);
        qvxs_device_t *first = owner != nullptr ? first_device(owner) : nullptr;
        found = owner == nullptr || first == nullptr ||
                qvxs_device_get_state(first) != QVXS_STATE_OK;
    }
    // With all other indexes held by working devices nothing is changed, and the next period tries
    // again.
    if (!found) return;
    qvxs_device_t *partner = owner != nullptr ? first_device(owner) : nullptr;
    qvxs_log(LOG_LEVEL_INFO, "device #%u: moving from %s to %s", device->number, group->path,
             chosen);
    // Both groups are stopped before either path changes, so that neither runs while its path is
    // rewritten and the two never run on the same path.
    qvxs_group_stop(group);
    if (owner != nullptr) qvxs_group_stop(owner);
    // The groups stay stopped; destroying the site destroys them anyway.
    if (stop_wait(site, t.settle_ms)) {
        *stop = true;
        return;
    }
    // The new state replaces the wrong-device state, so the next pass does not pick this device
    // again unless that state is set anew.
    qvxs_device_set_state(device, QVXS_STATE_REASSIGNING);
    if (partner != nullptr) qvxs_device_set_state(partner, QVXS_STATE_REASSIGNING);
    // The old path is saved before it is overwritten, because the owner's group takes it over in
    // the swap.
    char old[QVXS_PATH_MAX + 1];
    cstr_copy(old, group->path, sizeof old);
    cstr_copy(group->path, chosen, sizeof group->path);
    if (owner != nullptr) cstr_copy(owner->path, old, sizeof owner->path);
    qvxs_group_start(group);
    if (owner != nullptr) qvxs_group_start(owner);
}

// The timing is copied once at the start, so a later change to the test controls does not reach a
// running thread. The loop ends either through the period wait or through the flag that
// move_wrong_device sets when stop arrives during its settling pause.
uint32_t site_thread(void *argument) {
    auto *site = static_cast<qvxs_site_t *>(argument);
    const qvxs_site_timing_t t = timing();
    bool stop = false;
    while (!stop && !stop_wait(site, t.period_ms)) move_wrong_device(site, t, &stop);
    return 0;
}

// What a "device" entry names, with the path the site uses for it.
struct entry_t {
    const char *id;
    const char *name;
    const char *type;
    const char *path;
    const char *address;
    int interface_number;
    bool from_port;  // the path was made of "port"
    char buffer[QVXS_PATH_MAX + 1];
};

// Fills the entry for both creation and checking. After a successful return path may point into
// the entry's own buffer, so an entry must not be copied and its path used after the source is
// gone.
int read_entry(const qvxs_site_t *site, cfg_node_t *node, entry_t *e) {
    e->id = cfg_node_name(node);
    e->name = cfg_node_get(node, "name");
    e->type = cfg_node_get(node, "type");
    e->path = cfg_node_get(node, "path");
    e->address = cfg_node_get(node, "address");
    e->interface_number = cfg_node_get_int(node, "interface", 0);
    e->from_port = false;
    if (e->name == nullptr || e->type == nullptr)
        return qvxs_report_error(QVXS_ERR_CONFIGURATION, ERR_INVALID_DATA,
                                 "device entry without name/type: /%s/%s", "device", e->id);
    // A configured USB path only says that the device is on USB; the path in use is computed from
    // the model at the first free index. Two TQ212 entries thus get indexes 0 and 1, since the
    // first one's group already exists when the second is read. If the model has no USB path or
    // all 20 are taken, the configured text is kept.
    if (e->path != nullptr && starts_with(e->path, "usb:")) {
        if (qvxs_site_device_path(site, e->type, e->interface_number, e->buffer, sizeof e->buffer, 0,
                                  true))
            e->path = e->buffer;
    } else if (e->path == nullptr) {
        const char *port = cfg_node_get(node, "port");
        if (port == nullptr)
            return qvxs_report_error(QVXS_ERR_CONFIGURATION, ERR_INVALID_DATA,
                                     "device entry without path: /%s/%s", "device", e->id);
        // A port of "COM3" gives "serial:COM3". An explicit path wins, as port is read only when
        // path is absent.
        cstr_format(e->buffer, sizeof e->buffer, "serial:%s", port);
        e->path = e->buffer;
        e->from_port = true;
    }
    return 0;
}

// One "device" entry: the device made, joined to the group of its path and
// claimed by its model driver.
int build_device(qvxs_site_t *site, cfg_tree_t *settings, cfg_node_t *node, uint32_t number) {
    entry_t e;
    int rc = read_entry(site, node, &e);
    if (rc != 0) return rc;
    // The made path is stored in the settings entry, so a later read of the same entry finds path
    // and no longer goes through port.
    if (e.from_port) {
        rc = cfg_node_set(node, "path", e.buffer);
        if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
    }
    qvxs_device_t *device = nullptr;
    rc = qvxs_device_create(number, e.name, e.type, &device);
    if (rc != 0) return rc;
    qvxs_log(LOG_LEVEL_INFO, "device #%u type: '%s' name: '%s' path: '%s'", number, e.type, e.name,
             e.path);
    qvxs_group_t *group = nullptr;
    rc = qvxs_site_attach_device(site, device, e.path, &group);
    // Until the attach succeeds the device belongs to this function alone, so it is freed here
    // without a detach.
    if (rc != 0) {
        qvxs_device_free(device);
        free(device);
        return rc;
    }
    qvxs_device_create_args_t args = {e.type,          settings,    e.id,     &group->queue,
                                      &group->channel, group->path, e.address};
    bool claimed = false;
    rc = qvxs_driver_offer(device, &args, &claimed);
    if (rc == 0 && !claimed)
        rc = qvxs_report_error(QVXS_ERR_CONFIGURATION, ERR_INVALID_DATA, "unknown device type: %s",
                               e.type);
    if (rc != 0) {
        // The driver is torn down first, because it was given pointers to the group's queue and
        // channel, and the detach destroys the group if this was its only device. The device is
        // freed last, once the group's list no longer points to it.
        if (device->context != nullptr) qvxs_device_call(device, QVXS_FN_DESTROY, nullptr);
        qvxs_site_detach_device(site, group, device);
        qvxs_device_free(device);
        free(device);
    }
    return rc;
}

// One "device" entry as build_device takes it, without opening anything:
// the channel of its path is made and dropped, and the model drivers are
// offered the device on a channel that was never opened.
int check_device(cfg_tree_t *settings, cfg_node_t *node, uint32_t number) {
    entry_t e;
    // With no site there are no groups to compare with, so USB entries of a model with a USB path
    // are checked at index 0.
    int rc = read_entry(nullptr, node, &e);
    if (rc != 0) return rc;
    comm_channel_t channel;
    comm_zero(&channel);
    // The length is tested before the channel is made. The channel was zeroed beforehand, so
    // comm_destroy can run whether or not comm_create was reached.
    rc = strlen(e.path) > QVXS_PATH_MAX ? ERR_BAD_NET_NAME : comm_create(&channel, e.path);
    comm_destroy(&channel);
    if (rc != 0)
        return qvxs_report_error(QVXS_ERR_COMM_DEVICE, rc, "cannot create communication device: %s",
                                 e.path);
    qvxs_device_t *device = nullptr;
    rc = qvxs_device_create(number, e.name, e.type, &device);
    if (rc != 0) return rc;
    qvxs_comm_queue_t queue;
    rc = qvxs_comm_queue_init(&queue);
    bool claimed = false;
    if (rc == 0) {
        qvxs_device_create_args_t args = {e.type, settings, e.id, &queue, &channel, e.path, e.address};
        rc = qvxs_driver_offer(device, &args, &claimed);
        // The driver is destroyed while the queue it was given still exists.
        if (claimed) qvxs_device_call(device, QVXS_FN_DESTROY, nullptr);
        qvxs_comm_queue_free(&queue);
    }
    qvxs_device_free(device);
    free(device);
    if (rc == 0 && !claimed)
        rc = qvxs_report_error(QVXS_ERR_CONFIGURATION, ERR_INVALID_DATA, "unknown device type: %s",
                               e.type);
    return rc;
}

// Steps that read the settings, under the settings lock.
int build_from_settings(qvxs_site_t *site, cfg_tree_t *settings) {
    const char *name = cfg_get(settings, "site", "name");
    cstr_copy(site->name, name != nullptr ? name : "?", sizeof site->name);
    qvxs_log(LOG_LEVEL_INFO, "site name: %s", site->name);
    const char *auto_alias = cfg_get(settings, "site", "auto-alias");
    // A missing value or one that begins with '0' switches this off; any other text switches it
    // on, even "no".
    site->auto_alias = auto_alias != nullptr && auto_alias[0] != '0';

    qvxs_debug(LOG_DEBUG_INFO, "site predefined variables:");
    cfg_iter_t iter;
    if (cfg_section_first(settings, "var", &iter)) {
        while (cfg_node_t *entry = cfg_section_next_node(settings, &iter)) {
            const char *var = cfg_node_get(entry, "name");
            const char *alias = cfg_node_get(entry, "alias");
            // An incomplete variable entry is skipped, unlike an incomplete device entry, which
            // fails the whole creation.
            if (var == nullptr || alias == nullptr) continue;
            int rc = qvxs_site_var_set(&site->variables, var, alias, nullptr, nullptr, 0, 0, 0);
            if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
            qvxs_debug(LOG_DEBUG_INFO, "  %s: %s", var, alias);
        }
    }

    // Devices are numbered from 1 in the order of their entries. The first entry that fails ends
    // the build.
    uint32_t number = 1;
    if (cfg_section_first(settings, "device", &iter)) {
        while (cfg_node_t *entry = cfg_section_next_node(settings, &iter)) {
            int rc = build_device(site, settings, entry, number++);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

// Leaves a half-built site behind on failure; qvxs_site_create then releases it.
int site_create(qvxs_site_t *site, cfg_tree_t *settings) {
    int rc = qvxs_site_reset(site);
    if (rc != 0) return rc;
    if (settings != nullptr) {
        // The lock guards the global tree even when another one is read:
        // the drivers' key reads take it too.
        qvxs_settings_lock();
        rc = build_from_settings(site, settings);
        qvxs_settings_unlock();
        if (rc != 0) return rc;
    }
    // The count comes from the finished groups, and the slots are in place before a group or the
    // site thread is started.
    uint32_t count = 0;
    for (list_node_t *g = list_begin(&site->groups); g != nullptr; g = list_node_next(g))
        count += list_count(&static_cast<qvxs_group_t *>(list_node_data(g))->devices);
    if (count != 0) {
        site->slots = static_cast<qvxs_site_slot_t *>(calloc(count, sizeof(qvxs_site_slot_t)));
        if (site->slots == nullptr)
            return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize");
        for (uint32_t i = 0; i < count; ++i) bbuf_zero(&site->slots[i].status);
    }
    // Set only once the array exists, so that a failed allocation leaves a count of 0 beside the
    // null pointer.
    site->device_count = count;
    for (list_node_t *g = list_begin(&site->groups); g != nullptr; g = list_node_next(g)) {
        rc = qvxs_group_start(static_cast<qvxs_group_t *>(list_node_data(g)));
        if (rc != 0) return rc;
    }
    // The stop event has to exist before the thread starts, since waiting on it is the first thing
    // the thread does.
    rc = event_create(&site->stop, 0, 0, nullptr);
    if (rc == 0) rc = thread_start(&site->thread, site_thread, site, 1);
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize site thread");
    return 0;
}

}  // namespace

int qvxs_site_reset(qvxs_site_t *site) {
    if (site == nullptr) return ERR_INVALID_PARAMETER;
    // The initialised byte tells whether the members can be released as they are. A record without
    // it is cleared first, so that site_free does not act on leftover bytes.
    if (site->initialised) site_free(site);
    else {
        memset(static_cast<void *>(site), 0, sizeof *site);
        site_free(site);
    }
    cstr_copy(site->name, "?", sizeof site->name);
    int rc = list_init(&site->groups, 0);
    if (rc == 0) rc = qvxs_site_var_table_init(&site->variables);
    if (rc == 0) rc = lock_init(&site->lock);
    // Set even when one of the steps above failed, so that the next reset releases the parts that
    // were made.
    site->initialised = 1;
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
    return 0;
}

int qvxs_site_create(cfg_tree_t *settings) {
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_site_create()");
    int rc = site_create(&g_site, settings);
    if (rc != 0) {
        site_free(&g_site);
        return rc;
    }
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_site_create(): Ok");
    return 0;
}

// Numbers the entries from 1 as creation does and stops at the first error. The entries are
// checked one by one and never joined to groups, so the running site is not touched.
int qvxs_site_check(cfg_tree_t *settings) {
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_site_check()");
    uint32_t number = 1;
    cfg_iter_t iter;
    if (cfg_section_first(settings, "device", &iter)) {
        while (cfg_node_t *node = cfg_section_next_node(settings, &iter)) {
            int rc = check_device(settings, node, number++);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

int qvxs_site_destroy() {
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_site_destroy()");
    site_free(&g_site);
    return 0;
}

qvxs_site_t *qvxs_get_site() { return &g_site; }

uint8_t qvxs_get_global_flag() { return g_site.global_flag; }

int qvxs_site_var_table_init(qvxs_site_var_table_t *table) {
    if (table == nullptr) return ERR_INVALID_PARAMETER;
    // The second argument makes this list own its records, unlike the group list, which is set up
    // with 0 and whose groups site_free frees one by one.
    int rc = list_init(&table->vars, 1);
    if (rc == 0) rc = lock_init(&table->lock);
    return rc;
}

int qvxs_site_var_table_free(qvxs_site_var_table_t *table) {
    if (table == nullptr) return 0;
    list_dispose(&table->vars);
    lock_destroy(&table->lock);
    return 0;
}

int qvxs_site_var_lock(qvxs_site_var_table_t *table) { return lock_enter(&table->lock); }

int qvxs_site_var_unlock(qvxs_site_var_table_t *table) { return lock_leave(&table->lock); }

// Takes no lock itself: qvxs_site_var_set calls it with the table lock held, and other callers
// need to hold it for as long as they use the record.
qvxs_site_var_t *qvxs_site_var_find(qvxs_site_var_table_t *table, const char *name) {
    if (table == nullptr || name == nullptr) return nullptr;
    for (list_node_t *n = list_begin(&table->vars); n != nullptr; n = list_node_next(n)) {
        auto *var = static_cast<qvxs_site_var_t *>(list_node_data(n));
        if (strcmp(var->name, name) == 0) return var;
    }
    return nullptr;
}

// Creates or updates a record under the table lock. The first alias that is not empty stays, while
// texts given and all three flags overwrite the old values. Setting "a" with alias "x" and then
// with alias "y" and a text keeps "x" and stores the text.
int qvxs_site_var_set(qvxs_site_var_table_t *table, const char *name, const char *alias,
                      const char *text1, const char *text2, uint8_t flag1, uint8_t flag2,
                      uint8_t flag3) {
    if (table == nullptr || name == nullptr) return ERR_INVALID_PARAMETER;
    qvxs_site_var_lock(table);
    int rc = 0;
    qvxs_site_var_t *var = qvxs_site_var_find(table, name);
    if (var != nullptr) {
        if (var->alias[0] == '\0' && alias != nullptr)
            cstr_copy(var->alias, alias, sizeof var->alias);
    } else {
        var = static_cast<qvxs_site_var_t *>(calloc(1, sizeof(qvxs_site_var_t)));
        // Either the allocation or the append failed; free accepts null, so one call serves both.
        // A null var then skips the update below.
        if (var == nullptr || list_append(&table->vars, var) == nullptr) {
            free(var);
            var = nullptr;
            rc = ERR_NOT_ENOUGH_MEMORY;
        } else {
            cstr_copy(var->name, name, sizeof var->name);
            if (alias != nullptr) cstr_copy(var->alias, alias, sizeof var->alias);
        }
    }
    if (var != nullptr) {
        if (text1 != nullptr) cstr_copy(var->text1, text1, sizeof var->text1);
        if (text2 != nullptr) cstr_copy(var->text2, text2, sizeof var->text2);
        var->flag1 = flag1;
        var->flag2 = flag2;
        var->flag3 = flag3;
    }
    qvxs_site_var_unlock(table);
    return rc;
}

bool qvxs_site_device_path(const qvxs_site_t *site, const char *type, int interface_number,
                           char *buffer, size_t size, int first_index, bool free_only) {
    if (type == nullptr || buffer == nullptr || size == 0) return false;
    // A negative first index counts as 0. The indexes run to 19 inclusive, 20 in all, and a start
    // above 19 gives false at once.
    for (int i = first_index < 0 ? 0 : first_index; i <= QVXS_USB_INDEX_MAX; ++i) {
        if (!usb_path(type, interface_number, i, buffer, size)) return false;
        // Without a site nothing counts as taken, even with free_only. The buffer is used as
        // scratch space, so it holds the last path tried when the search ends with false.
        if (free_only && site != nullptr && group_of_path(site, buffer) != nullptr) continue;
        return true;
    }
    return false;
}

int qvxs_site_attach_device(qvxs_site_t *site, qvxs_device_t *device, const char *path,
                            qvxs_group_t **out) {
    // Cleared first, so that a caller never sees an old group pointer after an error.
    if (out != nullptr) *out = nullptr;
    if (site == nullptr || path == nullptr) return ERR_INVALID_PARAMETER;
    qvxs_group_t *group = group_of_path(site, path);
    if (group == nullptr) {
        group = static_cast<qvxs_group_t *>(calloc(1, sizeof(qvxs_group_t)));
        if (group == nullptr)
            return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize");
        int rc = qvxs_group_create(group, path);
        if (rc != 0) {
            free(group);
            return rc;
        }
        // The group is appended only after it was created in full, so the list never holds a
        // half-made one; if the append fails the group is undone here.
        if (list_append(&site->groups, group) == nullptr) {
            qvxs_group_destroy(group);
            free(group);
            return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize");
        }
    }
    // Without a device the call just finds or makes the group.
    if (device != nullptr) {
        qvxs_debug(LOG_DEBUG_FLOW, "qvxs_site_attach_device(device = %u, path = %s)",
                   device->number, group->path);
        int rc = qvxs_group_attach(group, device);
        if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
    }
    if (out != nullptr) *out = group;
    return 0;
}

// The device is only unlinked, and freeing it stays with the caller. When it was the last one the
// group is freed too, so the caller's group pointer is no longer valid afterwards.
int qvxs_site_detach_device(qvxs_site_t *site, qvxs_group_t *group, qvxs_device_t *device) {
    if (site == nullptr || group == nullptr || device == nullptr) return ERR_INVALID_PARAMETER;
    list_node_t *node = list_find_node(&group->devices, nullptr, device);
    if (node != nullptr) list_remove_node(&group->devices, node);
    device->group = nullptr;
    if (list_count(&group->devices) == 0) {
        // The group leaves the site's list before it is stopped and freed, so a path lookup cannot
        // return it any more.
        list_node_t *g = list_find_node(&site->groups, nullptr, group);
        if (g != nullptr) list_remove_node(&site->groups, g);
        qvxs_group_stop(group);
        qvxs_group_destroy(group);
        free(group);
    }
    return 0;
}

// Searches group by group, so the order is that of the paths and not of the numbers. The pointer
// stays good only while the site is not rebuilt, which the gate below ensures for a request in
// flight.
qvxs_device_t *qvxs_site_find_device(qvxs_site_t *site, uint32_t number) {
    if (site == nullptr) return nullptr;
    for (list_node_t *g = list_begin(&site->groups); g != nullptr; g = list_node_next(g)) {
        auto *group = static_cast<qvxs_group_t *>(list_node_data(g));
        for (list_node_t *d = list_begin(&group->devices); d != nullptr; d = list_node_next(d)) {
            auto *device = static_cast<qvxs_device_t *>(list_node_data(d));
            if (device->number == number) return device;
        }
    }
    return nullptr;
}

// The gate between requests that use the site and those that rebuild it.
// Every request passes it, so users only touch one atomic word on the way:
// its low bits count the users in flight, its high bits the rebuilders
// waiting or at work. The mutex and the condition are for the slow paths.
namespace {
// Two rebuilders and three users give 2 * 1048576 + 3 = 2097155. The users must stay below
// 1048576, or their count would carry into the rebuilder bits.
constexpr uint32_t kRebuilder = 1u << 20;
constexpr uint32_t kUsersMask = kRebuilder - 1;
std::atomic<uint32_t> g_word{0};
std::mutex g_gate;
std::condition_variable g_gate_changed;
bool g_rebuilding = false;  // under g_gate
// Counts nested entries of this thread, so only the outermost begin and end touch the shared word.
thread_local int t_use_depth = 0;
// Lets the rebuilding thread call code that enters and leaves the site as a user without waiting
// for itself.
thread_local bool t_rebuilding = false;

// fetch_sub returns the old word, hence the extra - 1. Going from 1048577 to 1048576 means that
// the last user left while a rebuilder is registered, so it is woken; with no rebuilder the mutex
// is never touched.
void user_leaves() {
    uint32_t word = g_word.fetch_sub(1) - 1;
    // A rebuilder checks the users under the mutex before it sleeps.
    if ((word & kUsersMask) == 0 && word >= kRebuilder) {
        std::lock_guard<std::mutex> lock(g_gate);
        g_gate_changed.notify_all();
    }
}
}  // namespace

void qvxs_site_use_begin() {
    // The rebuilding flag is tested first in both begin and end, so the depth stays unchanged for
    // that thread and the pairs still match.
    if (t_rebuilding || t_use_depth++ > 0) return;
    uint32_t word = g_word.load();
    // A failed exchange reloads word, so the loop tests again whether a rebuilder has registered
    // in the meantime. From then on new users take the slow path, even while the rebuilder is
    // still waiting.
    while (word < kRebuilder)
        if (g_word.compare_exchange_weak(word, word + 1)) return;
    // Rebuilders register under the mutex, so none comes between the wait
    // and the count.
    std::unique_lock<std::mutex> lock(g_gate);
    g_gate_changed.wait(lock, [] { return g_word.load() < kRebuilder; });
    g_word.fetch_add(1);
}

void qvxs_site_use_end() {
    if (t_rebuilding || --t_use_depth > 0) return;
    user_leaves();
}

bool qvxs_site_rebuild_begin() {
    // A thread inside a request would wait for itself.
    if (t_use_depth > 0 || t_rebuilding) return false;
    std::unique_lock<std::mutex> lock(g_gate);
    // Registering comes before the wait: it turns new users away from the fast path, so the number
    // in flight can only fall and a steady flow of requests cannot hold the rebuilder back for
    // good.
    g_word.fetch_add(kRebuilder);
    // g_rebuilding keeps rebuilders apart from each other, and the user bits keep them apart from
    // requests.
    g_gate_changed.wait(lock, [] { return !g_rebuilding && (g_word.load() & kUsersMask) == 0; });
    g_rebuilding = true;
    t_rebuilding = true;
    return true;
}

// Has to run on the thread that began the rebuild, as t_rebuilding belongs to that thread. Waiting
// users and rebuilders share one condition, so all are woken; if another rebuilder is registered,
// the users go back to sleep and it goes first.
void qvxs_site_rebuild_end() {
    std::lock_guard<std::mutex> lock(g_gate);
    g_rebuilding = false;
    t_rebuilding = false;
    g_word.fetch_sub(kRebuilder);
    g_gate_changed.notify_all();
}

uint32_t qvxs_site_rebuilders_waiting() {
    std::lock_guard<std::mutex> lock(g_gate);
    // The word counts the one at work too.
    return g_word.load() / kRebuilder - (g_rebuilding ? 1 : 0);
}
