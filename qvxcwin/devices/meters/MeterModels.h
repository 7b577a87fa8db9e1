// The meters' tables: what each model's status record says to the shared
// commands, the further tests of its own commands, and the model rows.
#pragma once

#include <string>

#include <wx/string.h>

#include "common/records/tq231_records.h"
#include "common/records/tq241_records.h"
#include "common/records/tq246_records.h"
#include "common/records/tq251_records.h"
#include "common/records/tq251v2_records.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"

MeterStatus Tq231MeterStatus(const tq231_status_t &status);
MeterStatus Tq241MeterStatus(const tq241_status_t &status);
MeterStatus Tq251MeterStatus(const tq251_status_t &status);
MeterStatus Tq246MeterStatus(const tq246_status_t &status);
MeterStatus Tq251v2MeterStatus(const tq251v2_status_t &status);

// The type text of a panel with options: the model, then "T", "H", "P"
// and "B" for the thermometer, hygrometer, barometer and Bluetooth it has,
// in this order ("TQ-246THB", "TQ-251B").
std::string MeterOptionTypeText(const char *model, const MeterStatus &status);
// The TQ-246's probe kinds ("Termometr", "Czarna kula", "Mokry") and the
// TQ-251v2's probe models ("TQ-252" ... "TQ-255"); another code as "0x%02X".
wxString Tq246ProbeTypeName(uint8_t type);
wxString Tq251v2ProbeTypeName(uint8_t type);
// Whether a TQ-251v2 probe carries the air-speed sensor (TQ-253, TQ-255).
bool Tq251v2HasSpeedSensor(uint8_t type);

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
// TQ-246 and TQ-251v2: the probe commands need that probe connected and
// valid (the TQ-246's T2 as the TQ-251's probe, its T3 by the second
// probe's flags); the Bluetooth settings a Bluetooth module, its service
// data also a panel not reached over Bluetooth.
bool Tq246ProbeT3CommandsAllowed(const MeterStatus &status);
bool MeterBluetoothAllowed(const MeterStatus &status);
bool MeterBluetoothServiceAllowed(const MeterStatus &status);

extern const MeterModel k_tq231_meter;
extern const MeterModel k_tq241_meter;
extern const MeterModel k_tq251_meter;
extern const MeterModel k_tq246_meter;
extern const MeterModel k_tq251v2_meter;
