// Run-time loading of libraries.
#pragma once

struct dll_t {
    void *module;
};

// 1157 when the library cannot be loaded.
int dll_load(dll_t *library, const char *file_name);
// 127 and *out NULL for a name the library does not export.
int dll_symbol(dll_t *library, const char *name, void **out);
int dll_free(dll_t *library);
void dll_zero(dll_t *library);
