// Binding of the server library and the one dispatch of every request.
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "common/cstr.h"
#include "common/err.h"
#include "qvxcwin/client/qvxc.h"

// Loads the server library into a session, resolves its entry points, and routes each request
// either to that library or to the remote exchange. Opening checks the version first, then binds
// the functions, opens the server and fetches its id; a failure undoes these steps and puts the
// first error back. qvxc_call is the common way in for both kinds of session, chosen by
// in_process. Answers filled by the library must go back through its own free function while it is
// still bound, which sets the order of every clean-up here.
int qvxc_remote_close(qvxc_session_t *s);

namespace {

const qvxs_version_t k_version = {2, 1, 41, 0, 2022, 12, 9};

// A null entry point is how the rest of the code sees that the library is not bound, so these are
// cleared before it is unloaded.
void clear_entry_points(qvxc_session_t *s) {
    s->server_open = nullptr;
    s->server_close = nullptr;
    s->server_call = nullptr;
    s->server_free = nullptr;
    s->server_get_error = nullptr;
}

// Looks up one symbol and stores it with the type of the target pointer. On failure the target
// keeps its old value.
template <typename F>
bool bind(qvxc_session_t *s, const char *name, F *out) {
    void *p = nullptr;
    if (dll_symbol(&s->library, name, &p) != 0 || p == nullptr) return false;
    *out = reinterpret_cast<F>(p);
    return true;
}

}  // namespace

const qvxs_version_t *qvxc_version() { return &k_version; }

// Returns the code it was given, so a caller can record an error and return it in one statement.
int qvxc_set_error(int code, int cause, const char *format, ...) {
    va_list args;
    va_start(args, format);
    err_set_v(code, 0, cause, format, args);
    va_end(args);
    return code;
}

void qvxc_get_error(int *code, int *cause, const char **text) {
    err_get(code, nullptr, cause, text);
}

// Only overwrites the fields and releases nothing, so whatever the session owns must be freed
// first. The full rights suit an in-process session; a remote login replaces them with the level
// the server grants.
void qvxc_session_reset(qvxc_session_t *s) {
    s->open = 0;
    s->in_process = 1;
    dll_zero(&s->library);
    comm_zero(&s->channel);
    lock_zero(&s->call_lock);
    bbuf_zero(&s->login_input);
    bbuf_zero(&s->answer);
    clear_entry_points(s);
    memset(s->server_id, 0, sizeof s->server_id);
    memset(&s->server_version, 0, sizeof s->server_version);
    s->bytes_sent = 0;
    s->bytes_received = 0;
    s->access_level = QVXS_RIGHTS_ALL;
}

// Gives the folder with its slash, so a file name can be appended directly: "/opt/q/bin/app"
// becomes "/opt/q/bin/".
int qvxc_program_folder(char *buffer, uint32_t size) {
    char path[4096];
    // readlink adds no NUL, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return err_from_system();
    path[n] = 0;
    char *slash = strrchr(path, '/');
    if (slash == nullptr) return ERR_PATH_NOT_FOUND;
    slash[1] = 0;
    return cstr_format(buffer, size, "%s", path) < 0 ? ERR_FILENAME_EXCED_RANGE : 0;
}

int qvxc_session_open_dll(qvxc_session_t *s, const char *config_folder, const char *data_folder,
                          const char *base_folder) {
    // The program folder by absolute path first: a bare name alone would let
    // the library path pick up another copy.
    char path[4096];
    // If the folder is unknown, the joined path is too long or the file is not there, the bare
    // name below is used instead.
    if (qvxc_program_folder(path, sizeof path) == 0 &&
        cstr_format(path + strlen(path), sizeof path - strlen(path), "%s", QVXC_SERVER_LIBRARY) >= 0 &&
        access(path, F_OK) == 0)
        return qvxc_session_open_file(s, path, config_folder, data_folder, base_folder);
    return qvxc_session_open_file(s, QVXC_SERVER_LIBRARY, config_folder, data_folder, base_folder);
}

