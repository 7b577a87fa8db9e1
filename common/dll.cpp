/*
 * Wraps dlopen, dlsym and dlclose so that failures come back as ERR_ codes and the handle is NULL
 * whenever no library is loaded.
 */
#include "common/dll.h"

#include <dlfcn.h>

#include "common/err.h"

// RTLD_LOCAL keeps each loaded library's symbols (and its own copy of the
// common library) to itself.
int dll_load(dll_t *library, const char *file_name) {
    library->module = nullptr;
    // dlopen answers a NULL name with the main program itself, so that is refused first.
    if (file_name == nullptr || *file_name == '\0') return ERR_INVALID_PARAMETER;
    library->module = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    return library->module != nullptr ? 0 : ERR_DLL_NOT_FOUND;
}

int dll_symbol(dll_t *library, const char *name, void **out) {
    *out = nullptr;
    if (library->module == nullptr || name == nullptr) return ERR_INVALID_PARAMETER;
    dlerror();
    void *p = dlsym(library->module, name);
    if (p == nullptr) return ERR_PROC_NOT_FOUND;
    *out = p;
    return 0;
}

int dll_free(dll_t *library) {
    int rc = 0;
    if (library->module != nullptr && dlclose(library->module) != 0) rc = ERR_DLL_NOT_FOUND;
    // Cleared even when dlclose fails, so a second call does nothing and returns 0.
    library->module = nullptr;
    return rc;
}

void dll_zero(dll_t *library) { library->module = nullptr; }
