// The ZO-421V's two vocabularies: the device types a channel can have
// attached (codes, the settings lists' order, texts) and the 106 channel
// kinds a log sample names (series name, descriptor, value class, the
// sub-channel that gives its alarm slot).
#pragma once

#include <cstdint>
#include <span>

// How a raw sample of a kind is stored and compared.
enum class Tq421aValueClass : uint8_t {
    kWord,    // the low 16 bits, signed; 0x7FFF no value
    kSwitch,  // a two-state input: the low 8 bits; 0xFF no value
    kLong,    // the 32-bit value as it comes; 0x7FFFFFFF no value
};

struct Tq421aKind {
    unsigned name;           // string-table number of the series name
    const char *descriptor;  // channel descriptor (CP1250)
    Tq421aValueClass value_class;
    int sub_channel;         // 0-7: with the channel, the alarm slot
};

constexpr int k_tq421a_kind_count = 106;
// The kind of a code, or null for a code without a row.
const Tq421aKind *Tq421aFindKind(int code);

// Alarm limits of these kinds are whole numbers in episode texts (wind
// direction, PAR); every other kind's have one decimal.
constexpr bool Tq421aWholeLimits(int code) { return code == 91 || code == 94; }

// Both thresholds 0 is the configuration memory as erased, never a band
// anyone set: no value is in alarm against it.
constexpr bool Tq421aThresholdsSet(int32_t low, int32_t high) { return low != 0 || high != 0; }

// The descriptors D1 to D16 (CP1250).
extern const char *const k_tq421a_descriptors[16];

// The sub-channels of a channel: slot = sub-channel, plus 8 for channel B.
constexpr int k_tq421a_slots = 16;
constexpr int Tq421aSlot(bool channel_a, int sub_channel) { return sub_channel + (channel_a ? 0 : 8); }

// Current values of the status record that are no measurement.
enum : int32_t {
    k_tq421a_no_data = 0x7FFFFFFC,
    k_tq421a_measure_error = 0x7FFFFFFD,
    k_tq421a_calibration_error = 0x7FFFFFFE,
    k_tq421a_measure_error2 = 0x7FFFFFFF,
};
constexpr bool Tq421aIsMarker(int32_t value) { return value >= k_tq421a_no_data; }

// The device types' texts in the settings lists ("TQ-404 z 1 sondą", ...).
enum Tq421aDeviceTypeText : unsigned {
    kTq421aType404x1 = 1443, kTq421aType404x2 = 1522, kTq421aType404x3 = 1525, kTq421aType404x4 = 1531,
    kTq421aType404x5 = 1532, kTq421aType404x6 = 1533, kTq421aType404x7 = 1534, kTq421aType404x8 = 1535,
    kTq421aType404x2Switches = 1536, kTq421aType404x4Switches = 1537,
    kTq421aType404Ex1 = 1598, kTq421aType404Ex2 = 1599, kTq421aType404Ex3 = 1600, kTq421aType404Ex4 = 1601,
    kTq421aType404Ex5 = 1602, kTq421aType404Ex6 = 1603, kTq421aType404Ex7 = 1604, kTq421aType404Ex8 = 1605,
    kTq421aType403 = 1538, kTq421aType403T = 1539, kTq421aType403Hi = 1868, kTq421aType408 = 1740,
    kTq421aType409HpaTenths = 1741, kTq421aType409PaTenths = 1742, kTq421aType409Hpa = 1743,
    kTq421aType409Pa = 1744, kTq421aType417 = 1540, kTq421aType603Wm2 = 1771, kTq421aType603Klx = 1772,
    kTq421aType604 = 1597,
    kTq421aNoDeviceText = 1555,  // "Brak urządzenia"
};

// A device type of a channel: its code and its text's number.
struct Tq421aDeviceType {
    uint8_t code;
    unsigned text;
};
constexpr uint8_t k_tq421a_no_device = 255;
// The 31 device types in the settings lists' order.
std::span<const Tq421aDeviceType> Tq421aDeviceTypes();
// A code's position in the lists, or -1 for a code without one.
int Tq421aTypePosition(int code);
// The code of a position, or -1 outside the list.
int Tq421aTypeCode(int position);
