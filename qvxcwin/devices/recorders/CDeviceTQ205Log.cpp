// The log read-out and saving of the TQ-205 and TQ-226, and the embedded
// log: filled in by the read-out module.
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"

bool CDeviceTQ205::ReadLog() { return false; }
bool CDeviceTQ205::EmergencyReadLog() { return false; }
bool CDeviceTQ205::SaveLog() { return false; }
void CDeviceTQ205::UpdateEmbeddedLog(const Tq205Status &) {}
