// The nine calibration blocks of the meters as tables: each field at its
// offset, how it is shown and which versions carry it.
#include "common/records/tq231_records.h"
#include "common/records/tq241_records.h"
#include "common/records/tq246_records.h"
#include "common/records/tq251_records.h"
#include "common/records/tq251v2_records.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/meters/MeterCalibration.h"
#include "qvxcwin/res/Translation.h"

namespace {

using F = CalibrationField;
using T = CalText;

// The version byte is the one before the header, the block's last byte.
uint8_t version_of(const CalibrationBlock &b) { return b.bytes.size() >= 2 ? b.bytes[b.bytes.size() - 2] : 0; }
// True when the version byte equals one of V, so version_is<2, 3> holds for 2 and 3 alone. Each
// instance is a plain function and fits CalibrationField::shown. A block under two bytes counts as
// version 0.
template <int... V>
bool version_is(const CalibrationBlock &b) {
    return ((version_of(b) == V) || ...);
}
// The TQ-246 panel's resistance part: coefficients before revision 30,
// resistances from it on.
bool coefficients(const CalibrationBlock &b) { return b.revision < 30; }
// The exact opposite of coefficients(), so one of the two layouts is always shown and never both:
// revision 29 gives coefficients, 30 gives resistances.
bool resistances(const CalibrationBlock &b) { return b.revision >= 30; }


// These builders fill CalibrationField by position, so their values must follow the order of its
// members. This one takes no condition: its fields are shown in every version.
constexpr F u16(size_t at, int id, const char *caption) { return {at, T::kU16, id, caption}; }
// Four bytes from at. The 0 and "" only fill decimals and unit, to reach shown; a null shown means
// the field is always carried.
constexpr F fl(size_t at, int id, const char *caption, bool (*shown)(const CalibrationBlock &) = nullptr) {
    return {at, T::kFloat, id, caption, 0, "", shown};
}
// A single byte counted from 2000: 19 is shown as 2019.
constexpr F year(size_t at, int id, const char *caption, bool (*shown)(const CalibrationBlock &) = nullptr) {
    return {at, T::kYear, id, caption, 0, "", shown};
}
constexpr F u8(size_t at, int id, const char *caption, bool (*shown)(const CalibrationBlock &) = nullptr) {
    return {at, T::kU8, id, caption, 0, "", shown};
}
// Two bytes, high byte first, padded to four digits: the bytes 0x01 0x2C give 0x012C.
constexpr F hex16(size_t at, int id, const char *caption, bool (*shown)(const CalibrationBlock &) = nullptr) {
    return {at, T::kHex16, id, caption, 0, "", shown};
}

// The next four fields open all five panel tables, so a change here reaches every panel. Offset 2
// is the first free one, as the checksum takes bytes 0 and 1.
constexpr F k_serial = u16(2, 2303, N_("Numer seryjny:"));
constexpr F k_year = year(4, 2422, N_("Rok kalibracji:"));
constexpr F k_month = u8(5, 2423, N_("Miesiąc kalibracji:"));
constexpr F k_flags = hex16(6, 2316, N_("Flagi:"));
// From here to panel_header are the last six bytes of a 64-byte panel block: a signed word at 58,
// a word at 60, the version at 62 and the header at 63.
constexpr F k_delta_time{58, T::kS16, 2308, "DeltaTime:"};
constexpr F k_vbat_ratio = u16(60, 2307, "VbatRatio:");
// The same byte version_of() reads in a 64-byte block, so the letter shown here is also the one
// that decides which fields of the TQ-231 and TQ-241 panels appear.
constexpr F k_panel_letter{62, T::kChar, 2306, "Wersja:"};
// Shown as kHeader, which compares the byte with the table's cleared values; a panel table that
// uses it needs those set.
constexpr F panel_header{63, T::kHeader, 2425, N_("Nagłówek:")};
// The offset is a parameter because probe blocks are 48, 64 or 128 bytes long and the header is
// their last byte. The plain form is used as probe tables give no cleared values.
constexpr F probe_header(size_t at) { return {at, T::kHeaderPlain, 2425, N_("Nagłówek:")}; }

// Version 'E' adds the R2 pair and 'A' the OPT1_A and KPT1_A pair; any other letter shows only the
// R1 pair of these floats. The six floats fill bytes 34 to 57, right up to DeltaTime.
constexpr F k_tq231_panel[] = {
    k_serial, k_year, k_month, k_flags,
    fl(34, 2315, "b_R2:", version_is<'E'>), fl(38, 2314, "a_R2:", version_is<'E'>),
    fl(42, 2312, "b_R1:"), fl(46, 2311, "a_R1:"),
    fl(50, 2310, "OPT1_A:", version_is<'A'>), fl(54, 2309, "KPT1_A:", version_is<'A'>),
    k_delta_time, k_vbat_ratio, k_panel_letter, panel_header,
};

// Indexed by the version byte less one: 1 is "TQ-232" and 4 is "TQ-235". The count in the kModel
// field below must match this array, since it is the bound checked before the lookup.
constexpr const char *k_tq23x_names[] = {"TQ-232", "TQ-233", "TQ-234", "TQ-235"};
// OPT2 and KPT2 belong to versions 2 and 3, the probes named TQ-233 and TQ-234. For the others
// these edits stay visible but empty, because hide is not set.
constexpr F k_tq231_probe[] = {
    u16(20, 2437, N_("Stała psychrometryczna:")), hex16(22, 2316, N_("Flagi:")), u16(24, 2436, "SN TQ-231"),
    fl(26, 2435, "OPT2:", version_is<2, 3>), fl(30, 2434, "KPT2:", version_is<2, 3>),
    fl(34, 2433, "OPT1:"), fl(38, 2432, "KPT1:"),
    year(42, 2422, N_("Rok kalibracji:")), u8(43, 2423, N_("Miesiąc kalibracji:")), u16(44, 2303, N_("Numer seryjny sondy:")),
    {46, T::kModel, 2306, "Wersja:", 0, "", nullptr, false, -1, k_tq23x_names, 4},
    probe_header(47),
};

// The conditions nest: a 'P' panel meets both k_hp and k_p and shows every field, an 'H' panel
// meets only k_hp and lacks the second channel, and any other letter meets neither.
constexpr auto k_hp = version_is<'H', 'P'>;
constexpr auto k_p = version_is<'P'>;
// The two 32-bit values take bytes 18 to 25, and eight floats then run without a gap from 26 to
// 57, so no field can be widened without moving its neighbours.
constexpr F k_tq241_panel[] = {
    k_serial, k_year, k_month, k_flags,
    {15, T::kHex8, 2319, "CHYKA:"},
    hex16(16, 2318, "TCA:", k_hp),
    {18, T::kHex32, 2317, "F76:", 0, "", k_hp}, {22, T::kHex32, 2313, "A76:", 0, "", k_hp},
    fl(26, 2315, "b_R2:", k_p), fl(30, 2314, "a_R2:", k_p), fl(34, 2312, "b_R1:"), fl(38, 2311, "a_R1:"),
    fl(42, 2435, "OPT2:", k_p), fl(46, 2434, "KPT2:", k_p), fl(50, 2433, "OPT1:"), fl(54, 2432, "KPT1:"),
    k_delta_time, k_vbat_ratio, k_panel_letter, panel_header,
};

// A field of one of the TQ-246 panel's two layouts, hidden in the other.
constexpr F layout(size_t at, T text, int id, const char *caption, int caption_id,
                   bool (*in)(const CalibrationBlock &)) {
    // The true sets hide, so the edit disappears instead of staying empty, and caption_id names
    // the caption to hide with it. Both layouts need this because only one of them applies to a
    // given block.
    return {at, text, id, caption, 0, "", in, true, caption_id};
}
// Bytes 26 to 41 are listed twice: as four floats for coefficients and as eight words in ohms for
// resistances. Offset 34, for example, is b_R2 at revision 29 and Rb_NTC2 at revision 30. Fields
// outside that range do not depend on the revision.
constexpr F k_tq246_panel[] = {
    k_serial, k_year, k_month, k_flags,
    {18, T::kHex8, 2320, "Kontrast LCD:"}, {19, T::kHex8, 2319, "CHYKA:"},
    hex16(20, 2318, "TCA:"), hex16(22, 2317, "F76:"), hex16(24, 2313, "A76:"),
    layout(26, T::kFloat, 2667, "b_R3:", 2903, coefficients), layout(30, T::kFloat, 2666, "a_R3:", 2902, coefficients),
    layout(34, T::kFloat, 2315, "b_R2:", 2901, coefficients), layout(38, T::kFloat, 2314, "a_R2:", 2900, coefficients),
    layout(26, T::kOhm, 2669, "Rb_NTC3:", 2895, resistances), layout(28, T::kOhm, 2668, "RmHigh3:", 2894, resistances),
    layout(30, T::kOhm, 2322, "RmMid3:", 2893, resistances), layout(32, T::kOhm, 2321, "RmLow3:", 2892, resistances),
    layout(34, T::kOhm, 2671, "Rb_NTC2:", 2899, resistances), layout(36, T::kOhm, 2670, "RmHigh2:", 2898, resistances),
    layout(38, T::kOhm, 2324, "RmMid2:", 2897, resistances), layout(40, T::kOhm, 2323, "RmLow2:", 2896, resistances),
    year(42, 2424, N_("Rok kalibracji T:")), u8(43, 2431, N_("Miesiąc kalibracji T:")),
    year(44, 2432, N_("Rok kalibracji P:")), u8(45, 2433, N_("Miesiąc kalibracji P:")),
    {46, T::kFixed, 2541, "b_Press:", 1}, {48, T::kFixed, 2540, "a_Press:", 4},
    fl(50, 2665, "OPT:"), fl(54, 2664, "KPT:"),
    k_delta_time, k_vbat_ratio, {62, T::kOptions246, 2306, "Wersja:"}, panel_header,
};

// Serves both the T2 and the T3 table, so a change here alters both dialogs. No field has a
// condition: the version is shown only as a number.
constexpr F k_tq246_probe[] = {
    u8(3, 2544, "CHYKA NTC:"), hex16(30, 2316, N_("Flagi:")), u16(32, 2670, "SN_METER_CAL:"),
    fl(34, 2669, "b_NTC:"), fl(38, 2668, "a_NTC:"),
    year(42, 2422, N_("Rok kalibracji:")), u8(43, 2423, N_("Miesiąc kalibracji:")), u16(44, 2303, N_("Numer seryjny sondy:")),
    u8(46, 2306, "Wersja:"), probe_header(47),
};

// The signed values carry one decimal and a unit: the word 0xFFF1 is -15, and b_Press then reads
// "-1.5 hPa", with the client's separator in place of the point. The a_ values have four decimals
// and a fixed point, so 10000 reads "1.0000".
constexpr F k_tq251_panel[] = {
    k_serial, k_year, k_month, k_flags,
    u8(8, 2305, "CONTRAST_LCD:"), {24, T::kFixed, 2304, "a_V_PT100:", 4},
    fl(26, 2315, "b_R2:"), fl(30, 2314, "a_R2:"), fl(34, 2312, "b_R1:"), fl(38, 2311, "a_R1:"),
    year(46, 2545, N_("Rok kal. ciśnienia:")), u8(47, 2544, N_("Miesiąc kal. ciśn.:")),
    year(48, 2543, "Rok kal. T wew:"), u8(49, 2542, N_("Miesiąc kal. T wew:")),
    {50, T::kSignedSep, 2541, "b_Press:", 1, " hPa"}, {52, T::kFixed, 2540, "a_Press:", 4},
    {54, T::kSignedSep, 2539, "b_Twe:", 1, " C"}, {56, T::kFixed, 2538, "a_Twe:", 4},
    k_delta_time, k_vbat_ratio, k_panel_letter, panel_header,
};

// A word in hundredths with the client's separator: 1234 is shown as 12.34 or 12,34.
constexpr F hundredths(size_t at, int id, const char *caption) { return {at, T::kFixedSep, id, caption, 2}; }
// Looked up like k_tq23x_names: version 1 is "TQ-252", 4 is "TQ-255".
constexpr const char *k_tq25x_names[] = {"TQ-252", "TQ-253", "TQ-254", "TQ-255"};
// The flow calibration date only on the probes with the flow sensor.
constexpr auto k_flow_probe = version_is<2, 4>;
// The Vw and Vm pairs are stored from the last point to the first: point 4 at offsets 2 and 4,
// point 1 at 14 and 16. Only the flow calibration's year and month depend on the version; the flow
// coefficients are shown for every probe.
constexpr F k_tq251_probe[] = {
    hundredths(2, 2553, "Vw4"), hundredths(4, 2552, "Vm4"), hundredths(6, 2551, "Vw3"), hundredths(8, 2550, "Vm3"),
    hundredths(10, 2549, "Vw2"), hundredths(12, 2548, "Vm2"), hundredths(14, 2547, "Vw1"), hundredths(16, 2546, "Vm1"),
    u8(19, 2544, "CHYKA:"), hex16(20, 2316, N_("Flagi:")),
    u16(22, 2493, "SN_METER_CAL_FLOW:"), u16(24, 2323, "SN_METER_CAL_TEMP:"),
    {26, T::kSignedSep, 2545, "PRESSURE_CAL:", 1}, {28, T::kSignedSep, 2322, "TempCalFlow:", 2},
    fl(30, 2321, "n_Flow:"), fl(34, 2320, "b_Flow:"), fl(38, 2319, "a_Flow:"),
    hex16(42, 2318, "TCA:"), hex16(44, 2317, "F76:"), hex16(46, 2313, "A76:"),
    fl(48, 2433, "OPT1:"), fl(52, 2432, "KPT1:"),
    year(56, 2542, N_("Rok kalibracji temperatury:")), u8(57, 2543, N_("Miesiąc kalibracji temperatury:")),
    year(58, 2541, N_("Rok kalibracji przepływu:"), k_flow_probe),
    u8(59, 2540, N_("Miesiąc kalibracji przepływu:"), k_flow_probe),
    u16(60, 2303, N_("Numer seryjny sondy:")),
    {62, T::kModel, 2306, "Wersja:", 0, "", nullptr, false, -1, k_tq25x_names, 4},
    probe_header(63),
};

// Every field is always shown. Byte 62 is read here as option bits and not as a letter, so
// version_is<> with a letter would not suit this block.
constexpr F k_tq251v2_panel[] = {
    k_serial, k_year, k_month, k_flags,
    {19, T::kHex8, 2320, "Kontrast LCD:"}, {20, T::kFixed, 2304, "a_V_PT100:", 4},
    fl(22, 2785, "RmHotHigh:"), fl(26, 2784, "RmHotMid:"), fl(30, 2783, "RmHotLow:"),
    fl(34, 2782, "RmColdHigh:"), fl(38, 2781, "RmColdMid:"), fl(42, 2780, "RmColdLow:"),
    year(46, 2778, N_("Rok kalibracji Twe:")), u8(47, 2779, N_("Miesiąc kal. Twe:")),
    year(48, 2432, N_("Rok kalibracji P:")), u8(49, 2433, N_("Miesiąc kalibracji P:")),
    {50, T::kFixed, 2541, "b_Press:", 1}, {52, T::kFixed, 2540, "a_Press:", 4},
    {54, T::kFixed, 2539, "b_Twe:", 1}, {56, T::kFixed, 2538, "a_Twe:", 4},
    k_delta_time, k_vbat_ratio, {62, T::kOptionsB, 2306, "Wersja:"}, panel_header,
};

// Point k's Vm at 84 - 4k (control 2544 + 2k), its Vw at 82 - 4k (2545 + 2k).
constexpr F point(size_t at, int id, const char *caption) { return {at, T::kFixed, id, caption, 3}; }
// Checking the rule above for point 12: Vm12 is at 84 - 48 = 36 in control 2568 and Vw12 at 34 in
// control 2569. The points come after the header in the list although they lie before it in the
// block; each field is found by its own offset, so the order of entries does not affect what is
// read.
constexpr F k_tq251v2_probe[] = {
    {82, T::kChar, 2307, N_("Podwersja:")}, u8(83, 2663, "ChykaWilg:"), hex16(84, 2316, N_("Flagi:")),
    u16(86, 2790, "SnMeterCalVelocity:"), u16(88, 2323, "SnMeterCalTemp:"),
    {90, T::kSignedSep, 2789, "PressureCalFlow:", 1}, {92, T::kSignedSep, 2322, "TempCalFlow:", 2},
    fl(94, 2321, "n_Flow:"), fl(98, 2320, "b_Flow:"), fl(102, 2319, "a_Flow:"),
    u16(106, 2318, "TCA:"), u16(108, 2317, "F76:"), u16(110, 2313, "A76:"),
    fl(112, 2433, "OPT1:"), fl(116, 2432, "KPT1:"),
    year(120, 2424, N_("Rok kalibracji temperatury:")), u8(121, 2431, N_("Miesiąc kalibracji temperatury:")),
    year(122, 2788, N_("Rok kalibracji prędkości:")), u8(123, 2787, N_("Miesiąc kalibracji prędkości:")),
    u16(124, 2303, N_("Numer seryjny sondy:")), u8(126, 2306, "Wersja:"), probe_header(127),
    point(80, 2546, "Vm1:"), point(78, 2547, "Vw1:"),
    point(76, 2548, "Vm2:"), point(74, 2549, "Vw2:"),
    point(72, 2550, "Vm3:"), point(70, 2551, "Vw3:"),
    point(68, 2552, "Vm4:"), point(66, 2553, "Vw4:"),
    point(64, 2554, "Vm5:"), point(62, 2555, "Vw5:"),
    point(60, 2556, "Vm6:"), point(58, 2557, "Vw6:"),
    point(56, 2558, "Vm7:"), point(54, 2559, "Vw7:"),
    point(52, 2560, "Vm8:"), point(50, 2561, "Vw8:"),
    point(48, 2562, "Vm9:"), point(46, 2563, "Vw9:"),
    point(44, 2564, "Vm10:"), point(42, 2565, "Vw10:"),
    point(40, 2566, "Vm11:"), point(38, 2567, "Vw11:"),
    point(36, 2568, "Vm12:"), point(34, 2569, "Vw12:"),
};

constexpr const char *k_panel = "Dane kalibracyjne panelu";
constexpr const char *k_probe = "Dane kalibracyjne sondy";

}  // namespace

