// The server's global state and its lifecycle: settings, log, banner, data
// folder, nvs and data files, channel drivers, site and client manager.
#include "server/qvxs.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_tcp.h"
#include "common/comm/comm_usb.h"
#include "common/cstr.h"
#include "common/err.h"
#include "common/lock.h"
#include "common/qdb/qdb.h"

namespace {

// Brings the server up in a fixed order and takes it down roughly in reverse, with everything kept
// in the single g_server. qvxs_open clears that state, runs open_steps and, on a failure, calls
// qvxs_close, which undoes what was reached by the flags the steps have set. In between, other
// modules borrow the settings or nvs tree through a lock and unlock pair, and the unlock writes a
// changed tree to its file. Errors go through qvxs_report_error to both the log and the last
// error.
constexpr const char *kModule = "qvxs";

const qvxs_version_t kVersion = {2, 1, 41, 0, 2022, 12, 9};

// open turns true once every step has succeeded. log_open, comm_ready, site_created and
// clients_open each mark one step, so that qvxs_close can also take down a half-started server.
struct server_t {
    bool open;
    log_t log;
    bool log_open;
    std::string banner;
    std::string settings_path;
    cfg_tree_t settings;
    std::string nvs_path;
    cfg_tree_t nvs;
    lock_t lock;
    qdb_t data;
    bool comm_ready;
    bool site_created;
    bool clients_open;
};

server_t g_server;
// Atomic because requests read it on their own threads, through qvxs_closing, while qvxs_close
// sets it without a lock.
std::atomic<bool> g_closing{false};

// Runs before a start and at the end of a close, so that every qvxs_open begins from the same
// blank state. qvxs_close frees the trees, the lock and the log before it comes here.
void reset_state() {
    g_server.open = false;
    log_reset(&g_server.log);
    g_server.log_open = false;
    std::string().swap(g_server.banner);
    std::string().swap(g_server.settings_path);
    std::string().swap(g_server.nvs_path);
    cfg_zero(&g_server.settings);
    cfg_zero(&g_server.nvs);
    lock_zero(&g_server.lock);
    qdb_zero(&g_server.data);
    g_server.comm_ready = false;
    g_server.site_created = false;
    g_server.clients_open = false;
}

// Control characters as \xHH: texts from clients (user names, command
// words) can neither end a log line nor forge another.
std::string escape_controls(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, fall
        // below 0x20 and be escaped. As an unsigned byte it passes unchanged, while a line feed
        // becomes the four characters \x0A.
        auto byte = uint8_t(c);
        if (byte < 0x20 || byte == 0x7F) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The formatted text, escaped.
std::string log_text_v(const char *format, va_list args) {
    char fixed[512];
    va_list copy;
    // The first pass works on a copy, because a va_list that vsnprintf has consumed cannot be used
    // again and a long text needs a second pass.
    va_copy(copy, args);
    int n = vsnprintf(fixed, sizeof fixed, format, copy);
    va_end(copy);
    std::string text;
    // n leaves out the NUL, so 511 characters fit and 512 do not. For n = 512 the string grows to
    // 513 for the NUL that vsnprintf writes, then shrinks to 512. A negative n, a formatting
    // error, leaves the text empty.
    if (n >= 0 && size_t(n) >= sizeof fixed) {
        text.resize(size_t(n) + 1);
        vsnprintf(text.data(), text.size(), format, args);
        text.resize(size_t(n));
    } else if (n >= 0) {
        text = fixed;
    }
    return escape_controls(text);
}

bool log_allows(int32_t level) {
    return g_server.log_open && g_server.log.level != LOG_LEVEL_OFF && g_server.log.level >= level;
}

bool debug_allows(int32_t debug_level) {
    return g_server.log_open && g_server.log.level > LOG_LEVEL_INFO &&
           g_server.log.debug_level >= debug_level;
}

std::string join(const std::string &folder, const char *name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The log target of a "path" value: a folder (ending in '/') gets
// "qvxs.log"; an absolute path or a ':' target is used as it is; anything
// else is taken from the base folder.
std::string log_target(const char *path, const char *base_dir) {
    // The path must not be empty, since its first and last characters are read; setup_log has
    // ruled that out. With the base folder /srv/qvx, "logs/" becomes /srv/qvx/logs/qvxs.log, while
    // "/tmp/" becomes /tmp/qvxs.log without the base.
    std::string target = path;
    if (target[0] == ':') return target;
    if (target.back() == '/') target += "qvxs.log";
    if (target[0] == '/') return target;
    return join(base_dir != nullptr ? base_dir : "", target.c_str());
}

int setup_log(const char *base_dir) {
    int32_t level = LOG_LEVEL_INFO;
    int32_t debug_level = LOG_DEBUG_OFF;
    const char *path = cfg_get(&g_server.settings, "log", "path");
    // No path means no log, which counts as success: log_open stays false and qvxs_log drops its
    // lines.
    if (path == nullptr || *path == '\0') return 0;
    const char *name = cfg_get(&g_server.settings, "log", "level");
    if (name != nullptr && log_level_from_name(name, &level) != 0) {
        level = LOG_LEVEL_INFO;
        log_print(nullptr, LOG_LEVEL_ERROR, kModule, "unknown log level: %s", name);
    }
    name = cfg_get(&g_server.settings, "log", "debug");
    if (name != nullptr && log_debug_level_from_name(name, &debug_level) != 0) {
        debug_level = LOG_DEBUG_OFF;
        log_print(nullptr, LOG_LEVEL_ERROR, kModule, "unknown debug level: %s", name);
    }
    std::string target;
    try {
        target = log_target(path, base_dir);
    } catch (const std::bad_alloc &) {
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize");
    }
    int rc = log_open(&g_server.log, target.c_str(), kModule);
    if (rc != 0)
        return qvxs_report_error(QVXS_ERR_LOG_FILE, rc, "cannot open log file: %s", target.c_str());
    g_server.log_open = true;
    log_set_level(&g_server.log, level);
    log_set_debug_level(&g_server.log, debug_level);
    log_set_default(&g_server.log);
    return 0;
}

// The order follows the needs: the settings name the log file and may move the data folder, and
// the client manager, which is given qvxs_call as its handler, starts last, when the site stands.
// A failing step returns at once and leaves the undoing to qvxs_open.
int open_steps(const char *config_dir, const char *data_dir, const char *base_dir) {
    int rc = lock_init(&g_server.lock);
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");

    rc = cfg_init(&g_server.settings);
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
    g_server.settings_path =
        std::string(config_dir != nullptr && *config_dir != '\0' ? config_dir : ".") + "/qvxs.cfg";
    rc = cfg_load(&g_server.settings, g_server.settings_path.c_str());
    if (rc != 0 && rc != ERR_FILE_NOT_FOUND)
        return qvxs_report_error(QVXS_ERR_CONFIG_FILE, rc, "cannot open config file: %s",
                                 g_server.settings_path.c_str());

    rc = setup_log(base_dir);
    if (rc != 0) return rc;

    char banner[128];
    if (kVersion.beta != 0)
        cstr_format(banner, sizeof banner, "QVX server V%u.%u.%u P%u.%u beta %u", kVersion.major,
                    kVersion.minor, kVersion.build, QVXS_PROTOCOL_MAJOR, QVXS_PROTOCOL_MINOR,
                    kVersion.beta);
    else
        cstr_format(banner, sizeof banner, "QVX server V%u.%u.%u P%u.%u", kVersion.major,
                    kVersion.minor, kVersion.build, QVXS_PROTOCOL_MAJOR, QVXS_PROTOCOL_MINOR);
    g_server.banner = banner;
    qvxs_log(LOG_LEVEL_INFO, "start: %s", banner);
    qvxs_log(LOG_LEVEL_INFO, "config file: %s", g_server.settings_path.c_str());

    std::string data_folder = data_dir != nullptr ? data_dir : "";
    const char *moved = cfg_get(&g_server.settings, "", "data_dir");
    if (moved != nullptr && *moved != '\0') data_folder = moved;
    // An empty folder would put the data files at the root of the file system.
    if (data_folder.empty())
        return qvxs_report_error(QVXS_ERR_DATA_FILE, ERR_INVALID_PARAMETER,
                                 "cannot open data file: %s", "no data directory");
    qvxs_log(LOG_LEVEL_INFO, "data directory: %s", data_folder.c_str());

    rc = cfg_init(&g_server.nvs);
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
    g_server.nvs_path = join(data_folder, "device.dat");
    qvxs_log(LOG_LEVEL_INFO, "nvs file: %s", g_server.nvs_path.c_str());
    rc = cfg_load(&g_server.nvs, g_server.nvs_path.c_str());
    if (rc == ERR_FILE_NOT_FOUND)
        qvxs_log(LOG_LEVEL_INFO, "nvs file: not found");
    else if (rc != 0)
        return qvxs_report_error(QVXS_ERR_DATA_FILE, rc, "cannot open data file: %s",
                                 g_server.nvs_path.c_str());
    else
        qvxs_debug(LOG_DEBUG_INFO, "nvs file: read ok");

    std::string data_path = join(data_folder, "qvx.qdm");
    qvxs_log(LOG_LEVEL_INFO, "data file: %s", data_path.c_str());
    qdb_params_t params;
    qdb_params_default(&params);
    rc = qdb_open(&g_server.data, data_path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE, &params);
    if (rc != 0)
        return qvxs_report_error(QVXS_ERR_DATA_FILE, rc, "cannot open data file: %s",
                                 data_path.c_str());
    qvxs_debug(LOG_DEBUG_INFO, "data file: open ok");

    rc = comm_registry_init();
    // Set before rc is looked at, so that qvxs_close frees the registry even when a driver fails
    // to register. After the first failure the remaining registrations are skipped, and the one
    // check below reports it.
    g_server.comm_ready = true;
    if (rc == 0) rc = comm_register_driver(&comm_serial_driver);
    if (rc == 0) rc = comm_register_driver(&comm_usb_driver);
    if (rc == 0) rc = comm_register_driver(&comm_tcp_driver);
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");

    rc = qvxs_site_create(&g_server.settings);
    if (rc != 0) return rc;
    g_server.site_created = true;

    rc = qvxs_client_manager_open(&g_server.settings, qvxs_call);
    if (rc != 0) return rc;
    g_server.clients_open = true;
    return 0;
}

void write_back(cfg_tree_t *tree, const std::string &path, const char *line) {
    // An unchanged tree leaves its file alone. line is a format that must take one string, the
    // path. A failed write is reported with code 0, so the close carries on.
    if (!cfg_is_modified(tree)) return;
    qvxs_log(LOG_LEVEL_INFO, line, path.c_str());
    int rc = cfg_save(tree, path.c_str());
    if (rc != 0) qvxs_report_error(0, rc, "cannot write %s", path.c_str());
}

}  // namespace

int qvxs_open(const char *config_dir, const char *data_dir, const char *base_dir) {
    // A second open would lose what the first one holds.
    if (g_server.open)
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_BUSY, "server already open");
    err_set(0, 0, 0, nullptr);
    reset_state();
    int rc;
    try {
        rc = open_steps(config_dir, data_dir, base_dir);
    } catch (const std::bad_alloc &) {
        rc = qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize");
    }
    if (rc != 0) {
        // Closing must not replace the failure the caller reads.
        int code, inner, extra;
        const char *text;
        err_get(&code, &inner, &extra, &text);
        std::string saved = text != nullptr ? text : "";
        qvxs_close();
        err_set(code, inner, extra, "%s", saved.c_str());
        return rc;
    }
    g_server.open = true;
    return 0;
}

// Stops the users of a part before the part itself: the clients, then the site, then the channel
// registry. The two trees are written after that, so changes made to them while the clients and
// the site shut down still reach the files.
int qvxs_close() {
    // Requests in flight see it and end early.
    g_closing = true;
    qvxs_log(LOG_LEVEL_INFO, "qvx server shutdown");
    if (g_server.clients_open) qvxs_client_manager_close();
    if (g_server.site_created) qvxs_site_destroy();
    if (g_server.comm_ready) comm_registry_free();
    qdb_close(&g_server.data);
    write_back(&g_server.nvs, g_server.nvs_path, "settings data modified, writing to file %s");
    write_back(&g_server.settings, g_server.settings_path,
               "site config data modified, writing to file %s");
    lock_destroy(&g_server.lock);
    cfg_free(&g_server.nvs);
    cfg_free(&g_server.settings);
    qvxs_log(LOG_LEVEL_INFO, "qvx server stopped");
    if (g_server.log_open) {
        // The default is dropped before the log closes, and only if it is still this log, so that
        // another module's default stays in place.
        if (log_get_default() == &g_server.log) log_set_default(nullptr);
        log_close(&g_server.log);
    }
    reset_state();
    g_closing = false;
    return 0;
}

bool qvxs_closing() { return g_closing.load(); }

int qvxs_free(bbuf_t *answer) {
    if (answer != nullptr) bbuf_free(answer);
    return 0;
}

int qvxs_get_error(int *code, int *inner, const char **text) {
    err_get(code, inner, nullptr, text);
    return 0;
}

const qvxs_version_t *qvxs_version() { return &kVersion; }

int qvxs_report_error(int code, int inner, const char *format, ...) {
    char message[256] = "";
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        cstr_vformat(message, sizeof message, format, args);
        va_end(args);
        std::string line = escape_controls(message);
        log_error(g_server.log_open ? &g_server.log : nullptr, LOG_LEVEL_ERROR, 0, inner,
                  kModule, "%s", line.c_str());
    }
    // Code 0 is for failures that must not fail the caller's work, such as a file that cannot be
    // written during a close. The old text is copied first, as it may lie in the store that
    // err_set writes to.
    if (code == 0) {
        int old_code, old_inner, old_extra;
        const char *old_text;
        err_get(&old_code, &old_inner, &old_extra, &old_text);
        char kept[256];
        cstr_copy(kept, old_text != nullptr ? old_text : "", sizeof kept);
        err_set(0, old_inner, old_extra, "%s", kept);
        return 0;
    }
    if (inner != 0) {
        char inner_text[256];
        err_text(nullptr, inner, inner_text, sizeof inner_text);
        // The text of inner goes on a new line after the message, in what is left of the 256
        // bytes: after "invalid command: 200", 20 characters, 236 remain. Without a message the
        // line break is left out.
        size_t used = strlen(message);
        cstr_format(message + used, sizeof message - used, "%serror #%d: %s",
                    used != 0 ? "\r\n" : "", inner, inner_text);
    }
    err_set(code, inner, 0, "%s", message);
    return code;
}

