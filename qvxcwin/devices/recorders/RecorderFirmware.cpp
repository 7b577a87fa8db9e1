/*
 * Finds the firmware image for a recorder and carries it to the device as a temporary file.
 * RecorderFirmwareImage prefers a file installed by the user, cached until it changes on disk, and
 * falls back to the bytes linked into the program. LoadRecorderFirmware runs the whole update: it
 * checks the device, turns down a placeholder, asks the user, has FirmwareTempFile write the image
 * and sends the file's path in the request. The table k_images ties each kind to its file name and
 * its built-in image.
 */
#include "qvxcwin/devices/recorders/RecorderFirmware.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <iterator>
#include <vector>

#include <wx/config.h>

#include "common/file.h"
#include "common/records/tq205_records.h"
#include "common/records/tq423_records.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/app/UserFolders.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

// The images come in as bytes of the program's own (the build puts the
// files named by QVX_TQ205_FIRMWARE and the like here).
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
QVX_INCBIN(qvx_tq237_firmware, QVX_TQ237_FIRMWARE)
QVX_INCBIN(qvx_tq423_firmware, QVX_TQ423_FIRMWARE)

FirmwareImage Tq205FirmwareImage() {
    // The linked bytes carry no length of their own; it is the distance between the two labels
    // around them.
    return {qvx_tq205_firmware_start, static_cast<size_t>(qvx_tq205_firmware_end - qvx_tq205_firmware_start)};
}

FirmwareImage Tq226FirmwareImage() {
    return {qvx_tq226_firmware_start, static_cast<size_t>(qvx_tq226_firmware_end - qvx_tq226_firmware_start)};
}

FirmwareImage Tq237FirmwareImage() {
    return {qvx_tq237_firmware_start, static_cast<size_t>(qvx_tq237_firmware_end - qvx_tq237_firmware_start)};
}

FirmwareImage Tq423FirmwareImage() {
    return {qvx_tq423_firmware_start, static_cast<size_t>(qvx_tq423_firmware_end - qvx_tq423_firmware_start)};
}

namespace {

// The first bytes of every placeholder image the build makes (at 0x4400).
constexpr char k_placeholder_mark[] = "QVX PLACEHOLDER: NOT A FIRMWARE ";

// The built-in image is reached through a function, since its size comes from linker symbols and
// could not stand in a constexpr table.
struct KnownImage {
    const char *kind;
    const char *file;
    FirmwareImage (*built_in)();
};

constexpr KnownImage k_images[] = {
    {"TQ205", "tq205_current.txt", Tq205FirmwareImage},
    {"TQ226", "tq226_current.txt", Tq226FirmwareImage},
    {"TQ237", "tq237_current.txt", Tq237FirmwareImage},
    {"TQ423", "tq423_current.txt", Tq423FirmwareImage},
};

// The match is exact and case-sensitive; null or an unknown kind gives null, which the callers
// turn into an empty path or image.
const KnownImage *find_image(const char *kind) {
    for (const KnownImage &image : k_images)
        if (kind != nullptr && strcmp(image.kind, kind) == 0) return &image;
    return nullptr;
}

// An installed file, read again only when it changes.
struct InstalledFile {
    std::string path;
    // No real file has size -1, so a fresh entry never matches and is read on first use.
    off_t size = -1;
    struct timespec changed = {};
    std::vector<uint8_t> bytes;
};

// Larger than any image for the flash of these recorders.
constexpr off_t k_installed_max = 4 << 20;

}  // namespace

// A non-empty profile entry wins over the default folder. Get(false) only looks for an existing
// configuration and does not create one. The path is not checked for existence here.
std::string RecorderFirmwarePath(const char *kind) {
    const KnownImage *known = find_image(kind);
    if (known == nullptr) return std::string();
    if (wxConfigBase *profile = wxConfigBase::Get(false)) {
        const wxString named = profile->Read(wxString("/Firmware/") + kind, wxString());
        if (!named.empty()) return named.utf8_string();
    }
    std::string folder;
    return UserConfigFolder(folder) == 0 ? folder + "/firmware/" + known->file : std::string();
}

// For an installed file the result points into the static cache, so it holds only until a later
// call for the same kind finds the file changed or gone.
FirmwareImage RecorderFirmwareImage(const char *kind) {
    const KnownImage *known = find_image(kind);
    if (known == nullptr) return {};
    // One slot for each row of k_images, picked by the row's position in the table.
    static InstalledFile files[std::size(k_images)];
    InstalledFile &file = files[known - k_images];
    const std::string path = RecorderFirmwarePath(kind);
    struct stat st;
    // Anything but a regular file of at most 4 << 20 = 4194304 bytes counts as not installed. The
    // slot is emptied too, so a file that comes back is read afresh.
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > k_installed_max) {
        file = InstalledFile();
        return known->built_in();
    }
    if (file.path != path || file.size != st.st_size || file.changed.tv_sec != st.st_mtim.tv_sec ||
        file.changed.tv_nsec != st.st_mtim.tv_nsec) {
        std::string bytes;
        file = InstalledFile();
        if (file_read_all(path.c_str(), &bytes) == 0) file.bytes.assign(bytes.begin(), bytes.end());
        // The path, size and time are stored even when the read failed. The empty bytes then lead
        // to the built-in image, and the file is not tried again until one of the three changes.
        file.path = path;
        file.size = st.st_size;
        file.changed = st.st_mtim;
    }
    if (file.bytes.empty()) return known->built_in();
    // The true marks the image as installed, which frees it from the size check in
    // FirmwareTempFile::Write.
    return {file.bytes.data(), file.bytes.size(), true};
}

