/*
 * File and folder operations over POSIX calls, reporting failures as ERR_ codes mostly taken from
 * errno. Since cleanup calls can change errno, the code is fetched before closing or unlinking, or
 * errno is saved around them. Whole-file replacement goes through a temporary file beside the
 * destination and a rename, so readers see the old content or the new. For atomic saves,
 * file_atomic_begin makes that temporary file, the caller writes to it, and file_atomic_commit or
 * file_atomic_abort ends the save; leftovers of killed processes are recognised by the process
 * number in their names.
 */
#include "common/file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <atomic>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/cstr.h"
#include "common/err.h"

namespace {

int sys_error() { return err_from_system(); }

// Keeps errno across cleanup calls that may change it.
struct ErrnoKeeper {
    int saved = errno;
    ~ErrnoKeeper() { errno = saved; }
};

// lstat, not stat, so a symbolic link fails the folder test even when it leads to a proper folder.
// Any group or other permission bit fails too: 0700 passes, 0750 does not.
bool private_folder_ok(const char *path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0077) == 0;
}

// A folder only this user can enter: under $XDG_RUNTIME_DIR when that is
// the user's own, else a fresh mkdtemp folder for the process.
std::mutex g_temp_mutex;
std::string g_temp_folder;

// The choice is made once and then reused for the life of the process. The lock covers the whole
// search, so two threads starting together cannot create two folders.
int temp_folder(std::string *out) {
    std::lock_guard<std::mutex> lock(g_temp_mutex);
    if (g_temp_folder.empty()) {
        const char *runtime = getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr && *runtime == '/' && private_folder_ok(runtime)) {
            std::string folder = std::string(runtime) + "/qvx";
            // An existing folder is accepted only for now; the check that follows decides whether
            // it is private. If it is not, the mkdtemp branch is taken.
            if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return sys_error();
            if (private_folder_ok(folder.c_str())) g_temp_folder = folder;
        }
        if (g_temp_folder.empty()) {
            const char *tmp = getenv("TMPDIR");
            std::string tmpl = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/qvx-XXXXXX";
            if (mkdtemp(tmpl.data()) == nullptr) return sys_error();
            g_temp_folder = tmpl;
        }
    }
    *out = g_temp_folder;
    return 0;
}

int copy_fd(int in, int out) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return sys_error();
        }
        // write may take fewer bytes than asked, so the rest is offered again from where it
        // stopped. EINTR before anything was written simply repeats the call.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return sys_error();
            }
            done += w;
        }
    }
}

// Copies source into a new file made with open_flags (and, for a
// replacement, the temporary name beside the destination).
int copy_into(const char *source, const char *target, int open_flags) {
    int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return sys_error();
    struct stat st;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        int rc = S_ISDIR(st.st_mode) ? ERR_ACCESS_DENIED : sys_error();
        close(in);
        return rc;
    }
    int out = open(target, O_WRONLY | O_CREAT | O_CLOEXEC | open_flags, st.st_mode & 07777);
    if (out < 0) {
        int rc = sys_error();
        close(in);
        return rc;
    }
    int rc = copy_fd(in, out);
    if (rc == 0 && fsync(out) != 0) rc = sys_error();
    // close can be the first to report a failed write, so its result counts, but an earlier error
    // is kept as the more telling one.
    if (close(out) != 0 && rc == 0) rc = sys_error();
    close(in);
    if (rc != 0) unlink(target);
    return rc;
}

}  // namespace

// Opens nothing yet and returns 0 even for a missing folder; that error comes from the first
// dir_next. search->pattern must hold at least FILE_PATH_MAX bytes.
int dir_open(dir_search_t *search, const char *folder) {
    char pattern[FILE_PATH_MAX];
    cstr_format(pattern, sizeof pattern, "%s/*", folder);
    memcpy(search->pattern, pattern, sizeof pattern);
    search->handle = nullptr;
    search->name[0] = '\0';
    return 0;
}