// Null means the lock could not be entered, so there is nothing to unlock. A returned tree must be
// given back through qvxs_settings_unlock, as users of the nvs tree wait on the same lock.
cfg_tree_t *qvxs_settings_lock() {
    if (lock_enter(&g_server.lock) != 0) return nullptr;
    return &g_server.settings;
}

namespace {
int unlock_saving(cfg_tree_t *tree, const std::string &path) {
    int rc = 0;
    // The file is written with the lock still held, so that no other holder changes the tree
    // midway. After a failed write the lock is left all the same, and the caller gets the error of
    // the write.
    if (cfg_is_modified(tree)) {
        rc = cfg_save(tree, path.c_str());
        if (rc != 0) qvxs_report_error(0, rc, "cannot write %s", path.c_str());
    }
    lock_leave(&g_server.lock);
    return rc;
}
}  // namespace

int qvxs_settings_unlock() { return unlock_saving(&g_server.settings, g_server.settings_path); }

cfg_tree_t *qvxs_nvs_lock() {
    if (lock_enter(&g_server.lock) != 0) return nullptr;
    return &g_server.nvs;
}

int qvxs_nvs_unlock() { return unlock_saving(&g_server.nvs, g_server.nvs_path); }

void qvxs_log(int32_t level, const char *format, ...) {
    if (!log_allows(level)) return;
    va_list args;
    va_start(args, format);
    std::string line = log_text_v(format, args);
    va_end(args);
    // The finished text goes in through %s, since it may contain percent signs that came from a
    // client.
    log_print(&g_server.log, level, kModule, "%s", line.c_str());
}

void qvxs_debug(int32_t debug_level, const char *format, ...) {
    if (!debug_allows(debug_level)) return;
    va_list args;
    va_start(args, format);
    std::string line = log_text_v(format, args);
    va_end(args);
    log_debug(&g_server.log, debug_level, kModule, "%s", line.c_str());
}

log_t *qvxs_log_get() { return g_server.log_open ? &g_server.log : nullptr; }

// The pointer leads into g_server.banner and stops being valid when qvxs_close resets the state.
const char *qvxs_get_banner() { return g_server.banner.c_str(); }