// Reads the image as TI-TXT text and compares its first data bytes with the mark, skipping white
// space between them. Each step checks the remaining length first, because the image has no
// terminating zero.
bool IsPlaceholderFirmware(const FirmwareImage &image) {
    if (image.data == nullptr) return false;
    const char *p = reinterpret_cast<const char *>(image.data);
    const char *end = p + image.size;
    auto skip_space = [&] {
        while (p < end && isspace(static_cast<unsigned char>(*p))) ++p;
    };
    // "@4400", then the first data bytes.
    skip_space();
    if (end - p < 5 || strncmp(p, "@4400", 5) != 0) return false;
    p += 5;
    // The bound leaves out the mark's terminating zero: sizeof is 33, so 32 bytes are compared. A
    // placeholder's data begins "51 56 58", the hex digits of "QVX".
    for (size_t i = 0; i + 1 < sizeof k_placeholder_mark; ++i) {
        skip_space();
        if (end - p < 2 || !isxdigit(static_cast<unsigned char>(p[0])) || !isxdigit(static_cast<unsigned char>(p[1])))
            return false;
        const unsigned value = static_cast<unsigned>(strtoul(std::string(p, 2).c_str(), nullptr, 16));
        if (value != static_cast<unsigned char>(k_placeholder_mark[i])) return false;
        p += 2;
    }
    return true;
}

std::string NoFirmwareText(const char *kind) {
    const std::string path = RecorderFirmwarePath(kind);
    // Three texts around the path and the setting's name, each translated.
    return (Tr("Program nie ma obrazu oprogramowania producenta dla tego rejestratora: wbudowany obraz jest "
               "tylko zastępczy i nie może zostać wgrany do urządzenia.\n\n"
               "Aby zaktualizować oprogramowanie, umieść obraz producenta (plik TI-TXT) jako:\n") +
            wxString::FromUTF8(path) + Tr("\n(inny plik można wskazać w ustawieniu Firmware/") + kind +
            Tr(" pliku logger.conf) i wybierz ponownie \"Aktualizacja oprogramowania urządzenia\"."))
        .utf8_string();
}

// Returns 0 or the number of a message for the user. Remove comes first, so an object can be used
// again without leaving its earlier file behind.
unsigned FirmwareTempFile::Write(const FirmwareImage &image, size_t expected_size, const char *name) {
    Remove();
    if (image.data == nullptr || image.size == 0 || (!image.installed && image.size != expected_size)) return 501;
    const char *tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/qvx-firmware-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return 502;
    // Noted at once, so that the failures below still leave Remove a folder to delete. mkdtemp has
    // by now replaced the X's in the string with the real name.
    m_folder = folder;
    std::string path = folder + "/" + name + "_XXXXXX.fw";
    // The field must also hold the terminating zero, so a path may have at most TQ205_PATH_SIZE -
    // 1 characters. mkstemps does not change the length.
    if (path.size() >= TQ205_PATH_SIZE) return 502;
    // The 3 is the length of the ".fw" suffix that mkstemps must leave alone.
    const int fd = mkstemps(path.data(), 3);
    if (fd < 0) return 502;
    m_path = path;
    const bool written = file_write_all(fd, image.data, image.size) == 0;
    // Closed in a statement of its own, so the descriptor is released even after a failed write.
    const bool closed = close(fd) == 0;
    return written && closed ? 0 : 502;
}

// The file goes before the folder, as rmdir removes only an empty one. Clearing the names makes a
// second call, such as the destructor's, do nothing.
void FirmwareTempFile::Remove() {
    if (!m_path.empty()) unlink(m_path.c_str());
    if (!m_folder.empty()) rmdir(m_folder.c_str());
    m_path.clear();
    m_folder.clear();
}

bool LoadRecorderFirmware(CDeviceModel &device, const FirmwareUpdate &update,
                          const std::function<bool()> &current, const std::function<bool()> &busy) {
    // Asked before current(), but a lost link does not end the update: it only replaces the busy
    // check with a question to the user.
    const bool linked = device.CheckCommunication();
    if (current()) return device.Tell(kRecorderFirmwareCurrent);
    if (linked) {
        if (busy()) return device.Tell(update.busy);
    } else {
        // Without a link nobody knows whether it records: the user decides.
        if (MessageBox(LoadString(k_string_update_unlinked), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) !=
            wxID_YES)
            return false;
    }
    // Filler bytes in place of the maker's image never reach a recorder.
    const FirmwareImage image = RecorderFirmwareImage(update.kind);
    if (IsPlaceholderFirmware(image)) {
        MessageBox(wxString::FromUTF8(NoFirmwareText(update.kind)), wxOK | wxICON_ERROR);
        return false;
    }
    if (!device.Ask(update.question, wxICON_ERROR)) return false;

    FirmwareTempFile file;
    // Any number but 0 is the message to show; the destructor then removes whatever was made.
    if (const unsigned message = file.Write(image, update.size, update.file)) return device.Tell(message);
    static_assert(sizeof(tq205_firmware_path_t) == TQ205_PATH_SIZE &&
                      sizeof(tq423_firmware_path_t) == TQ205_PATH_SIZE,
                  "one path field for every loader");
    // The request takes the whole field, so the bytes after the path are zeros. Write has already
    // refused a path that would be cut here.
    char path[TQ205_PATH_SIZE] = {};
    snprintf(path, sizeof path, "%s", file.Path().c_str());
    const bool ok = device.Send({update.request, 499, path, sizeof path, update.marshal_path});
    // Only after Send has returned, because the request carries the file's path and not its bytes.
    file.Remove();
    return ok;
}
