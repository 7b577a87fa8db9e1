// Files and folders.
#pragma once

#include <cstddef>
#include <cstdint>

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
