// The site: the configured devices grouped by communication path, the site
// variables, the snapshot slots of the device-state answer and the site
// thread that moves a USB device whose index another model took.
#pragma once
#include <cstddef>
#include <cstdint>
#include "common/bbuf.h"
#include "common/cfg_tree.h"
#include "common/event.h"
#include "common/list.h"
#include "common/lock.h"
#include "common/thread.h"
#include "server/qvx700s.h"
#include "server/qvxs_group.h"

constexpr size_t QVXS_SITE_VAR_NAME = 100;
constexpr size_t QVXS_SITE_VAR_TEXT = 20;
constexpr size_t QVXS_SITE_VAR_SIZE = 243;  // bytes of one record in the answer of 134
constexpr int QVXS_USB_INDEX_MAX = 19;

struct qvxs_site_var_t {
    char name[QVXS_SITE_VAR_NAME];
    char alias[QVXS_SITE_VAR_NAME];
    char text1[QVXS_SITE_VAR_TEXT];
    char text2[QVXS_SITE_VAR_TEXT];
    uint8_t flag1;
    uint8_t flag2;
    uint8_t flag3;
};

struct qvxs_site_var_table_t {
    list_t vars;  // qvxs_site_var_t *, owning, in order of creation
    lock_t lock;
};

// One device's entry of the device-state answer, filled under the site lock.
struct qvxs_site_slot_t {
    uint32_t number;
    int32_t state;
    uint8_t model;
    uint8_t flag1;
    uint8_t flag2;
    bbuf_t status;
};

struct qvxs_site_t {
    char name[QVXS_PATH_MAX + 1];
    list_t groups;  // qvxs_group_t *, in order of creation; freed by the site
    qvxs_site_var_table_t variables;
    uint8_t auto_alias;
    uint8_t global_flag;
    qvxs_site_slot_t *slots;
    uint32_t device_count;
    // Device scan: counters and the caller's progress record, under lock.
    uint32_t scan_steps;
    uint32_t scan_total;
    uint32_t scan_found;
    uint32_t scan_limit;
    lock_t lock;
    qvxs_progress_t *progress;
    event_t stop;
    thread_t thread;
    uint8_t initialised;
};

// The site emptied: no groups, no devices, name "?", its table and lock
// ready. The site must hold nothing (destroyed or never built).
int qvxs_site_reset(qvxs_site_t *site);

int qvxs_site_var_table_init(qvxs_site_var_table_t *table);
int qvxs_site_var_table_free(qvxs_site_var_table_t *table);
int qvxs_site_var_lock(qvxs_site_var_table_t *table);
int qvxs_site_var_unlock(qvxs_site_var_table_t *table);
// Null texts leave a record's texts as they are (empty for a new record).
int qvxs_site_var_set(qvxs_site_var_table_t *table, const char *name, const char *alias,
                      const char *text1, const char *text2, uint8_t flag1, uint8_t flag2,
                      uint8_t flag3);
qvxs_site_var_t *qvxs_site_var_find(qvxs_site_var_table_t *table, const char *name);

// The model's USB path at the first index from first_index (up to 19) that
// suits; with free_only an index whose path a group of the site has is
// passed over. False when the model has no USB path or no index suits.
bool qvxs_site_device_path(const qvxs_site_t *site, const char *type, int interface_number,
                           char *buffer, size_t size, int first_index, bool free_only);
// The group of the path (exact comparison), made and appended when there is
// none; the device, when given, joins it.
int qvxs_site_attach_device(qvxs_site_t *site, qvxs_device_t *device, const char *path,
                            qvxs_group_t **group);
// Takes the device out of its group; a group left empty is destroyed.
int qvxs_site_detach_device(qvxs_site_t *site, qvxs_group_t *group, qvxs_device_t *device);
// The device of that number, or null.
qvxs_device_t *qvxs_site_find_device(qvxs_site_t *site, uint32_t number);

// The "device" entries of a configuration checked as qvxs_site_create would
// take them (names, types, paths, a model driver for each type), without
// opening anything or changing the tree; the error the creation would give.
int qvxs_site_check(cfg_tree_t *settings);

// Use of the site by requests: any number of users at a time, or one
// rebuilder alone. A rebuilder waits for the users in flight and holds new
// ones back; a thread that already uses the site enters again at once.
// rebuild_begin refuses (false) a thread that uses the site, which would
// wait for itself.
void qvxs_site_use_begin();
void qvxs_site_use_end();
bool qvxs_site_rebuild_begin();
void qvxs_site_rebuild_end();
// Rebuilders waiting for the requests in flight.
uint32_t qvxs_site_rebuilders_waiting();
