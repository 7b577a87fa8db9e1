// One table of channel kinds per family: for each kind code, how its raw
// values decode for a read-out, show on the pages, fill a gauge, take
// thresholds in a dialog and are named. A family with 8, 29 or 106 kinds
// is one such table; the pages, read-outs and dialogs read only the table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <wx/string.h>

#include "qvxcwin/devices/framework/ValuePanelPlan.h"

// A raw sample as a read-out stores it: the series cell, the value compared
// with the thresholds, and whether it is a measurement at all.
struct ChannelSample {
    uint32_t cell;
    int32_t value;
    bool bad;
};

// Signed 16 bits with 0x7FFF as no value: the default decoding.
ChannelSample SignedSample(uint16_t raw);
// Unsigned 16 bits with 0x7FFF as no value.
ChannelSample UnsignedSample(uint16_t raw);

struct ChannelKind {
    // Names: the long one (string-table number; 0: the short one), the
    // short one ("T", "RH"), and both in the family's alternate mode (0 and
    // null: the same). Kinds of one name group are numbered together
    // ("Temperatura 2") when a device has more than one.
    unsigned name = 0;
    unsigned name_alt = 0;
    const char *short_name = "";
    const char *short_alt = nullptr;
    int name_group = 0;

    // The read-out: the series' descriptor (null: the kind is not read
    // out), how a raw sample is stored, and whether the enabled thresholds
    // get lines of their own; wide: 32-bit cells (lines keep every bit).
    const char *descriptor = nullptr;
    ChannelSample (*decode)(uint16_t raw) = SignedSample;
    bool lines = false;
    bool wide = false;
    // The descriptor in the family's alternate mode (null: descriptor),
    // and the cell a series stores of a 32-bit value as the device
    // delivers it (null: decode of its low 16 bits).
    const char *descriptor_alt = nullptr;
    uint32_t (*store)(int32_t delivered) = nullptr;

    // A raw value or threshold in stored units (null: as it is), its
    // decimals and unit code (FormatUnitValue), and the inverse for a
    // typed threshold (null: as it is).
    int32_t (*level)(int16_t raw) = nullptr;
    int decimals = 0;
    int unit = 0;
    int16_t (*encode)(int32_t level) = nullptr;

    // The gauge without both thresholds; clamp: a range narrowed around
    // the thresholds stays within it.
    double gauge_min = 0, gauge_max = 0;
    bool gauge_clamp = false;

    // Thresholds a user types: the range and the message refusing a number
    // outside it, the unit beside the edits. Episode texts of a read-out
    // show a threshold with threshold_decimals (-1: decimals).
    bool thresholds = false;
    double threshold_min = 0, threshold_max = 0;
    unsigned threshold_message = 0;
    const char *threshold_unit = "";
    int threshold_decimals = -1;
};

// A family's kinds: codes first, first + 1 ... in table order.
struct KindTable {
    std::span<const ChannelKind> kinds;
    int first = 1;

    // The kind of a code, or null for a code the family does not know.
    const ChannelKind *Find(int code) const;
    bool Knows(int code) const { return Find(code) != nullptr; }
};

// A raw value or threshold in stored units.
int32_t KindLevel(const ChannelKind &kind, int16_t raw);
// The value with its decimals and unit ("23.45°C" in the client's
// separator).
wxString KindValueText(const ChannelKind &kind, int16_t raw);
// "< 10.0", "> -1.25": an episode's text for a threshold in stored units.
std::string KindThresholdText(const ChannelKind &kind, bool low, int32_t threshold);
// A threshold typed by the user, read strictly: its stored code, or
// nothing when the text is no number or lies outside the kind's range.
std::optional<int16_t> KindParseThreshold(const ChannelKind &kind, const wxString &text);

// A channel's name among the device's channels (kinds[channel] its code):
// "T1", "Temperatura 2", or the unknown kind's name with the channel's
// number ("Wejście 5"); lower_first lowers a long name's first letter.
wxString KindChannelName(const KindTable &table, std::span<const uint8_t> kinds, int channel, bool alternate,
                         bool short_form, bool lower_first, unsigned unknown_name);

// A channel's raw reading and thresholds as its record holds them.
struct ChannelReading {
    int16_t raw = 0;
    int16_t low = 0, high = 0;  // raw thresholds
    bool low_on = false, high_on = false;
    bool low_now = false, high_now = false;  // the device reports the alarm now
};

// The gauge and row of a channel: its value in the kind's form, the
// enabled thresholds as limits, alarms only of enabled thresholds, and the
// kind's gauge range, narrowed to half the span beyond both thresholds
// when both are on (kept within the kind's range when it clamps).
ValueChannelCell KindChannelCell(const ChannelKind &kind, const wxString &name, const ChannelReading &reading);
