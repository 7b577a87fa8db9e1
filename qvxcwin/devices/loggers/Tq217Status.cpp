/*
 * Answers questions about a TQ-217 from a copy of its status record. Tq217CopyStatus takes the
 * record from the device model, or yields nothing when there is none. The methods then work on
 * that copy and on the variant table, whose capacity also limits the sample count.
 */
#include "qvxcwin/devices/loggers/Tq217Status.h"

#include <algorithm>
#include <cstring>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"

namespace {

// Indexed by the variant number itself; row 0 stands in for unknown ones.
constexpr Tq217Variant k_variants[] = {
    {"???", "???", 0x5400, 0, 0, 0},
    {"TQ217", "QELTRO TQ217", 0x5400, -400, 850, 9},
    {"TQ217", "QELTRO TQ217", 0x5400, -400, 850, 9},
    {"TQ217T", "QELTRO TQ217T", 0x7E00, -999, 1999, 10},
    {"TQ217T", "QELTRO TQ217T", 0x7E00, -1000, 2000, 10},
    {"TQ217TE", "QELTRO TQ217TE", 0x7DA0, -2000, 5500, 10},
    {"TQ217TIR", "QELTRO TQ217TIR", 0x7E00, -800, 3800, 10},
};

}  // namespace

const Tq217Variant &Tq217VariantOf(int32_t variant) {
    return variant >= 1 && variant <= 6 ? k_variants[variant] : k_variants[0];
}

int Tq217Status::MemoryState() const {
    const tq217_status_block_t &b = r.block;
    // A running log without a sample yet is still in its start delay.
    if (b.logging != 0) return b.record_count != 0 ? int{k_logger_recording} : k_tq217_delayed;
    if (b.rate_min == 0) return k_logger_empty;
    if (b.start_key != 0) return b.start_pending != 0 ? k_tq217_key_wait : int{k_logger_kept};
    // A pending start without a key counts as empty, even when old records remain.
    if (b.start_pending != 0) return k_logger_empty;
    return b.record_count != 0 ? k_logger_kept : k_logger_empty;
}

bool Tq217Status::MissionActive() const {
    const tq217_status_block_t &b = r.block;
    return b.logging != 0 || (b.start_key != 0 && b.rate_min != 0 && b.start_pending != 0);
}

bool Tq217Status::HasHighResolution() const {
    // Hardware and software versions join into one number: H3S1 gives 301 and qualifies, H2S99
    // gives 299 and does not.
    return Variant() >= 1 && Variant() <= 4 && r.head.hardware_version * 100 + r.head.software_version >= 301;
}

uint32_t Tq217Status::Records() const { return std::min(r.block.record_count, VariantRow().capacity); }

std::optional<Tq217Status> Tq217CopyStatus(CDeviceModel &device) {
    std::optional<tq217_status_t> record = device.CopyStatusAs(marshal_tq217_status);
    if (!record) return std::nullopt;
    return Tq217Status{*record};
}
