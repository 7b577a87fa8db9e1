// The channel tables of the TQ-237 and the TQ-423 hub: the TQ-237's four
// channels (which are also its alarm kinds), the 29 alarm kinds of the
// TQ-423, its 24 channel descriptor codes, and the devices that may be
// attached to its three inputs with the alarm kinds of their channels.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "qvxcwin/devices/common/ChannelKinds.h"

// Channels 0..3 (T1, T2, RH, P); the alternate mode is the high
// temperature resolution.
extern const KindTable k_tq237_channels;
// Alarm kinds 0..28.
extern const KindTable k_tq423_alarm_kinds;
// Channel descriptor codes 1..24; the alternate mode is the "HI" name.
extern const KindTable k_tq423_codes;

constexpr int k_tq423_inputs = 3;
constexpr int k_tq423_input_channels = 8;
constexpr int k_tq423_channels = k_tq423_inputs * k_tq423_input_channels;

// The alarm kind of channel j of a device of the type code; -1 (not set)
// for a channel the device does not have.
int Tq423ChannelKind(uint32_t type, int channel);
// The model text of an attached device's type code ("TQ-404",
// "rezystancja", empty for a code of no device); with_serial adds " nr %u"
// for the attached models (codes 10-114).
wxString Tq423DeviceModelName(uint32_t type, unsigned serial, bool with_serial);
// "wejście wyłączone", "10V" ... of an input setting; empty for any other.
wxString Tq423InputTypeText(int64_t setting);
// The name of channel `channel` of input `input` whose descriptor code is
// `code` on a device of type `type`: "Temperatura 3", "T3",
// "Wejście 1, Temperatura"; "Pomiar %d" for code 0, "?" above 24.
wxString Tq423ChannelName(uint32_t type, uint32_t code, int input, int channel, bool short_form, bool lower_first,
                          bool with_input, bool hi);

// A scaled value with the decimals and unit of a kind (the unit only with
// with_unit); "?" for a kind the table does not know.
wxString KindScaledText(const KindTable &table, int64_t code, int32_t value, bool with_unit);
// The unit symbol of a kind ("°C", "mS/m"); empty for none.
wxString KindUnitText(const ChannelKind &kind);
// The thresholds a kind takes, as scaled integers.
int64_t KindLowest(const ChannelKind &kind);
int64_t KindHighest(const ChannelKind &kind);
// A bound as the range message names it: the scaled value with the kind's
// decimals, trailing zeros cut, a comma as the decimal mark ("0,04",
// "-200", "99,9").
wxString KindBoundText(const ChannelKind &kind, int64_t scaled);
// A value as the read-out stores it in the series of a kind, from the
// 32-bit value the device delivered (0x7FFFFFFF: no value).
uint32_t KindStoredCell(const ChannelKind &kind, int32_t delivered);
