// Firmware images that the program carries, and the private temporary file
// through which one reaches the server library's loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FirmwareImage {
    const uint8_t *data = nullptr;
    size_t size = 0;
};

// The images linked into the program (TI-TXT text).
FirmwareImage Tq205FirmwareImage();
FirmwareImage Tq226FirmwareImage();

// The image written to "<name>_XXXXXX.fw" (mkstemps) in a fresh folder of
// its own (mode 0700) under $TMPDIR or /tmp; the file and its folder go
// when Remove is called or the object is destroyed, on every path.
class FirmwareTempFile {
public:
    FirmwareTempFile() = default;
    ~FirmwareTempFile() { Remove(); }
    FirmwareTempFile(const FirmwareTempFile &) = delete;
    FirmwareTempFile &operator=(const FirmwareTempFile &) = delete;

    // 0 when written; 501 when the image is missing or not of the expected
    // size; 502 when the file cannot be made, written or closed, or its
    // path does not fit the loader's 260-byte field.
    unsigned Write(const FirmwareImage &image, size_t expected_size, const char *name);
    const std::string &Path() const { return m_path; }
    void Remove();

private:
    std::string m_folder;
    std::string m_path;
};
