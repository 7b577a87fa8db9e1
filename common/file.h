// Files and folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t FILE_PATH_MAX = 261;  // path buffers, NUL included

struct dir_search_t {
    char pattern[FILE_PATH_MAX];  // the folder followed by "/*"
    void *handle;                 // open listing, NULL while none
    char name[256];               // name of the current entry
};

struct file_map_t {
    int fd;        // -1 when none
    uint64_t size;
    void *data;    // the view, NULL when none
};

int dir_open(dir_search_t *search, const char *folder);
// *name points to the next entry's name ("." and ".." included), NULL at
// the end (result 0).
int dir_next(dir_search_t *search, const char **name);
int dir_close(dir_search_t *search);

enum : unsigned { FILE_EXISTS_WRITABLE = 2 };
bool file_exists(const char *path, unsigned flags);
// Replaces the destination; a failed copy leaves the old destination whole.
int file_copy(const char *source, const char *destination);
// Never replaces an existing destination (183).
int file_move(const char *source, const char *destination);
int file_delete(const char *path);
int file_size(const char *path, uint64_t *size);
// The temporary folder is private to the user (0700). A prefix with a dot
// names the file in it (no file created); otherwise a new empty file with a
// unique name beginning with prefix is created there.
int file_temp_name(char *name, size_t size, const char *prefix);
// Creates a folder with all its missing parents.
int dir_create(const char *path);

void file_map_zero(file_map_t *map);
// Maps a whole existing file, used by no other open of it meanwhile.
int file_map_open(file_map_t *map, const char *path, int writable);
void *file_map_data(const file_map_t *map);
uint64_t file_map_size(const file_map_t *map);
int file_map_close(file_map_t *map);

// A file replaced as a whole or not at all. The new bytes go to a temporary
// file beside the target, are flushed to the disk and renamed over it, so a
// crash, a full disk or a failed write keeps the old file. A symbolic link
// is written through: the file it names is replaced and the link stays.
struct file_atomic_t {
    int fd = -1;         // the temporary file while open
    std::string target;  // the file replaced, links followed
    std::string temp;
};
enum : unsigned {
    FILE_ATOMIC_PRIVATE = 1,  // a new file gets 0600 (it may hold secrets), not 0666 less the umask
};
// An existing target keeps its mode; one that may not be written is refused
// (5) rather than replaced behind the user's back.
int file_atomic_begin(file_atomic_t *f, const char *path, unsigned flags);
// Flushes and closes the temporary file (unless its writer closed it) and
// renames it over the target; on failure the temporary file is removed.
int file_atomic_commit(file_atomic_t *f);
// Drops the temporary file; the target is untouched. Safe to call twice.
void file_atomic_abort(file_atomic_t *f);
int file_write_atomic(const char *path, const void *data, size_t size, unsigned flags);
// Removes what saves killed midway left in a folder: temporary files of
// the naming above (".NAME.PID.N.tmp") whose process has ended. Only this
// user's regular files of exactly that naming go; one whose process runs
// (or whose number a new process holds now) is kept. file_atomic_begin
// does this for its own target.
void file_atomic_sweep(const char *folder);
// Writes all bytes, retrying short writes and interruptions.
int file_write_all(int fd, const void *data, size_t size);
// Every byte of a file; on failure the error and *bytes empty. A file of
// more than limit bytes is refused (223) as soon as the excess is read, so a
// huge file or an endless one such as a device costs no more than the limit.
int file_read_all(const char *path, std::string *bytes, size_t limit = SIZE_MAX);
// The file a path stands for once symbolic links in its last part are
// followed (the path itself when it is no link); a missing target is fine.
int file_resolve_link(const char *path, std::string *target);
