#include "qvxcwin/devices/recorders/RecorderFirmware.h"

#include <cstdlib>
#include <unistd.h>

#include "common/file.h"
#include "common/records/tq205_records.h"

// The images come in as bytes of the program's own (the build puts the
// file named by QVX_TQ205_FIRMWARE and QVX_TQ226_FIRMWARE here).
#define QVX_INCBIN(symbol, file)                                            \
    __asm__(".section .rodata\n"                                            \
            ".balign 16\n"                                                  \
            ".global " #symbol "_start\n" #symbol "_start:\n"              \
            ".incbin \"" file "\"\n"                                       \
            ".global " #symbol "_end\n" #symbol "_end:\n"                  \
            ".previous\n");                                                 \
    extern "C" const uint8_t symbol##_start[];                              \
    extern "C" const uint8_t symbol##_end[];

QVX_INCBIN(qvx_tq205_firmware, QVX_TQ205_FIRMWARE)
QVX_INCBIN(qvx_tq226_firmware, QVX_TQ226_FIRMWARE)

FirmwareImage Tq205FirmwareImage() {
    return {qvx_tq205_firmware_start, static_cast<size_t>(qvx_tq205_firmware_end - qvx_tq205_firmware_start)};
}

FirmwareImage Tq226FirmwareImage() {
    return {qvx_tq226_firmware_start, static_cast<size_t>(qvx_tq226_firmware_end - qvx_tq226_firmware_start)};
}

unsigned FirmwareTempFile::Write(const FirmwareImage &image, size_t expected_size, const char *name) {
    Remove();
    if (image.data == nullptr || image.size != expected_size) return 501;
    const char *tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/qvx-firmware-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return 502;
    m_folder = folder;
    std::string path = folder + "/" + name + "_XXXXXX.fw";
    if (path.size() >= TQ205_PATH_SIZE) return 502;
    const int fd = mkstemps(path.data(), 3);
    if (fd < 0) return 502;
    m_path = path;
    const bool written = file_write_all(fd, image.data, image.size) == 0;
    const bool closed = close(fd) == 0;
    return written && closed ? 0 : 502;
}

void FirmwareTempFile::Remove() {
    if (!m_path.empty()) unlink(m_path.c_str());
    if (!m_folder.empty()) rmdir(m_folder.c_str());
    m_path.clear();
    m_folder.clear();
}
