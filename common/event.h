// Events: manual or automatic reset, optionally named within the process.
#pragma once

#include <cstdint>

#include "common/sys.h"

struct event_t {
    sys_handle_t handle;
};

int event_create(event_t *event, int manual_reset, int initially_set, const char *name);
// Opens an event created under name; 2 when there is none.
int event_open(event_t *event, const char *name);
int event_signal(event_t *event);
int event_reset(event_t *event);
int event_wait_for(event_t *event, uint32_t milliseconds, uint8_t *signalled);
int event_close(event_t *event);
void event_zero(event_t *event);
