// The Bluetooth service data as shown and as kept in a calibration file,
// apart from the dialog: a file is read through these alone.
#include <cstring>
#include <span>

#include "qvxcwin/devices/meters/MeterServiceBluetooth.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"

// Ok falls out of the switch to the empty string, which Load and Save hand on as their sign of
// success.
wxString TqcResultMessage(TqcResult result) {
    switch (result) {
    case TqcResult::Ok: break;
    case TqcResult::CannotCreate: return Tr("Wystąpił błąd przy próbie zapisu danych do pliku");
    case TqcResult::CannotOpen: return Tr("Wystąpił błąd przy próbie dostępu do pliku");
    case TqcResult::WrongSize:
        return Tr("Wystąpił błąd przy odczycie pliku - nieprawidłowa wielkość pliku");
    case TqcResult::WrongData: return Tr("Nieprawidłowy plik - błędne dane");
    }
    return wxString();
}

MeterServiceBluetooth::MeterServiceBluetooth(TqcKind kind, std::vector<uint8_t> block)
    : m_kind(kind), m_block(std::move(block)) {
    // Fixes the length at 124 whatever was passed in: a shorter block is filled with zeros, a
    // longer one cut. The other methods index and span the block without checking its size again.
    m_block.resize(k_block_size);
}

wxString MeterServiceBluetooth::DataText() const {
    const auto *text = reinterpret_cast<const char *>(m_block.data());
    // The length is bounded because a text that fills its whole field has no NUL, and an unbounded
    // search would run on into the bytes after it.
    return FromCp1250(std::string(text, strnlen(text, kTqcBluetoothText)));
}

wxString MeterServiceBluetooth::SerialText() const {
    // The low byte comes first, and the shift binds tighter than the OR: bytes 0x34, 0x12 give
    // 0x1234, shown as 4660.
    return wxString::Format("%u", static_cast<unsigned>(m_block[k_serial_at] | m_block[k_serial_at + 1] << 8));
}

wxString MeterServiceBluetooth::SourceText() const {
    return Tr(m_fromFile ? "Dane pochodzą z pliku" : N_("Dane pochodzą z panelu"));
}

wxString MeterServiceBluetooth::Load(const std::string &path) {
    std::vector<uint8_t> data;
    // The file is read into a local vector, so a failure returns before the block or the source
    // flag is touched.
    const TqcResult result = TqcLoad(m_kind, path, data);
    if (result != TqcResult::Ok) return TqcResultMessage(result);
    uint16_t serial = 0;
    TqcBluetoothSplit(data, std::span<uint8_t, kTqcBluetoothText>(m_block.data(), kTqcBluetoothText), serial);
    // The byte between text and serial number is not in the file: it stays.
    m_block[k_serial_at] = static_cast<uint8_t>(serial);
    m_block[k_serial_at + 1] = static_cast<uint8_t>(serial >> 8);
    // Nothing sets this back, so the source text names the file for the rest of the model's life.
    m_fromFile = true;
    return wxString();
}

// Takes the text and serial number from the block as it stands, whether it came from the meter or
// from an earlier load, and leaves the source flag alone.
wxString MeterServiceBluetooth::Save(const std::string &path) const {
    const uint16_t serial = static_cast<uint16_t>(m_block[k_serial_at] | m_block[k_serial_at + 1] << 8);
    const std::vector<uint8_t> data =
        TqcBluetoothData(std::span<const uint8_t, kTqcBluetoothText>(m_block.data(), kTqcBluetoothText), serial);
    return TqcResultMessage(TqcSave(m_kind, path, data));
}