// The end of the folder is a return of 0 with *name NULL. The entries "." and ".." are passed on
// like others, and the name stays valid only until the next call on this search.
int dir_next(dir_search_t *search, const char **name) {
    *name = nullptr;
    if (search->handle == nullptr) {
        // The pattern is the folder followed by "/*"; "/*" alone is the root.
        size_t len = strlen(search->pattern);
        if (len >= 2 && strcmp(search->pattern + len - 2, "/*") == 0) len -= 2;
        std::string folder(search->pattern, len == 0 ? 1 : len);
        DIR *d = opendir(folder.c_str());
        if (d == nullptr) return sys_error();
        search->handle = d;
    }
    // readdir returns NULL both at the end and on failure; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    struct dirent *e = readdir(static_cast<DIR *>(search->handle));
    if (e == nullptr) return errno == 0 ? 0 : sys_error();
    cstr_copy(search->name, e->d_name, sizeof search->name);
    *name = search->name;
    return 0;
}

// May be called repeatedly. The pattern is kept, so a dir_next afterwards starts the search again
// from the beginning.
int dir_close(dir_search_t *search) {
    if (search->handle != nullptr) closedir(static_cast<DIR *>(search->handle));
    search->handle = nullptr;
    return 0;
}

// stat follows links, so a link whose target is missing counts as not existing.
bool file_exists(const char *path, unsigned flags) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    if (flags & FILE_EXISTS_WRITABLE) {
        // Read-only means no write permission bit, even for root.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path, W_OK) != 0) return false;
    }
    return true;
}

int file_copy(const char *source, const char *destination) {
    // Into a temporary file beside the destination, then renamed over it.
    std::string tmp = std::string(destination) + ".XXXXXX";
    // mkstemp reserves a unique name in the destination's folder, which keeps the later rename
    // within one file system.
    int fd = mkstemp(tmp.data());
    if (fd < 0) return sys_error();
    close(fd);
    int rc = copy_into(source, tmp.c_str(), O_TRUNC);
    if (rc != 0) {
        unlink(tmp.c_str());
        return rc;
    }
    if (rename(tmp.c_str(), destination) != 0) {
        rc = sys_error();
        ErrnoKeeper keep;
        unlink(tmp.c_str());
    }
    return rc;
}

int file_move(const char *source, const char *destination) {
    // RENAME_NOREPLACE makes the check for an existing destination and the move one step, so a
    // file created in between is not overwritten.
    if (renameat2(AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EXDEV) return sys_error();
    // Across file systems: copy to a new file (never over one), then delete.
    int rc = copy_into(source, destination, O_EXCL);
    if (rc != 0) return rc;
    if (unlink(source) != 0) return sys_error();
    return 0;
}

int file_delete(const char *path) {
    struct stat st;
    // lstat looks at the path itself, so a link to a folder is not refused: the link is removed
    // and the folder stays.
    if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) return ERR_ACCESS_DENIED;
    return unlink(path) == 0 ? 0 : sys_error();
}

// Any failure to open is reported as ERR_FILE_NOT_FOUND, whatever errno says. *size is written
// only on success.
int file_size(const char *path, uint64_t *size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ERR_FILE_NOT_FOUND;
    off_t end = lseek(fd, 0, SEEK_END);
    int rc = end < 0 ? sys_error() : 0;
    close(fd);
    if (rc == 0) *size = static_cast<uint64_t>(end);
    return rc;
}

int file_temp_name(char *name, size_t size, const char *prefix) {
    if (name == nullptr || size == 0 || prefix == nullptr || strchr(prefix, '/') != nullptr)
        return ERR_INVALID_PARAMETER;
    std::string folder;
    int rc = temp_folder(&folder);
    if (rc != 0) return rc;
    // A prefix with a dot is taken as the complete file name: "a.txt" gives FOLDER/a.txt and no
    // file is created. Without a dot, "a" gets six random characters and the empty file is left in
    // place to reserve the name.
    if (strchr(prefix, '.') != nullptr) {
        cstr_format(name, size, "%s/%s", folder.c_str(), prefix);
        return 0;
    }
    std::string tmpl = folder + "/" + prefix + "XXXXXX";
    if (tmpl.size() >= size) return ERR_FILENAME_EXCED_RANGE;
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return sys_error();
    close(fd);
    cstr_copy(name, tmpl.c_str(), size);
    return 0;
}