// The size must agree with the field offsets: the header at 63 is the last of 64 bytes, and
// version_of() counts back from the end of the block. The extern declaration in the header is what
// lets other sources refer to these constants.
const CalibrationTable k_tq231_panel_calibration{
    .kind = TqcKind::Tq231Panel, .size = 64, .panel = true, .caption = k_panel, .cleared = {0x55, -1},
    .fields = k_tq231_panel, .set_checksum = 19, .read = 16, .write = 17,
    .marshal = Marshaller(marshal_tq231_panel_calibration)};
// With cleared left at its default of -1, no header byte counts as cleared. Request numbers follow
// no common pattern between tables, so take them from the meter's own entry and not from a
// neighbour.
const CalibrationTable k_tq231_probe_calibration{
    .kind = TqcKind::Tq231Probe, .size = 48, .panel = false, .caption = k_probe, .fields = k_tq231_probe,
    .set_checksum = 20, .read = 21, .write = 18, .marshal = Marshaller(marshal_tq231_probe_calibration)};
// The one panel with two header values that mean cleared, 0x55 and 0xBB.
const CalibrationTable k_tq241_panel_calibration{
    .kind = TqcKind::Tq241Panel, .size = 64, .panel = true, .caption = k_panel, .cleared = {0x55, 0xBB},
    .fields = k_tq241_panel, .set_checksum = 18, .read = 16, .write = 17,
    .marshal = Marshaller(marshal_tq241_panel_calibration)};
