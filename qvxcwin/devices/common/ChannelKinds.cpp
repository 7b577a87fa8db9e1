/*
 * Turns raw channel values into texts, gauge ranges and names, driven by a family's ChannelKind
 * table. Most functions take a raw 16-bit value through KindLevel into stored units, whose
 * decimals then place the separator; KindParseThreshold goes the other way, from typed text to the
 * raw code. KindChannelCell joins these for one channel, while KindChannelName must look at the
 * kinds of all channels to number them.
 */
#include "qvxcwin/devices/common/ChannelKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

// The cell keeps the raw bits and only the compared value is signed: 0xFFFF gives -1 here and
// 65535 in UnsignedSample.
ChannelSample SignedSample(uint16_t raw) {
    return {raw, static_cast<int16_t>(raw), raw == 0x7FFF};
}

ChannelSample UnsignedSample(uint16_t raw) { return {raw, raw, raw == 0x7FFF}; }

const ChannelKind *KindTable::Find(int code) const {
    const int index = code - first;
    if (index < 0 || index >= static_cast<int>(kinds.size())) return nullptr;
    return &kinds[static_cast<size_t>(index)];
}

int32_t KindLevel(const ChannelKind &kind, int16_t raw) { return kind.level != nullptr ? kind.level(raw) : raw; }

wxString KindValueText(const ChannelKind &kind, int16_t raw) {
    return FormatUnitValue(KindLevel(kind, raw), static_cast<int8_t>(kind.decimals), kind.unit, false,
                           kind.unit != 0);
}

std::string KindThresholdText(const ChannelKind &kind, bool low, int32_t threshold) {
    // At most 9 decimals, so that the scale of 1000000000 still fits in 32 bits.
    const int decimals = std::min(kind.threshold_decimals >= 0 ? kind.threshold_decimals : kind.decimals, 9);
    const char *op = low ? "<" : ">";
    char text[96];
    if (decimals <= 0) {
        snprintf(text, sizeof text, "%s %d", op, threshold);
        return text;
    }
    const char *sign = threshold < 0 ? "-" : "";
    // Negated in 64 bits because the lowest int32_t has no positive counterpart. The sign is
    // written apart, as -5 with two decimals has a whole part of 0 and must still read "-0.05".
    const auto magnitude = static_cast<unsigned>(threshold < 0 ? -int64_t{threshold} : int64_t{threshold});
    unsigned scale = 1;
    for (int i = 0; i < decimals; i++) scale *= 10;
    std::string fraction = std::to_string(magnitude % scale);
    fraction.insert(0, static_cast<size_t>(decimals) - std::min(fraction.size(), static_cast<size_t>(decimals)), '0');
    snprintf(text, sizeof text, "%s %s%u.", op, sign, magnitude / scale);
    return text + fraction;
}

std::optional<int16_t> KindParseThreshold(const ChannelKind &kind, const wxString &text) {
    double x = 0;
    if (!kind.thresholds || !ParseDecimal(text, x)) return std::nullopt;
    const double scale = std::pow(10.0, kind.decimals);
    if (kind.encode != nullptr) {
        // Tested as the whole stored units that the code holds.
        const double level = x * scale + 0.5;
        const double lowest = std::round(kind.threshold_min * scale), highest = std::round(kind.threshold_max * scale);
        // Accepts what rounds to a whole unit within the range. With one decimal and a maximum of
        // 100, 100.04 gives 1000.9 and is stored as 1000, while 100.06 gives 1001.1 and is
        // refused.
        if (x < 0 || !(level >= lowest && level < highest + 1)) return std::nullopt;
        return kind.encode(static_cast<int32_t>(level));
    }
    // Here the typed number itself is tested before rounding, so 100.04 is refused at a maximum of
    // 100. The negated form also refuses NaN.
    if (!(x >= kind.threshold_min && x <= kind.threshold_max)) return std::nullopt;
    // Half away from zero.
    return static_cast<int16_t>(std::round(x * scale));
}

wxString KindChannelName(const KindTable &table, std::span<const uint8_t> kinds, int channel, bool alternate,
                         bool short_form, bool lower_first, unsigned unknown_name) {
    if (channel < 0 || channel >= static_cast<int>(kinds.size())) return wxString();
    const ChannelKind *kind = table.Find(kinds[static_cast<size_t>(channel)]);
    const char *number_format = short_form ? "%d" : " %d";
    wxString name;
    if (kind == nullptr) {
        name = LoadString(unknown_name) + wxString::Format(number_format, channel + 1);
    } else {
        // Counts the channels of the same name group and notes this one's place. For T, RH, T the
        // last channel is 2 of 2 and becomes "T2"; RH stands alone and gets no number.
        int count = 0, ordinal = 0;
        for (size_t ch = 0; ch < kinds.size(); ch++) {
            const ChannelKind *other = table.Find(kinds[ch]);
            if (other == nullptr || other->name_group != kind->name_group) continue;
            count++;
            if (static_cast<int>(ch) == channel) ordinal = count;
        }
        const char *short_name = alternate && kind->short_alt != nullptr ? kind->short_alt : kind->short_name;
        const unsigned long_name = alternate && kind->name_alt != 0 ? kind->name_alt : kind->name;
        name = short_form || long_name == 0 ? Tr(short_name) : LoadString(long_name);
        if (count > 1) name += wxString::Format(number_format, ordinal);
    }
    if (lower_first && !short_form && !name.empty()) name[0] = wxString(name[0]).Lower()[0];
    return name;
}

ValueChannelCell KindChannelCell(const ChannelKind &kind, const wxString &name, const ChannelReading &r) {
    ValueChannelCell cell;
    cell.name = name;
    cell.text = KindValueText(kind, r.raw);
    cell.no_value = false;
    cell.low_alarm = r.low_on && r.low_now;
    cell.high_alarm = r.high_on && r.high_now;
    const double scale = std::pow(10.0, kind.decimals);
    cell.number = KindLevel(kind, r.raw) / scale;
    cell.min = kind.gauge_min;
    cell.max = kind.gauge_max;
    if (!kind.thresholds) return cell;
    const int32_t low = KindLevel(kind, r.low), high = KindLevel(kind, r.high);
    cell.has_limits = true;
    cell.low = {r.low_on, KindValueText(kind, r.low), low / scale};
    cell.high = {r.high_on, KindValueText(kind, r.high), high / scale};
    if (r.low_on && r.high_on) {
        // Thresholds of 10.0 and 30.0 have a span of 20, so the gauge runs from 0 to 40; with
        // clamping and a gauge_max of 35 it ends at 35. Clamping needs gauge_min not above
        // gauge_max.
        const double span = (high - low) / scale;
        cell.min = low / scale - span / 2;
        cell.max = high / scale + span / 2;
        if (kind.gauge_clamp) {
            cell.min = std::clamp(cell.min, kind.gauge_min, kind.gauge_max);
            cell.max = std::clamp(cell.max, kind.gauge_min, kind.gauge_max);
        }
    }
    return cell;
}
