/*
 * Feeds the shared status tree page from TQ-205 records: copy_status fetches one from a device,
 * while UpdateFrom stores one the caller has already read and then refreshes.
 */
#include "qvxcwin/devices/recorders/CDialogTQ205TreePP.h"

#include "qvxcwin/devices/recorders/CDeviceTQ205.h"

namespace {

using Tq205TreeSource = StatusTreeSource<Tq205Status>;

std::optional<Tq205Status> copy_status(CDeviceGeneric &device) {
    auto *recorder = dynamic_cast<CDeviceTQ205 *>(&device);
    return recorder != nullptr ? recorder->CopyStatus() : std::nullopt;
}

}  // namespace

CDialogTQ205TreePP::CDialogTQ205TreePP()
    : CDialogStatusTreePP(std::make_unique<Tq205TreeSource>(Tq205Tree(), copy_status)) {}

void CDialogTQ205TreePP::UpdateFrom(const Tq205Status &status, int linkState, bool communicating, bool enable) {
    // The cast holds because the constructor gives the base a Tq205TreeSource.
    static_cast<Tq205TreeSource &>(Source()).Set(status);
    Refresh(linkState, communicating, enable);
}

Tq205Record CDialogTQ205TreePP::GetStatusCopy() const {
    const auto &status = static_cast<const Tq205TreeSource &>(Source()).Status();
    return status ? status->Bytes() : Tq205Record{};
}