// On success the library stays loaded and the server open until qvxc_session_close. The return
// value may be the server's own number, while the last error then carries QVXC_ERR_SERVER.
int qvxc_session_open_file(qvxc_session_t *s, const char *library_file, const char *config_folder,
                           const char *data_folder, const char *base_folder) {
    qvxc_session_reset(s);
    s->in_process = 1;
    int rc = dll_load(&s->library, library_file);
    if (rc != 0) {
        qvxc_session_reset(s);
        return qvxc_set_error(QVXC_ERR_LOAD, rc, "cannot open: %s", QVXC_SERVER_LIBRARY);
    }
    bool opened = false;
    qvxs_version_fn version = nullptr;
    if (!bind(s, "qvxs_version", &version)) {
        rc = qvxc_set_error(QVXC_ERR_VERSION, 0, "invalid DLL version: %s", QVXC_SERVER_LIBRARY);
    } else {
        const qvxs_version_t *v = version();
        if (v != nullptr) s->server_version = *v;
        // The version is compared before the other symbols are looked up, and a missing symbol
        // counts as a wrong version too. Requests are passed to the library by pointer, so both
        // sides must agree on their layout.
        if (v == nullptr || qvxs_version_pack(s->server_version) != qvxs_version_pack(k_version) ||
            !bind(s, "qvxs_open", &s->server_open) || !bind(s, "qvxs_close", &s->server_close) ||
            !bind(s, "qvxs_call", &s->server_call) || !bind(s, "qvxs_free", &s->server_free) ||
            !bind(s, "qvxs_get_error", &s->server_get_error)) {
            rc = qvxc_set_error(QVXC_ERR_VERSION, 0, "invalid DLL version: %s", QVXC_SERVER_LIBRARY);
        } else {
            rc = s->server_open(config_folder, data_folder, base_folder);
            if (rc != 0) {
                qvxc_server_error(s, QVXC_ERR_SERVER, rc);
            } else {
                // Kept apart from s->open, which is set only once the id has been read: if that
                // request fails, the server still has to be closed.
                opened = true;
                rc = qvxc_request_server_id(s, &s->answer);
                if (rc == 0) {
                    memset(s->server_id, 0, sizeof s->server_id);
                    // The banner is read only up to its NUL and never past
                    // the received bytes.
                    uint32_t n = 0;
                    while (n < s->answer.length && n < sizeof s->server_id - 1 &&
                           s->answer.start[n] != 0)
                        n++;
                    if (n > 0) memcpy(s->server_id, s->answer.start, n);
                    s->open = 1;
                    s->access_level = QVXS_RIGHTS_ALL;
                    return 0;
                }
            }
        }
    }
    // Failure: keep the error of the first step across the clean-up.
    int code = 0, cause = 0;
    const char *text = nullptr;
    qvxc_get_error(&code, &cause, &text);
    char saved[256];
    cstr_copy(saved, text != nullptr ? text : "", sizeof saved);
    // Must come before the library is closed and unloaded, since server_free may be needed to
    // release the answer.
    qvxc_free_answer(s, &s->answer);
    if (opened && s->server_close != nullptr) s->server_close();
    clear_entry_points(s);
    dll_free(&s->library);
    qvxc_session_reset(s);
    err_set(code, 0, cause, "%s", saved);
    return rc;
}

// Returns 0 in either mode. An error from closing the server does not stop the clean-up and is
// left in the last error.
int qvxc_session_close(qvxc_session_t *s) {
    if (!s->in_process) return qvxc_remote_close(s);
    if (s->open && s->server_close != nullptr) {
        int rc = s->server_close();
        if (rc != 0) qvxc_server_error(s, QVXC_ERR_SERVER, rc);
    }
    bbuf_free(&s->login_input);
    // Has to run before the entry points are cleared, or memory filled by the library would go to
    // bbuf_free instead of server_free.
    qvxc_free_answer(s, &s->answer);
    clear_entry_points(s);
    if (s->library.module != nullptr) dll_free(&s->library);
    qvxc_session_reset(s);
    return 0;
}

// Carries the server library's error text over into the last error. It returns the server's rc and
// not code, so callers pass the server's own number on.
int qvxc_server_error(qvxc_session_t *s, int code, int rc) {
    char text[256];
    memset(text, 0, sizeof text);
    const char *server_text = nullptr;
    if (s->server_get_error != nullptr) s->server_get_error(nullptr, nullptr, &server_text);
    // The buffer is zeroed and its last byte is left out of the copy, so a longer text is cut and
    // still ends with a NUL.
    if (server_text != nullptr) strncpy(text, server_text, sizeof text - 1);
    qvxc_set_error(code, rc, "%s", text);
    return rc;
}

int qvxc_call(qvxc_session_t *s, qvxs_request_t *request) {
    if (!s->in_process) {
        // Held over the whole exchange: the channel carries one request at a time, and the poll
        // thread shares it with other callers.
        int rc = lock_enter(&s->call_lock);
        if (rc != 0) return qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr);
        int exchange = qvxc_remote_call(s, request);
        rc = lock_leave(&s->call_lock);
        // A failed exchange takes precedence over a failure to leave the lock.
        if (exchange != 0) return exchange;
        if (rc != 0) return qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr);
        if (request->answer != nullptr) bbuf_rewind(request->answer);
        return 0;
    }
    // Set from the session for each in-process call, replacing whatever the caller put there.
    request->rights = s->access_level;
    if (s->server_call == nullptr) return qvxc_set_error(QVXC_ERR_SYSTEM, ERR_NO_DEVICE, nullptr);
    int rc = s->server_call(request);
    if (rc != 0) return qvxc_server_error(s, QVXC_ERR_SERVER, rc);
    if (request->answer != nullptr) bbuf_rewind(request->answer);
    return 0;
}

// Picks the release that matches the memory's owner: server_free for a bound in-process session,
// bbuf_free otherwise. Null and empty streams are accepted.
int qvxc_free_answer(qvxc_session_t *s, bbuf_t *answer) {
    if (answer == nullptr) return 0;
    if (answer->start == nullptr) {
        bbuf_zero(answer);
        return 0;
    }
    if (!s->in_process || s->server_free == nullptr) {
        // Memory the server library filled cannot outlive its unbinding;
        // a stream of our own is freed here.
        bbuf_free(answer);
        return 0;
    }
    int rc = s->server_free(answer);
    if (rc != 0) return qvxc_server_error(s, QVXC_ERR_SERVER, rc);
    bbuf_zero(answer);
    return 0;
}

int qvxc_request_server_id(qvxc_session_t *s, bbuf_t *answer) {
    qvxs_request_t r = {};
    r.command = 129;
    r.answer = answer;
    return qvxc_call(s, &r);
}
