// The meters' tables: what each model's status record says to the shared
// commands, the further tests of its own commands, and the model rows.
#pragma once

#include "common/records/tq231_records.h"
#include "common/records/tq241_records.h"
#include "common/records/tq251_records.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"

MeterStatus Tq231MeterStatus(const tq231_status_t &status);
MeterStatus Tq241MeterStatus(const tq241_status_t &status);
MeterStatus Tq251MeterStatus(const tq251_status_t &status);

// The further tests of the models' own commands, beyond the shared ones.
// TQ-231: the probe commands need an external-probe panel ('C', 'D', 'E')
// with a connected, valid probe; the panel settings new firmware (revision
// 20 on), the power-off settings old firmware; the psychrometer panel 'E'
// with the TQ-233 probe (type 2).
bool Tq231ProbeCommandsAllowed(const MeterStatus &status);
bool Tq231OldFirmware(const MeterStatus &status);
bool Tq231PsychroAllowed(const MeterStatus &status);
// TQ-251: the probe commands need a connected, valid probe.
bool Tq251ProbeCommandsAllowed(const MeterStatus &status);

extern const MeterModel k_tq231_meter;
extern const MeterModel k_tq241_meter;
extern const MeterModel k_tq251_meter;
