// The waits and read intervals of the server library that tests and fuzz
// targets shorten, in one entry: a fixture puts its values in force and the
// defaults back in one place. The product always runs on the defaults.
#pragma once
#include <cstdint>

// Waits of a group's poll thread.
struct qvxs_group_timing_t {
    uint32_t open_retry_ms;  // after a failed open (5000)
    uint32_t reopen_ms;      // after closing for a reopen, and after its failed open (3000)
    uint32_t closing_ms;     // while another thread closes the channel (100)
    uint32_t sleep_max_ms;   // longest sleep until the next due device (1000)
    uint32_t retry_gap_ms;   // least time between tries of a failing device (100)
};

// Waits of the site thread.
struct qvxs_site_timing_t {
    uint32_t period_ms;  // between looks for a device of the wrong type (5000)
    uint32_t settle_ms;  // between stopping the two groups and starting them again (3000)
};

// Waits of the device scan.
struct qvxs_scan_timing_t {
    uint32_t settle_ms;    // after making a row's temporary device (50)
    uint32_t look_ms;      // between looks at the running detections (100)
    uint32_t wait_max_ms;  // longest wait for one group's detection in the USB phase (15000)
};

// The TQ217 protocol's fixed waits.
struct tq217_timing_t {
    uint32_t after_echo_ms;     // before the attempt after an echo mismatch (200)
    uint32_t after_failure_ms;  // before the attempt after another failure (4000)
    uint32_t wake_settle_ms;    // line at 9600 baud before the wake byte (2200)
    uint32_t wake_step_ms;      // around the wake byte and the switch (220)
    uint32_t user_block_ms;     // before each user-memory block (100)
    uint32_t status_ms;         // before the configuration and status frames (20)
};

// How long a device read of the TQ217 and TQ421A model drivers stays fresh.
struct tq217_driver_timing_t {
    uint32_t tq217_read_ms;   // 10000
    uint32_t tq421a_read_ms;  // 1000
};

// The TQ224 and TQ414 protocols' fixed waits.
struct tq224_timing_t {
    uint32_t wake_settle_ms;  // TQ414 line at 9600 baud before the wake byte (2200)
    uint32_t wake_step_ms;    // around the wake byte (220)
    uint32_t nv_chunk_ms;     // after each non-volatile chunk read (50)
};

// The fixed waits of the ASCII framing and its members' command sets.
struct ascii_timing_t {
    uint32_t setting_delay_ms;    // before a query of a setting command and "BH" (100)
    uint32_t form1_delay_ms;      // before other queries of form 1 (35)
    uint32_t form2_delay_ms;      // and of form 2 (20)
    uint32_t line_step_ms;        // between the steps of the line set-up (250)
    uint32_t page_echo_pause_ms;  // after a wrong page echo or number (500)
};

// Waits of the ASCII family's model driver.
struct ascii_driver_timing_t {
    uint32_t serial_check_ms;  // serial number read again after (15000)
    uint32_t version_life_ms;  // of models whose version expires (15000)
    uint32_t auto_panel_ms;    // least time between automatic panel switches (1200000)
    uint32_t reopen_ms;        // busy device silent this long: reopen (10000)
};

// The Modbus client's waits of TQ212 devices created from now on; 0 keeps
// the client's own value (1000 ms each).
struct tq212_driver_timing_t {
    uint32_t timeout_ms;  // answer time-out
    uint32_t pause_ms;    // pause after a failed attempt
};

// How often a TQ423/TQ237 poll reads the device (1000 ms) and the pause
// after a settings or alarm write (2500 ms).
struct tq423_driver_timing_t {
    uint32_t read_ms;
    uint32_t settle_ms;
};

struct qvxs_test_controls_t {
    // Every pause of a protocol driver (between attempts and between the
    // steps of an exchange) scaled: 100 normally, 0 for the fuzz targets,
    // which run the drivers without real time.
    uint32_t pause_percent;
    // Called as such a pause begins, with its length after scaling; tests
    // wait for it. Null: none.
    void (*pausing)(uint32_t ms);
    // The calendar second by which the model drivers read a status at most
    // once a second. Null: the system clock's.
    int64_t (*second)();
    // The model drivers' millisecond clock, by which reads stay fresh and
    // identities expire. Null: the monotonic clock's.
    uint64_t (*now_ms)();
    // Called by a group's poll thread when a poll of a device has ended,
    // with the device's number; tests count polls by it. Null: none.
    void (*polled)(uint32_t device);
    qvxs_group_timing_t group;
    qvxs_site_timing_t site;
    qvxs_scan_timing_t scan;
    tq217_timing_t tq217;
    tq217_driver_timing_t tq217_driver;
    tq224_timing_t tq224;
    ascii_timing_t ascii;
    ascii_driver_timing_t ascii_driver;
    uint32_t tq205_read_ms;       // a TQ205/TQ226 device read stays fresh (4000)
    tq212_driver_timing_t tq212;
    tq423_driver_timing_t tq423;
    uint32_t bsl_pause_percent;   // of the boot loader's waits (100)
};

qvxs_test_controls_t qvxs_test_controls_defaults();
// A copy of the controls in force.
qvxs_test_controls_t qvxs_test_controls();
// Puts the controls in force; null restores the defaults. Safe while
// threads of the library run.
void qvxs_test_controls_set(const qvxs_test_controls_t *controls);
