// A stand-in for the server library: a wrong version, a missing export, or
// (accepted) another beta number and date with a long banner. Its open
// leaves a mark file so a test can tell whether it was called.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/qvx700s.h"

namespace {
#if defined(QVXS_STUB_WRONG_VERSION)
const qvxs_version_t k_version = {2, 1, 40, 0, 2022, 12, 9};
#else
const qvxs_version_t k_version = {2, 1, 41, 7, 2030, 1, 1};
#endif
const char k_denied[] = "stub refuses";
}  // namespace

QVXS_EXPORT int qvxs_open(const char *, const char *, const char *) {
    if (const char *mark = getenv("QVXS_STUB_MARK")) {
        if (FILE *f = fopen(mark, "w")) fclose(f);
    }
    return 0;
}

QVXS_EXPORT int qvxs_close() { return 0; }

QVXS_EXPORT int qvxs_call(qvxs_request_t *request) {
    if (request->command != 129) return 0x3000000b;
    // A banner longer than the client keeps.
    auto *text = static_cast<uint8_t *>(malloc(301));
    if (text == nullptr) return 8;
    memset(text, 'B', 300);
    text[300] = 0;
    request->answer->start = text;
    request->answer->cursor = text;
    request->answer->capacity = 301;
    request->answer->length = 301;
    return 0;
}

QVXS_EXPORT int qvxs_free(bbuf_t *answer) {
    free(answer->start);
    memset(answer, 0, sizeof *answer);
    return 0;
}

#if !defined(QVXS_STUB_MISSING_EXPORT)
QVXS_EXPORT int qvxs_get_error(int *code, int *inner, const char **text) {
    if (code) *code = 0x3000000b;
    if (inner) *inner = 0;
    if (text) *text = k_denied;
    return 0;
}
#endif

QVXS_EXPORT const qvxs_version_t *qvxs_version() { return &k_version; }
