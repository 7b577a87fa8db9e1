// What the protocol drivers' fuzz targets set up once: the fuzz line's
// channel driver (its reads deliver the input as a device's answers) and
// drivers whose pauses take no time, so that every input runs at once.
#pragma once
#include "common/comm/fuzz/fuzz_line.h"
#include "server/qvxs_test_controls.h"

inline void proto_fuzz_setup() {
    static const bool done = [] {
        fuzz_line::register_driver();
        qvxs_test_controls_t controls = qvxs_test_controls_defaults();
        controls.pause_percent = 0;
        qvxs_test_controls_set(&controls);
        return true;
    }();
    (void)done;
}
