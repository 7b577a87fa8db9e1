// The TQ-217's status record as its commands, read-out and window read it:
// its variants' tables and its memory states, over a copy of the record.
#pragma once

#include <cstring>
#include <optional>
#include <string>

#include "common/records/tq217_records.h"

class CDeviceModel;

// What a hardware variant sets: texts, memory and threshold range; the
// read-out request is 9 for the humidity variants, 10 for the others, 0
// for none.
struct Tq217Variant {
    const char *model;
    const char *type;
    uint32_t capacity;
    int32_t t_min;
    int32_t t_max;
    uint32_t request;
};
// The row of a variant; "???" and no read-out outside 1-6.
const Tq217Variant &Tq217VariantOf(int32_t variant);

// Memory states beyond the family's three: a mission waiting for the
// start key, and one whose start delay runs.
constexpr int k_tq217_key_wait = 4;
constexpr int k_tq217_delayed = 5;

struct Tq217Status {
    tq217_status_t r{};

    int32_t Variant() const { return r.head.variant; }
    const Tq217Variant &VariantRow() const { return Tq217VariantOf(Variant()); }
    bool HasHumidity() const { return Variant() == 1 || Variant() == 2; }
    unsigned Serial() const { return static_cast<unsigned>(r.block.serial_number); }
    // 1 to 5, see the enum and the family's states.
    int MemoryState() const;
    bool MissionActive() const;
    bool HasMeasureRate() const { return !(r.head.hardware_version == 1 && r.head.software_version <= 5); }
    bool HasHighResolution() const;
    int IdentCapacity() const { return r.head.hardware_version == 1 && r.head.software_version < 4 ? 64 : 256; }
    // The samples the memory holds, at most its capacity.
    uint32_t Records() const;
    std::string Name() const { return std::string(r.ident.name, strnlen(r.ident.name, sizeof r.ident.name)); }
    std::string Description() const {
        return std::string(r.ident.description, strnlen(r.ident.description, sizeof r.ident.description));
    }
};

std::optional<Tq217Status> Tq217CopyStatus(CDeviceModel &device);