// Creates missing parents by recursion. For "a/b/c" with only "a" present, the first mkdir fails
// with ENOENT, the call for "a/b" succeeds, and the second mkdir makes "c". EEXIST counts as
// success, which also covers another process creating the folder at the same moment.
int dir_create(const char *path) {
    if (path == nullptr || *path == '\0') return ERR_INVALID_PARAMETER;
    if (mkdir(path, 0777) == 0 || errno == EEXIST) return 0;
    if (errno != ENOENT) return err_errno_to_system(errno);
    char parent[FILE_PATH_MAX];
    cstr_copy(parent, path, sizeof parent);
    char *slash = strrchr(parent, '/');
    if (slash == nullptr) return ERR_FILE_NOT_FOUND;
    if (slash == parent) return ERR_PATH_NOT_FOUND;  // the root itself is missing
    *slash = '\0';
    int rc = dir_create(parent);
    if (rc != 0) return rc;
    if (mkdir(path, 0777) == 0 || errno == EEXIST) return 0;
    return sys_error();
}

// Uses -1 because 0 is a valid descriptor. It releases nothing, so it is for a map that is not
// open; file_map_close relies on these values to know what there is to release.
void file_map_zero(file_map_t *map) {
    map->fd = -1;
    map->size = 0;
    map->data = nullptr;
}

int file_map_open(file_map_t *map, const char *path, int writable) {
    file_map_zero(map);
    int fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return sys_error();
    map->fd = fd;
    // No other open of the file may use it meanwhile.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int rc = errno == EWOULDBLOCK ? ERR_SHARING_VIOLATION : sys_error();
        file_map_close(map);
        return rc;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int rc = sys_error();
        file_map_close(map);
        return rc;
    }
    map->size = static_cast<uint64_t>(st.st_size);
    // mmap rejects a length of 0, so an empty file succeeds with a NULL view and its descriptor,
    // and thus the lock, held.
    if (map->size == 0) return 0;  // nothing to map; the view stays NULL
    void *view = mmap(nullptr, map->size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        int rc = sys_error();
        file_map_close(map);
        return rc;
    }
    map->data = view;
    return 0;
}

void *file_map_data(const file_map_t *map) { return map->data; }
uint64_t file_map_size(const file_map_t *map) { return map->size; }

int file_map_close(file_map_t *map) {
    if (map->data != nullptr) munmap(map->data, map->size);
    if (map->fd >= 0) close(map->fd);
    file_map_zero(map);
    return 0;
}

// Loops because write may accept only part of the data. A size of 0 returns success without
// calling write.
int file_write_all(int fd, const void *data, size_t size) {
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return sys_error();
        if (n == 0) return ERR_DISK_FULL;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int file_read_all(const char *path, std::string *bytes, size_t limit) {
    if (path == nullptr || bytes == nullptr) return ERR_INVALID_PARAMETER;
    bytes->clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return sys_error();
    int rc = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) rc = sys_error();
        if (n <= 0) break;
        // The size read so far never exceeds limit, so the subtraction cannot wrap. With a limit
        // of 10, a file of 10 bytes is accepted and one of 11 gives ERR_FILE_TOO_LARGE with bytes
        // emptied.
        if (static_cast<size_t>(n) > limit - bytes->size()) {
            rc = ERR_FILE_TOO_LARGE;
            break;
        }
        bytes->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (rc != 0) bytes->clear();
    return rc;
}

