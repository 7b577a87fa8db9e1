/*
 * Builds and checks the image of a calibration file: tag, data block, then two CRC bytes. Saving
 * goes through TqcEncode to an atomic write; loading reads the bytes and hands them to TqcDecode.
 * Both directions take tag and block size from one table, so they agree on the layout. Bad files
 * come back as a TqcResult, while a block of the wrong size or an unknown kind throws
 * std::invalid_argument. The Bluetooth helpers only join and split the block and touch no file.
 */
#include "TqcFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "common/crc16.h"
#include "common/file.h"

namespace {

// Tags differ in length, so the block's offset depends on the kind. Several kinds share a file
// size: tq231 and tq241 both give 5 + 64 + 2 = 71 bytes, and only the tag tells them apart.
constexpr TqcLayout kLayouts[] = {
    {TqcKind::Tq231Panel, "tq231", 64},
    {TqcKind::Tq231Probe, "tq23x", 48},
    {TqcKind::Tq241Panel, "tq241", 64},
    {TqcKind::Tq246Panel, "tq246", 64},
    {TqcKind::Tq246Probe, "tq246x", 48},
    {TqcKind::Tq246Bluetooth, "tq246b", kTqcBluetoothText + 2},
    {TqcKind::Tq251Panel, "tq251", 64},
    {TqcKind::Tq251Probe, "tq25x", 64},
    {TqcKind::Tq251v2Panel, "tq251v2", 64},
    {TqcKind::Tq251v2Probe, "tq251v2x", 128},
    {TqcKind::Tq251v2Bluetooth, "tq251v2b", kTqcBluetoothText + 2},
};

}  // namespace

std::span<const TqcLayout> TqcLayouts() { return kLayouts; }

// The reference points into the static table, so callers may keep it.
const TqcLayout &TqcLayoutOf(TqcKind kind) {
    for (const TqcLayout &layout : kLayouts)
        if (layout.kind == kind) return layout;
    throw std::invalid_argument("unknown calibration file kind");
}

uint16_t TqcCrc(std::span<const uint8_t> bytes) {
    uint16_t crc;
    crc16_init(&crc, 0xFFFF);
    for (uint8_t byte : bytes) crc16_1wire_update(&crc, byte);
    return crc;
}

std::vector<uint8_t> TqcEncode(TqcKind kind, std::span<const uint8_t> data) {
    const TqcLayout &layout = TqcLayoutOf(kind);
    if (data.size() != layout.data_size) throw std::invalid_argument("calibration block of the wrong size");
    std::vector<uint8_t> file(layout.FileSize());
    std::copy(layout.tag.begin(), layout.tag.end(), file.begin());
    std::copy(data.begin(), data.end(), file.begin() + static_cast<ptrdiff_t>(layout.tag.size()));
    const uint16_t crc = TqcCrc(std::span(file).first(file.size() - 2));
    // High byte first: a CRC of 0x1234 ends the file as 12 34.
    file[file.size() - 2] = static_cast<uint8_t>(crc >> 8);
    file[file.size() - 1] = static_cast<uint8_t>(crc);
    return file;
}

TqcResult TqcDecode(TqcKind kind, std::span<const uint8_t> file, std::vector<uint8_t> &data) {
    const TqcLayout &layout = TqcLayoutOf(kind);
    // Must come first: the tag comparison and the CRC indexes below rely on this length.
    if (file.size() != layout.FileSize()) return TqcResult::WrongSize;
    if (!std::equal(layout.tag.begin(), layout.tag.end(), file.begin())) return TqcResult::WrongData;
    const uint16_t crc = TqcCrc(file.first(file.size() - 2));
    if (file[file.size() - 2] != static_cast<uint8_t>(crc >> 8) || file[file.size() - 1] != static_cast<uint8_t>(crc))
        return TqcResult::WrongData;
    const auto begin = file.begin() + static_cast<ptrdiff_t>(layout.tag.size());
    data.assign(begin, begin + static_cast<ptrdiff_t>(layout.data_size));
    return TqcResult::Ok;
}

// A block of the wrong size throws in TqcEncode, before the target is touched.
TqcResult TqcSave(TqcKind kind, const std::string &path, std::span<const uint8_t> data) {
    const std::vector<uint8_t> file = TqcEncode(kind, data);
    return file_write_atomic(path.c_str(), file.data(), file.size(), 0) == 0 ? TqcResult::Ok : TqcResult::CannotCreate;
}

TqcResult TqcLoad(TqcKind kind, const std::string &path, std::vector<uint8_t> &data) {
    // Non-blocking open: a FIFO given as a file must not hang the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return TqcResult::CannotOpen;
    // The spare byte exposes a file that is too long: for a 71-byte kind, a longer file fills all
    // 72 and is refused as WrongSize instead of being cut to fit.
    std::vector<uint8_t> file(TqcLayoutOf(kind).FileSize() + 1);
    size_t got = 0;
    bool failed = false;
    // One read may return less than asked, so it repeats until the buffer is full or the file
    // ends.
    while (got < file.size()) {
        const ssize_t n = ::read(fd, file.data() + got, file.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // A directory, for one, opens but fails on its first read. After a later failure the bytes
    // already read are still decoded, and too few give WrongSize.
    if (failed && got == 0) return TqcResult::CannotOpen;
    file.resize(got);
    return TqcDecode(kind, file, data);
}

std::string TqcPathWithExtension(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // As file dialogs do with their default extension: a name with an
    // extension of its own keeps it.
    const size_t dot = name.find_last_of('.');
    // "a.bin" stays; "a", ".cal" and "a." get the suffix. Dots in directory names don't count.
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) return path;
    return path + ".tqc";
}

std::vector<uint8_t> TqcBluetoothData(std::span<const uint8_t, kTqcBluetoothText> text, uint16_t serial_number) {
    std::vector<uint8_t> data(text.begin(), text.end());
    // Low byte first, unlike the file's CRC: 0x1234 is stored as 34 12.
    data.push_back(static_cast<uint8_t>(serial_number));
    data.push_back(static_cast<uint8_t>(serial_number >> 8));
    return data;
}

void TqcBluetoothSplit(std::span<const uint8_t> data, std::span<uint8_t, kTqcBluetoothText> text,
                       uint16_t &serial_number) {
    // Checked before either output is written, and it keeps the two serial number indexes in
    // range.
    if (data.size() != kTqcBluetoothText + 2) throw std::invalid_argument("Bluetooth service data of the wrong size");
    std::copy_n(data.begin(), kTqcBluetoothText, text.begin());
    serial_number = static_cast<uint16_t>(data[kTqcBluetoothText] | data[kTqcBluetoothText + 1] << 8);
}
