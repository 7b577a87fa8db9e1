// Calibration data files (".tqc"): one service memory block of one meter
// model, behind an ASCII tag and guarded by a CRC-16 over tag and data.
// No window code here: the calibration and Bluetooth service dialogs share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TqcKind {
    Tq231Panel,
    Tq231Probe,
    Tq241Panel,
    Tq246Panel,
    Tq246Probe,  // probe T2 or T3 alike
    Tq246Bluetooth,
    Tq251Panel,
    Tq251Probe,
    Tq251v2Panel,
    Tq251v2Probe,
    Tq251v2Bluetooth,
};

struct TqcLayout {
    TqcKind kind;
    std::string_view tag;  // compared byte for byte, case-sensitive
    size_t data_size;      // the block's bytes between tag and CRC
    size_t FileSize() const { return tag.size() + data_size + 2; }
};

const TqcLayout &TqcLayoutOf(TqcKind kind);
std::span<const TqcLayout> TqcLayouts();

enum class TqcResult {
    Ok,
    CannotCreate,  // "Wystąpił błąd przy próbie zapisu danych do pliku"
    CannotOpen,    // "Wystąpił błąd przy próbie dostępu do pliku"
    WrongSize,     // "Wystąpił błąd przy odczycie pliku - nieprawidłowa wielkość pliku"
    WrongData,     // "Nieprawidłowy plik - błędne dane" (tag or CRC)
};

// The CRC stored high byte first at the file's end: CRC-16/MODBUS
// parameters, from the 1-Wire update started at 0xFFFF.
uint16_t TqcCrc(std::span<const uint8_t> bytes);

// The file image of a block; data must hold exactly the kind's data size.
std::vector<uint8_t> TqcEncode(TqcKind kind, std::span<const uint8_t> data);
// Checks size, tag and CRC in that order. Only a file of exactly the kind's
// size is taken, so a longer file of another kind whose tag merely starts
// the same is refused. data is changed only on Ok.
TqcResult TqcDecode(TqcKind kind, std::span<const uint8_t> file, std::vector<uint8_t> &data);

// Whole files: the image goes to a temporary file beside the target, which
// replaces the target only once it is written, flushed and closed, so a
// failed save leaves no partial file. Reads never take more than the kind's
// size and one byte.
TqcResult TqcSave(TqcKind kind, const std::string &path, std::span<const uint8_t> data);
TqcResult TqcLoad(TqcKind kind, const std::string &path, std::vector<uint8_t> &data);

// The path with ".tqc" appended when the name has no extension.
std::string TqcPathWithExtension(const std::string &path);

// The Bluetooth kinds keep the service data's 121 bytes of text and its
// serial number, stored least significant byte first.
inline constexpr size_t kTqcBluetoothText = 121;
std::vector<uint8_t> TqcBluetoothData(std::span<const uint8_t, kTqcBluetoothText> text, uint16_t serial_number);
void TqcBluetoothSplit(std::span<const uint8_t> data, std::span<uint8_t, kTqcBluetoothText> text,
                       uint16_t &serial_number);
