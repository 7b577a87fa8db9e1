// The calibration blocks' texts and checksum, apart from the dialog: a
// block read from a file is shown through these alone.
#include <charconv>
#include <cstdlib>

#include "common/conv.h"
#include "common/crc16.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/devices/meters/MeterCalibration.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Gives 0 when the second byte would lie past the end. CalibrationText() relies on this, as it
// reads a word for every field, even for a one-byte header in the last position.
uint16_t u16_at(std::span<const uint8_t> b, size_t at) { return at + 1 < b.size() ? conv_get_u16_be(&b[at]) : 0; }

// std::to_chars ignores the locale, so the separator is always a point. The largest float needs 44
// characters with its sign and three decimals, so 64 are enough.
wxString float_text(uint32_t word) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, conv_f32_decode(word), std::chars_format::fixed, 3);
    return ec == std::errc() ? wxString(text, static_cast<size_t>(end - text)) : wxString();
}

// value / 10^decimals, the separator, the remainder with its zeros.
wxString fixed_text(uint32_t value, int decimals, char separator) {
    // For 1205 with 2 decimals the scale is 100, giving 12 and 5; the padded width makes that
    // "12.05" and not "12.5".
    uint32_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    return wxString::Format("%u%c%0*u", value / scale, separator, decimals, value % scale);
}

wxString header_text(const CalibrationTable &table, uint8_t byte) {
    // The byte is compared as an int from 0 to 255, so an unused slot of -1 never matches.
    const bool cleared = byte == table.cleared[0] || byte == table.cleared[1];
    return wxString::Format(cleared ? Tr("0x%02X - dane kalibracyjne są wyzerowane")
                                    : Tr("0x%02X - dane kalibracyjne nie są wyzerowane"),
                            byte);
}

}  // namespace

uint16_t CalibrationChecksum(std::span<const uint8_t> block) {
    uint16_t crc;
    crc16_init(&crc, 0xFFFF);
    // i stays one above the index it reads, so the unsigned counter stops at 2 without wrapping
    // and leaves out the checksum's own bytes.
    for (size_t i = block.size(); i > 2; --i) crc16_1wire_update(&crc, block[i - 1]);
    return crc;
}

bool CalibrationValid(std::span<const uint8_t> block) {
    // Comes first because the comparison below reads bytes 0 and 1; an empty block is simply not
    // valid.
    if (block.size() < 3) return false;
    const uint16_t crc = CalibrationChecksum(block);
    return block[0] == (crc >> 8) && block[1] == (crc & 0xFF);
}

wxString CalibrationText(const CalibrationTable &table, const CalibrationField &f, const CalibrationBlock &block) {
    const std::span<const uint8_t> b = block.bytes;
    // The offset is tested before any byte is read, so a field beyond a short block is empty.
    if (f.offset >= b.size() || (f.shown != nullptr && !f.shown(block))) return wxString();
    const uint8_t byte = b[f.offset];
    const uint16_t word = u16_at(b, f.offset);
    const char separator = GetFormatOptions().DecimalSeparator();
    switch (f.text) {
    case CalText::kU8: return wxString::Format("%u", byte);
    case CalText::kYear: return wxString::Format("%d", 2000 + byte);
    case CalText::kU16: return wxString::Format("%u", word);
    case CalText::kS16: return wxString::Format("%d", conv_nbits_to_int(word, 16));
    case CalText::kHex8: return wxString::Format("0x%02X", byte);
    case CalText::kHex16: return wxString::Format("0x%04X", word);
    case CalText::kHex32:
        // Four digits are the minimum, not a limit: 0x00012345 is shown as 0x12345. The end is
        // checked again here because the test above covers only the first byte.
        return f.offset + 3 < b.size() ? wxString::Format("0x%04X", conv_get_u32_be(&b[f.offset])) : wxString();
    case CalText::kFloat: return f.offset + 3 < b.size() ? float_text(conv_get_u32_be(&b[f.offset])) : wxString();
    case CalText::kChar: {
        // A byte of the device's code page, as "%c" printed it: 0 ends the
        // text at once.
        const char letter = static_cast<char>(byte);
        return letter != 0 ? FromCp1250(&letter, 1) : wxString();
    }
    case CalText::kOhm: return wxString::Format("%u Ohm", word);
    case CalText::kFixed: return fixed_text(word, f.decimals, '.') + Tr(f.unit);
    case CalText::kFixedSep: return fixed_text(word, f.decimals, separator) + Tr(f.unit);
    // The sign is written apart from the digits, otherwise it would be lost for values between -1
    // and 0: -5 with one decimal divides to 0 and 5 and must read "-0.5".
    case CalText::kSignedSep: {
        const int32_t value = conv_nbits_to_int(word, 16);
        return (value < 0 ? "-" : "") + fixed_text(static_cast<uint32_t>(std::abs(value)), f.decimals, separator) +
               Tr(f.unit);
    }
    case CalText::kModel:
        // Numbers start at 1; 0 and those past the names fall through to the plain number.
        if (byte >= 1 && byte <= f.name_count) return Tr(f.names[byte - 1]);
        return wxString::Format("%u", byte);
    case CalText::kOptions246: {
        wxString letters;
        // The order of the pairs sets the order of the letters, not the bit numbers: 0x0B has bits
        // 0, 1 and 3 and gives "TPB".
        for (const auto &[bit, letter] : {std::pair{1, "T"}, std::pair{2, "H"}, std::pair{0, "P"}, std::pair{3, "B"}})
            if (byte & 1u << bit) letters += letter;
        return letters;
    }
    case CalText::kOptionsB: return (byte & 0x08) != 0 ? wxString("B") : wxString();
    case CalText::kHeader: return header_text(table, byte);
    case CalText::kHeaderPlain: return wxString::Format("0x%02X", byte);
    }
    return wxString();
}
