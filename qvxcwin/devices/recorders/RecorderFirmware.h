// Firmware images that the program carries, and the private temporary file
// through which one reaches the server library's loader.
//
// What the four recorders with updates (TQ-205, TQ-226, TQ-237, TQ-423)
// share: the images built in
// (placeholders unless the tree has the maker's), the image installed from
// the settings folder or the profile, the private temporary file, and
// LoadRecorderFirmware, the update up to the device's restart (link check,
// current firmware, busy device, placeholder, warning, file, request) over a
// model's FirmwareUpdate (kind, size, file name, warning, request, path
// marshaller). What follows the restart is the class's own: the TQ-205's
// clock after 6 s; the twins' clock after 3 s, then the TQ-237's warning
// (firmware_done) or the hub's zero alarm block (firmware_clears_alarms).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"

class CDeviceModel;

struct FirmwareImage {
    const uint8_t *data = nullptr;
    size_t size = 0;
    // Read from a file the user installed (the maker's image, or a test
    // image for the simulated boot loader): of a size of its own.
    bool installed = false;
};

// The images linked into the program (TI-TXT text).
FirmwareImage Tq205FirmwareImage();
FirmwareImage Tq226FirmwareImage();
FirmwareImage Tq237FirmwareImage();
FirmwareImage Tq423FirmwareImage();

// The image for a recorder of the kind ("TQ205", "TQ226", "TQ237",
// "TQ423"): the file
// installed where RecorderFirmwarePath says, when there is one, else the
// one linked in.
FirmwareImage RecorderFirmwareImage(const char *kind);
// The file the profile names under "Firmware/<kind>", by default
// "firmware/tq205_current.txt" (or tq226_..., tq237_..., tq423_...) in the user's configuration
// folder; empty for a kind without an image.
std::string RecorderFirmwarePath(const char *kind);
// Whether the image is the placeholder the build makes when the tree has
// no image of the maker's: filler bytes that must never reach a recorder.
bool IsPlaceholderFirmware(const FirmwareImage &image);
// What the update command says instead of loading a placeholder: no image
// of the maker's is installed, and where to put one.
std::string NoFirmwareText(const char *kind);

// The image written to "<name>_XXXXXX.fw" (mkstemps) in a fresh folder of
// its own (mode 0700) under $TMPDIR or /tmp; the file and its folder go
// when Remove is called or the object is destroyed, on every path.
class FirmwareTempFile {
public:
    FirmwareTempFile() = default;
    ~FirmwareTempFile() { Remove(); }
    FirmwareTempFile(const FirmwareTempFile &) = delete;
    FirmwareTempFile &operator=(const FirmwareTempFile &) = delete;

    // 0 when written; 501 when the image is missing or (built in) not of
    // the expected size; 502 when the file cannot be made, written or closed, or its
    // path does not fit the loader's 260-byte field.
    unsigned Write(const FirmwareImage &image, size_t expected_size, const char *name);
    const std::string &Path() const { return m_path; }
    void Remove();

private:
    std::string m_folder;
    std::string m_path;
};

// A model's firmware update.
struct FirmwareUpdate {
    const char *kind;      // the image's kind ("TQ205")
    size_t size;           // the size of the image built in
    const char *file;      // the temporary file's name ("tq205_current")
    unsigned question;     // the warning asked before the transfer
    uint32_t request;      // takes the file's path in 260 bytes
    qvxc_marshal_fn marshal_path;
    unsigned busy = kRecorderFirmwareBusy;  // the refusal of a busy device, saying why
};

// The update up to the device's restart: the link check (a device that no
// longer answers its polls may still take an image), the refusal of
// current firmware, of a busy device (without a link the user says whether
// it is busy) and of a placeholder, the warning, the temporary file and
// the request. True when the device took the image; the file is gone
// either way.
bool LoadRecorderFirmware(CDeviceModel &device, const FirmwareUpdate &update,
                          const std::function<bool()> &current, const std::function<bool()> &busy);
