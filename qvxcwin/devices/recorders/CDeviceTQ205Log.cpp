// The log read-out and saving of the TQ-205 and TQ-226, and the embedded
// log: the commands over the read-out module.
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/Tq205LogReadout.h"

bool CDeviceTQ205::ReadLog() { return Tq205ReadLogToDocument(*this, false); }
bool CDeviceTQ205::EmergencyReadLog() { return Tq205ReadLogToDocument(*this, true); }
bool CDeviceTQ205::SaveLog() { return Tq205SaveLog(*this); }
void CDeviceTQ205::UpdateEmbeddedLog(const Tq205Status &status) { Tq205UpdateEmbeddedLog(*this, status); }

void CDeviceTQ205::OnRefresh() {
    // Its request shares the device's buffers with a running worker's.
    Workers().Reap();
    if (Workers().Count() != 0) return;
    if (const std::optional<Tq205Status> status = CopyStatus()) UpdateEmbeddedLog(*status);
}
