/*
 * Works out the memory state and the room for a description, builds a setup record from the
 * configuration, and copies the device's status.
 */
#include "qvxcwin/devices/loggers/Tq421aStatus.h"

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"

int Tq421aStatus::MemoryState() const { return LoggerState(Recording(), !MemoryEmpty()); }

// A name of 10 characters leaves 245; one of 255 or more leaves 0 instead of a negative count.
int Tq421aStatus::DescriptionCapacity() const {
    const size_t name = Name().size();
    if (name == 0) return k_tq421a_ident_capacity;
    return name < 255 ? 255 - static_cast<int>(name) : 0;
}

tq421a_alarms_t Tq421aStatus::Setup() const {
    const tq421a_config_t &c = r.config;
    tq421a_alarms_t s{};
    // Each copy's length is the destination array's size, so the source array must be at least
    // that long.
    memcpy(s.flags, c.flags, sizeof s.flags);
    s.interval_min = c.interval_min;
    s.type_a = c.type_a;
    s.type_b = c.type_b;
    s.serial = c.serial;
    memcpy(s.alarm_low_a, c.alarm_low_a, sizeof s.alarm_low_a);
    memcpy(s.alarm_high_a, c.alarm_high_a, sizeof s.alarm_high_a);
    memcpy(s.alarm_low_b, c.alarm_low_b, sizeof s.alarm_low_b);
    memcpy(s.alarm_high_b, c.alarm_high_b, sizeof s.alarm_high_b);
    memcpy(s.alarm_flag_a, c.alarm_flag_a, sizeof s.alarm_flag_a);
    memcpy(s.alarm_flag_b, c.alarm_flag_b, sizeof s.alarm_flag_b);
    return s;
}

std::optional<Tq421aStatus> Tq421aCopyStatus(CDeviceModel &device) {
    const std::optional<tq421a_status_t> record = device.CopyStatusAs(marshal_tq421a_status);
    // An empty result passes on that the device gave no record.
    if (!record) return std::nullopt;
    return Tq421aStatus{*record};
}
