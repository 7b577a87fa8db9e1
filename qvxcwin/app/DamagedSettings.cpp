/*
 * Tells damaged settings files from unreadable ones, moves the damaged ones aside and words the
 * messages. PrepareProfile runs the whole sequence for the profile: check, move, message. The
 * other functions can also be used singly by a loader that finds the damage itself.
 */
#include "qvxcwin/app/DamagedSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/err.h"
#include "common/file.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

constexpr int k_aside_names = 100;

wxString FileName(const std::string &path) { return wxString(path.c_str(), wxConvFile); }

}  // namespace

bool IsDamagedSettings(int code) {
    return code == ERR_INVALID_DATA || code == ERR_INVALID_PARAMETER || code == ERR_INTERNAL;
}

int CheckProfileFile(const std::string &path) {
    // O_NONBLOCK keeps the opening of a FIFO from waiting for a writer. The tests below use the
    // descriptor, so they concern the very file that was opened.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? 0 : errno == EISDIR ? ERR_INVALID_DATA : err_from_errno(errno);
    struct stat st;
    int rc = fstat(fd, &st) != 0 ? err_from_errno(errno) : 0;
    if (rc == 0 && (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > k_profile_max))
        rc = ERR_INVALID_DATA;
    close(fd);
    return rc;
}

int KeepDamagedFileAside(const std::string &path, std::string *aside) {
    std::string target;
    // Without this step the rename would move the link itself and leave the damaged file in place.
    int rc = file_resolve_link(path.c_str(), &target);
    if (rc != 0) return rc;
    for (int n = 1; n <= k_aside_names; n++) {
        const std::string name = target + (n == 1 ? ".damaged" : ".damaged-" + std::to_string(n));
        rc = file_move(target.c_str(), name.c_str());
        if (rc == 0) {
            *aside = name;
            return 0;
        }
        // Only a taken name leads to the next one, from ".damaged" over ".damaged-2" up to
        // ".damaged-100"; any other error ends the search. aside is set on success only.
        if (rc != ERR_ALREADY_EXISTS) return rc;
    }
    return ERR_ALREADY_EXISTS;
}

wxString DamagedSettingsText(const std::string &path, const std::string &aside) {
    wxString text = UnreadableSettingsText(path) + "\n\n";
    if (aside.empty())
        text += Tr("Program uruchamia się z ustawieniami domyślnymi; plik pozostaje bez zmian.");
    else
        text += wxString::Format(
            Tr("Uszkodzony plik zachowano jako %s; program uruchamia się z ustawieniami domyślnymi."),
            FileName(aside));
    return text;
}

wxString UnreadableSettingsText(const std::string &path) {
    return LoadString(5089) + Tr("\n\nPlik: ") + FileName(path);
}

bool PrepareProfile(const std::string &path) {
    const int rc = CheckProfileFile(path);
    // A profile that cannot be opened at all is the toolkit's to report.
    if (rc != ERR_INVALID_DATA) return true;
    std::string aside;
    // The message is shown in both cases; an empty aside selects the wording that the file stays
    // unchanged.
    const bool moved = KeepDamagedFileAside(path, &aside) == 0;
    const wxString text = DamagedSettingsText(path, moved ? aside : std::string());
    ShowErrorText(static_cast<uint32_t>(rc), &text);
    return moved;
}
