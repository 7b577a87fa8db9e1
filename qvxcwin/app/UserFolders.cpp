/*
 * Finds the program's own folder through /proc and settles on a configuration folder, which it
 * creates level by level. The base is tried in order: XDG_CONFIG_HOME, HOME, then the password
 * entry of the effective user; a relative path is refused at each stage.
 */
#include "qvxcwin/app/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/err.h"

std::string ProgramFolder() {
    char path[4096];
    // readlink writes no terminating zero, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = 0;
    std::string text(path);
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

int MakeFolders(const std::string &path, unsigned mode) {
    if (path.empty()) return ERR_PATH_NOT_FOUND;
    // Starts at 1 to skip a leading '/'. For "/a/b" the prefixes "/a" and "/a/b" are made, the
    // last one because i reaches the size.
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return err_from_errno(errno);
    }
    // EEXIST also comes from a plain file of that name, so the result is checked to be a folder.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return err_from_errno(errno);
    return S_ISDIR(st.st_mode) ? 0 : ERR_PATH_NOT_FOUND;
}

int UserConfigFolder(std::string &folder) {
    std::string base;
    const char *xdg = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules say.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char *home = getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            struct passwd *pw = getpwuid(geteuid());
            home = pw != nullptr ? pw->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/') return ERR_PATH_NOT_FOUND;
        base = std::string(home) + "/.config";
    }
    // Set before the folders are made, so the caller has the path even when that fails.
    folder = base + "/QELTRO/logger";
    return MakeFolders(folder, 0700);
}
