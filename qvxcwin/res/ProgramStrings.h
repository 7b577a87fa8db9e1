// Numbers of the program's own texts in the string table (strings_90.cpp):
// the user-visible texts that no resource of the original numbering has
// (message texts, and the captions of dialogs the program lays out itself).
// They go through LoadString like every other text.
#pragma once

enum : unsigned {
    k_string_update_unlinked = 90001,
    k_string_mission_start = 90002,
    k_string_mission_stop = 90003,
    k_string_start_now = 90004,
    k_string_start_delayed = 90005,
    k_string_at_set_time = 90006,
    k_string_stop_none = 90007,
    k_string_stop_after = 90008,
    k_string_delay = 90009,
    k_string_duration = 90010,
    k_string_start_delay = 90011,
    k_string_mission_duration = 90012,
    k_string_service_mode = 90013,
    k_string_display_off = 90014,
    k_string_start_by_key = 90015,
    k_string_stop_by_key = 90016,
    k_string_mission_description = 90017,
    k_string_mission_parameters = 90018,
    k_string_interval = 90019,
    k_string_when_full = 90020,
    k_string_stop_when_full = 90021,
    k_string_overwrite = 90022,
    k_string_full_minute = 90023,
    k_string_acc_max = 90024,
    k_string_thresholds = 90025,
    k_string_alarm_delay = 90026,
    k_string_signalling = 90027,
};
