// Device scan (request 139) and the serial-port list (request 140): one
// automatic-detection thread per candidate path tries the models of the
// detection table there.
#pragma once
#include <cstdint>

#include "server/qvxs_group.h"
#include "server/qvxs_site.h"

int qvxs_group_auto_detect_start(qvxs_group_t *group, uint8_t scan);
int qvxs_group_stop_auto_detect(qvxs_group_t *group);
// One detection step under the site lock, reported as progress 203.
int qvxs_scan_step(qvxs_site_t *site, bool found);
// The percentage byte of steps done out of total.
uint8_t qvxs_scan_percent(uint32_t steps, uint32_t total);
// The model code of a type name (18 when it has none) and back (null).
uint32_t qvxs_model_code(const char *type);
const char *qvxs_model_name(uint32_t code);