// Follows links one by one up to a path that is not a link. A path that does not exist is also a
// valid result, so a save can create a new file, even through a dangling link.
int file_resolve_link(const char *path, std::string *target) {
    if (path == nullptr || *path == 0 || target == nullptr) return ERR_INVALID_PARAMETER;
    std::string current = path;
    // As the kernel does, give up on a chain that long: it is a loop.
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = current;
            return 0;
        }
        // Some file systems report size 0 for links, hence PATH_MAX. The extra byte makes
        // truncation visible: a link that grew since lstat fills the buffer completely and is
        // refused below.
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n < 0) return sys_error();
        if (static_cast<size_t>(n) >= link.size()) return ERR_FILENAME_EXCED_RANGE;
        link.resize(static_cast<size_t>(n));
        if (link.empty()) return ERR_FILE_NOT_FOUND;
        if (link[0] != '/') {
            size_t slash = current.rfind('/');
            // A relative link counts from the folder holding it: "dir/a" pointing to "b" becomes
            // "dir/b".
            link = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
        current = link;
    }
    errno = ELOOP;
    return sys_error();
}

namespace {

// The decimal number of text[begin, end), without a sign or a leading
// zero; false when that is not what it holds or it exceeds most.
bool plain_number(const std::string &text, size_t begin, size_t end, unsigned long long most,
                  unsigned long long *value) {
    // Nineteen digits at most, since 9999999999999999999 still fits in 64 bits and the sum below
    // cannot overflow. "0" passes but "07" does not, because the names are written without leading
    // zeros.
    if (begin >= end || end - begin > 19 || (text[begin] == '0' && end - begin > 1)) return false;
    unsigned long long n = 0;
    for (size_t i = begin; i < end; i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (n > most) return false;
    *value = n;
    return true;
}

// The process of a temporary file named ".NAME.PID.N.tmp" (0 for any other
// name), and in *target its NAME.
pid_t temp_owner(const std::string &entry, std::string *target) {
    constexpr size_t kTail = 4;  // ".tmp"
    if (entry.size() < 1 + 1 + 2 + 2 + kTail || entry[0] != '.' ||
        entry.compare(entry.size() - kTail, kTail, ".tmp") != 0)
        return 0;
    const size_t counter_end = entry.size() - kTail;
    const size_t counter_dot = entry.rfind('.', counter_end - 1);
    if (counter_dot == std::string::npos || counter_dot == 0) return 0;
    const size_t pid_dot = entry.rfind('.', counter_dot - 1);
    if (pid_dot == std::string::npos || pid_dot <= 1) return 0;
    unsigned long long counter = 0, pid = 0;
    if (!plain_number(entry, counter_dot + 1, counter_end, UINT_MAX, &counter) ||
        !plain_number(entry, pid_dot + 1, counter_dot, INT_MAX, &pid) || pid == 0)
        return 0;
    *target = entry.substr(1, pid_dot - 1);
    return static_cast<pid_t>(pid);
}

// A process that exists, ours or another user's.
bool process_alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// The temporary files of dead processes in folder ("" for the current
// one), for the target named only (empty: any).
void sweep_temps(const std::string &folder, const std::string &only) {
    ErrnoKeeper keep;
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    const int fd = dirfd(dir);
    std::string target;
    while (const struct dirent *e = readdir(dir)) {
        const std::string entry = e->d_name;
        const pid_t pid = temp_owner(entry, &target);
        if (pid == 0 || (!only.empty() && target != only)) continue;
        // A link or anything but a plain file of ours is someone else's.
        struct stat st;
        // Checked and deleted relative to the open folder, so both act in the same folder even if
        // its path is renamed meanwhile.
        if (fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        if (!process_alive(pid)) unlinkat(fd, entry.c_str(), 0);
    }
    closedir(dir);
}

}  // namespace

void file_atomic_sweep(const char *folder) {
    if (folder != nullptr && *folder != 0) sweep_temps(folder, std::string());
}

// On failure fd is -1 and temp is empty, so a following abort has nothing to undo. On success the
// caller owns both until commit or abort.
int file_atomic_begin(file_atomic_t *f, const char *path, unsigned flags) {
    if (f == nullptr) return ERR_INVALID_PARAMETER;
    f->fd = -1;
    f->temp.clear();
    if (int rc = file_resolve_link(path, &f->target); rc != 0) return rc;
    struct stat old;
    const bool exists = stat(f->target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return ERR_ACCESS_DENIED;
    // rename needs write permission on the folder only, so without this check a read-only file
    // would be replaced.
    if (exists && access(f->target.c_str(), W_OK) != 0) return sys_error();
    const mode_t mode = (flags & FILE_ATOMIC_PRIVATE) != 0 ? 0600 : 0666;
    // A hidden name beside the target, on its file system, so the rename is
    // one step; O_EXCL never reuses a file someone else made.
    const size_t slash = f->target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : f->target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? f->target : f->target.substr(slash + 1);
    // An earlier save of this file that was killed midway left its
    // temporary file; nothing else would ever remove it.
    if (!name.empty()) sweep_temps(folder, name);
    // Shared by all threads of the process, so simultaneous saves of one file get different names.
    // A name already taken moves on to the next number, up to 100 times.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".%d.%u.tmp", static_cast<int>(getpid()), counter++);
        std::string temp = folder + "." + name + suffix;
        int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return sys_error();
        // The mode given to open is reduced by the umask; setting it again gives the replacement
        // exactly the permission bits of the file it replaces.
        if (exists && fchmod(fd, old.st_mode & 07777) != 0) {
            int rc = sys_error();
            close(fd);
            unlink(temp.c_str());
            return rc;
        }
        f->fd = fd;
        f->temp = std::move(temp);
        return 0;
    }
    return ERR_ALREADY_EXISTS;
}

// Can be called more than once, and after a commit, since temp is empty by then. errno is kept so
// the caller can still report the failure that led here.
void file_atomic_abort(file_atomic_t *f) {
    if (f == nullptr) return;
    ErrnoKeeper keep;
    if (f->fd >= 0) close(f->fd);
    f->fd = -1;
    if (!f->temp.empty()) unlink(f->temp.c_str());
    f->temp.clear();
}

int file_atomic_commit(file_atomic_t *f) {
    if (f == nullptr || f->temp.empty()) return ERR_INVALID_PARAMETER;
    int rc = 0;
    // A writer that closed the file itself (one that writes by name) has
    // flushed it too.
    if (f->fd >= 0) {
        // The data has to reach the disk before the rename; otherwise a crash could leave the
        // target's name on incomplete content.
        if (fsync(f->fd) != 0) rc = sys_error();
        if (close(f->fd) != 0 && rc == 0) rc = sys_error();
        f->fd = -1;
    }
    if (rc == 0 && rename(f->temp.c_str(), f->target.c_str()) != 0) rc = sys_error();
    if (rc != 0) {
        file_atomic_abort(f);
        return rc;
    }
    // From here the save has taken effect. Forgetting the name keeps a later abort from unlinking
    // anything under it.
    f->temp.clear();
    // The rename itself reaches the disk with its folder.
    const size_t slash = f->target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : f->target.substr(0, slash);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // Its result is ignored because the new file is already in place and an error could no
        // longer undo that.
        fsync(dir);
        close(dir);
    }
    return 0;
}

// Runs the full sequence for data already in memory. The target is untouched unless everything up
// to the rename succeeds.
int file_write_atomic(const char *path, const void *data, size_t size, unsigned flags) {
    file_atomic_t f;
    if (int rc = file_atomic_begin(&f, path, flags); rc != 0) return rc;
    if (int rc = file_write_all(f.fd, data, size); rc != 0) {
        file_atomic_abort(&f);
        return rc;
    }
    return file_atomic_commit(&f);
}