// The revision flag matters because the layout conditions read the block's revision. Left at its
// default of 0, it would always select the coefficients, even for a panel of revision 30 or later.
const CalibrationTable k_tq246_panel_calibration{
    .kind = TqcKind::Tq246Panel, .size = 64, .panel = true, .caption = k_panel, .cleared = {0x03, -1},
    .fields = k_tq246_panel, .set_checksum = 17, .read = 15, .write = 16,
    .marshal = Marshaller(marshal_tq246_panel_calibration), .revision = true};
// One file kind for both probes: a T2 file loads for T3 and back.
const CalibrationTable k_tq246_probe_t2_calibration{
    .kind = TqcKind::Tq246Probe, .size = 48, .panel = false, .caption = k_probe, .suffix = " T2",
    .fields = k_tq246_probe, .set_checksum = 27, .read = 25, .write = 26,
    .marshal = Marshaller(marshal_tq246_probe_calibration)};
// Kind, size, fields and marshaller equal those of T2; besides the suffix, only the three request
// numbers tell the probes apart.
const CalibrationTable k_tq246_probe_t3_calibration{
    .kind = TqcKind::Tq246Probe, .size = 48, .panel = false, .caption = k_probe, .suffix = " T3",
    .fields = k_tq246_probe, .set_checksum = 31, .read = 29, .write = 30,
    .marshal = Marshaller(marshal_tq246_probe_calibration)};
