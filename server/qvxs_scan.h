// Device scan (request 139) and the serial-port list (request 140): one
// automatic-detection thread per candidate path tries the models of the
// detection table there.
#pragma once
#include <cstdint>

#include "server/qvxs_group.h"
#include "server/qvxs_site.h"

// Waits of the scan; tests shorten them.
struct qvxs_scan_timing_t {
    uint32_t settle_ms;    // after making a row's temporary device (50)
    uint32_t look_ms;      // between looks at the running detections (100)
    uint32_t wait_max_ms;  // longest wait for one group's detection in the USB phase (15000)
};
void qvxs_scan_set_timing(const qvxs_scan_timing_t *timing);  // null: the defaults

int qvxs_group_auto_detect_start(qvxs_group_t *group, uint8_t scan);
int qvxs_group_stop_auto_detect(qvxs_group_t *group);
// One detection step under the site lock, reported as progress 203.
int qvxs_scan_step(qvxs_site_t *site, bool found);
// The percentage byte of steps done out of total.
uint8_t qvxs_scan_percent(uint32_t steps, uint32_t total);
// The model code of a type name (18 when it has none) and back (null).
uint32_t qvxs_model_code(const char *type);
const char *qvxs_model_name(uint32_t code);