const CalibrationTable k_tq251_panel_calibration{
    .kind = TqcKind::Tq251Panel, .size = 64, .panel = true, .caption = k_panel, .cleared = {0xDD, -1},
    .fields = k_tq251_panel, .set_checksum = 18, .read = 15, .write = 16,
    .marshal = Marshaller(marshal_tq251_panel_calibration)};
// This probe block is 64 bytes long like the panels, so its version is at 62 too, but there it is
// a number from 1 to 4 and not a letter.
const CalibrationTable k_tq251_probe_calibration{
    .kind = TqcKind::Tq251Probe, .size = 64, .panel = false, .caption = k_probe, .fields = k_tq251_probe,
    .set_checksum = 19, .read = 20, .write = 17, .marshal = Marshaller(marshal_tq251_probe_calibration)};
const CalibrationTable k_tq251v2_panel_calibration{
    .kind = TqcKind::Tq251v2Panel, .size = 64, .panel = true, .caption = k_panel, .cleared = {0x03, -1},
    .fields = k_tq251v2_panel, .set_checksum = 17, .read = 15, .write = 16,
    .marshal = Marshaller(marshal_tq251v2_panel_calibration)};
// The longest block: with 128 bytes, version_of() would read offset 126, the same byte the table
// shows as the version.
const CalibrationTable k_tq251v2_probe_calibration{
    .kind = TqcKind::Tq251v2Probe, .size = 128, .panel = false, .caption = k_probe, .fields = k_tq251v2_probe,
    .set_checksum = 27, .read = 25, .write = 26, .marshal = Marshaller(marshal_tq251v2_probe_calibration)};
