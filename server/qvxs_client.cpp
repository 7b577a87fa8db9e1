#include "server/qvxs_client.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/bbuf.h"
#include "common/comm/comm.h"
#include "common/cstr.h"
#include "common/err.h"
#include "common/lock.h"
#include "common/thread.h"
#include "server/qvxs_user.h"

namespace {

constexpr char kDefaultTcp[] = "tcp:2800";
constexpr size_t kLineMax = 256;
constexpr size_t kNameMax = 128;

struct qvxs_client_manager_t;

struct qvxs_client_t {
    comm_channel_t *connection;
    char name[kNameMax];
    char line[kLineMax + 1];
    bbuf_t input;
    bbuf_t answer;
    uint32_t rights;
    uint8_t end;
    int32_t timeout;
    qvxs_call_fn handler;
};

struct qvxs_access_point_t {
    comm_channel_t channel;
    thread_t thread;
    char *path;
    comm_handler_t session;
    qvxs_client_manager_t *manager;
    // Guards creating the channel against a destroy that comes first.
    lock_t guard;
    bool created;
    bool stopping;
};

struct qvxs_client_manager_t {
    lock_t lock;
    std::vector<qvxs_access_point_t *> points;
    std::vector<qvxs_client_t *> clients;
    qvxs_call_fn handler;
    bool open;
};

qvxs_client_manager_t g_manager;
std::atomic<int32_t> g_timeout{QVXS_CLIENT_TIMEOUT_MS};

// --- session I/O ---

int read_bytes(qvxs_client_t *client, void *buffer, uint32_t length, int32_t timeout) {
    uint32_t done = length;
    int rc = comm_read(client->connection, &done, buffer, timeout);
    if (rc == 0 && done != length) rc = ERR_INTERNAL;
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot read from client");
    return 0;
}

int write_bytes(qvxs_client_t *client, const void *buffer, uint32_t length) {
    if (length == 0) return 0;
    uint32_t done = length;
    int rc = comm_write(client->connection, &done, buffer, client->timeout);
    if (rc == 0 && done != length) rc = ERR_INTERNAL;
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot write to client");
    return 0;
}

int read_u32(qvxs_client_t *client, uint32_t *value) {
    uint8_t bytes[4];
    int rc = read_bytes(client, bytes, 4, client->timeout);
    if (rc == 0)
        *value = bytes[0] | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return rc;
}

void put_u32(uint8_t *at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

// Status on the wire: the code less 0x30000000, in 32 bits.
uint32_t wire_status(int rc) { return rc == 0 ? 0 : uint32_t(rc) - uint32_t(ERR_APPLICATION); }

// A write that fails stops the running request instead of letting it hold
// its line's queue.
int progress_writer(void *context, int32_t value, uint32_t length, const void *data) {
    auto *client = static_cast<qvxs_client_t *>(context);
    if (data == nullptr) length = 0;
    uint8_t head[12];
    put_u32(head, 12);
    put_u32(head + 4, uint32_t(value));
    put_u32(head + 8, length);
    if (write_bytes(client, head, sizeof head) != 0 || write_bytes(client, data, length) != 0) {
        client->end = 1;
        return ERR_OPERATION_ABORTED;
    }
    return 0;
}

// Room for length input bytes; the length was checked against the cap.
int input_room(qvxs_client_t *client, uint32_t length) {
    if (bbuf_alloc(&client->input, length) != 0) return ERR_NOT_ENOUGH_MEMORY;
    return 0;
}

int binary_frame(qvxs_client_t *client, uint8_t command) {
    uint32_t device = 0, argument = 0, length = 0;
    int rc = read_u32(client, &device);
    if (rc == 0) rc = read_u32(client, &argument);
    if (rc == 0) rc = read_u32(client, &length);
    if (rc != 0) return rc;
    if (length > QVXS_CLIENT_MAX_INPUT)
        return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_DATA,
                                 "request input too long: %u bytes", length);
    if (input_room(client, length) != 0)
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot allocate data buffer");
    rc = read_bytes(client, client->input.start, length, client->timeout);
    if (rc != 0) return rc;
    client->input.length = length;
    bbuf_rewind(&client->input);
    bbuf_alloc(&client->answer, 0);
    qvxs_request_t request = {command, device,          argument, &client->input, &client->answer,
                              progress_writer, client, nullptr, client->rights};
    rc = client->handler(&request);
    client->rights = request.rights;
    if (client->end) return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_CLOSED, "cannot write to client");
    if (rc == QVXS_ERR_END_OF_SESSION) {
        client->end = 1;
        rc = 0;
    }
    // A failed request answers no bytes, whatever the stream holds.
    uint32_t answer_length = rc == 0 ? client->answer.length : 0;
    uint8_t head[8];
    put_u32(head, wire_status(rc));
    put_u32(head + 4, answer_length);
    int written = write_bytes(client, head, sizeof head);
    if (written == 0) written = write_bytes(client, client->answer.start, answer_length);
    return written;
}

// Reads the rest of a text line whose first byte is first: the leading
// digits give the data length, CR is dropped, characters after the 256th
// are dropped.
int read_line(qvxs_client_t *client, uint8_t first, uint64_t *data_length) {
    size_t used = 0;
    bool digits = true;
    *data_length = 0;
    uint8_t byte = first;
    for (;;) {
        if (byte == '\n') break;
        if (digits && byte >= '0' && byte <= '9') {
            // Saturates: anything above the cap is refused anyway.
            if (*data_length <= QVXS_CLIENT_MAX_INPUT) *data_length = *data_length * 10 + (byte - '0');
        } else {
            digits = false;
            if (byte != '\r' && used < kLineMax) client->line[used++] = char(byte);
        }
        int rc = read_bytes(client, &byte, 1, client->timeout);
        if (rc != 0) return rc;
    }
    client->line[used] = '\0';
    return 0;
}

int text_reply(qvxs_client_t *client, int rc, const char *word) {
    char head[64];
    if (rc == 0) {
        cstr_format(head, sizeof head, "%u 0 %s\r\n", client->answer.length, word);
        int written = write_bytes(client, head, uint32_t(strlen(head)));
        if (written == 0) written = write_bytes(client, client->answer.start, client->answer.length);
        return written;
    }
    int code = 0, inner = 0, extra = 0;
    const char *text = nullptr;
    err_get(&code, &inner, &extra, &text);
    std::string message = text != nullptr ? text : "";
    cstr_format(head, sizeof head, "%u %u error\r\n", unsigned(message.size()), wire_status(rc));
    if (!message.empty()) message += "\r\n";
    message.insert(0, head);
    return write_bytes(client, message.data(), uint32_t(message.size()));
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int run_command(qvxs_client_t *client, const char **word) {
    char *p = client->line;
    while (is_blank(*p)) ++p;
    char *command = p;
    while (*p != '\0' && !is_blank(*p)) ++p;
    if (*p != '\0') *p++ = '\0';
    while (is_blank(*p)) ++p;
    const char *argument = p;
    *word = "Ok";
    if (strcmp(command, "quit") == 0 || strcmp(command, "exit") == 0 || strcmp(command, "bye") == 0) {
        client->end = 1;
        *word = "Bye";
        return 0;
    }
    if (strcmp(command, "id") == 0) {
        std::string text = qvxs_get_banner();
        text += "\r\n";
        int rc = bbuf_alloc(&client->answer, uint32_t(text.size() + 1));
        if (rc == 0) rc = bbuf_write_bytes(&client->answer, text.c_str(), uint32_t(text.size() + 1));
        if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot allocate data buffer");
        return 0;
    }
    if (strcmp(command, "login") == 0) {
        char user[kLineMax + 1];
        const char *blank = strchr(argument, ' ');
        size_t length = blank != nullptr ? size_t(blank - argument) : strlen(argument);
        memcpy(user, argument, length);
        user[length] = '\0';
        const char *password = blank != nullptr ? blank + 1 : "";
        client->rights = qvxs_user_login(user, password);
        if (client->rights == 0)
            return qvxs_report_error(QVXS_ERR_ACCESS_DENIED, 0, "login denied for user %s", user);
        return 0;
    }
    if (*command == '\0') return 0;
    return qvxs_report_error(QVXS_ERR_COMMAND, 0, "unknown command: %s", command);
}

int text_line(qvxs_client_t *client, uint8_t first) {
    uint64_t data_length = 0;
    int rc = read_line(client, first, &data_length);
    if (rc != 0) return rc;
    if (data_length > QVXS_CLIENT_MAX_INPUT)
        return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_DATA,
                                 "request data too long: %llu bytes",
                                 static_cast<unsigned long long>(data_length));
    auto length = uint32_t(data_length);
    bbuf_alloc(&client->answer, 0);
    if (length > 0) {
        bool room = input_room(client, length) == 0;
        if (!room) {
            qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot allocate data buffer");
            // The bytes are still taken off the line.
            uint8_t sink[256];
            while (length > 0) {
                uint32_t part = length < sizeof sink ? length : uint32_t(sizeof sink);
                rc = read_bytes(client, sink, part, client->timeout);
                if (rc != 0) return rc;
                length -= part;
            }
            return text_reply(client, QVXS_ERR_SYSTEM, "");
        }
        rc = read_bytes(client, client->input.start, length, client->timeout);
        if (rc != 0) return rc;
        client->input.length = length;
    }
    const char *word = "Ok";
    rc = run_command(client, &word);
    return text_reply(client, rc, word);
}

int serve_requests(qvxs_client_t *client) {
    std::string greeting = qvxs_get_banner();
    greeting += "\r\n\r\n";
    int rc = write_bytes(client, greeting.data(), uint32_t(greeting.size()));
    while (rc == 0 && !client->end) {
        uint8_t first = 0;
        // A client that keeps silent loses its session after the time-out.
        rc = read_bytes(client, &first, 1, client->timeout);
        if (rc != 0) break;
        rc = (first & 0x80) ? binary_frame(client, first) : text_line(client, first);
    }
    return rc;
}

void free_client(qvxs_client_t *client) {
    bbuf_free(&client->input);
    bbuf_free(&client->answer);
    delete client;
}

int session(comm_channel_t *connection, void *user_data) {
    auto *manager = static_cast<qvxs_client_manager_t *>(user_data);
    char name[kNameMax] = "";
    int rc = comm_control(connection, COMM_CONTROL_NAME2, sizeof name, name);
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot get client connection info");
    qvxs_log(LOG_LEVEL_INFO, "client manager: new connection from %s", name);
    auto *client = new (std::nothrow) qvxs_client_t{};
    if (client == nullptr)
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY,
                                 "cannot allocate memory for client connection");
    client->connection = connection;
    cstr_copy(client->name, name, sizeof client->name);
    bbuf_zero(&client->input);
    bbuf_zero(&client->answer);
    client->timeout = g_timeout.load();
    client->handler = manager->handler;
    if (lock_enter(&manager->lock) != 0) {
        free_client(client);
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_INTERNAL, "cannot lock access to client data");
    }
    try {
        manager->clients.push_back(client);
    } catch (const std::bad_alloc &) {
        lock_leave(&manager->lock);
        free_client(client);
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize client data");
    }
    lock_leave(&manager->lock);

    rc = serve_requests(client);

    lock_enter(&manager->lock);
    auto &list = manager->clients;
    bool found = false;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == client) {
            list.erase(list.begin() + long(i));
            found = true;
            break;
        }
    lock_leave(&manager->lock);
    free_client(client);
    if (!found && rc == 0) rc = qvxs_report_error(QVXS_ERR_INTERNAL, 0, "internal error.");
    if (rc != 0) {
        log_error(qvxs_log_get(), LOG_LEVEL_ERROR, 0, rc, "qvxs", "closing connection with %s due to error",
                  name);
    } else {
        qvxs_log(LOG_LEVEL_INFO, "closing connection with %s", name);
    }
    return rc;
}

// --- access points ---

uint32_t access_point_server(void *argument) {
    auto *point = static_cast<qvxs_access_point_t *>(argument);
    qvxs_debug(LOG_DEBUG_INFO, "qvxs_client_access_point_server(path = %s)", point->path);
    lock_enter(&point->guard);
    int rc = point->stopping ? ERR_OPERATION_ABORTED : comm_create(&point->channel, point->path);
    point->created = rc == 0;
    lock_leave(&point->guard);
    if (rc == 0) rc = comm_serve(&point->channel, point->path, point->session, point->manager);
    if (rc != 0 && rc != ERR_OPERATION_ABORTED) {
        qvxs_report_error(QVXS_ERR_ACCESS_POINT, rc, "cannot open connection at %s", point->path);
        return uint32_t(QVXS_ERR_ACCESS_POINT);
    }
    qvxs_debug(LOG_DEBUG_INFO, "qvxs_client_access_point_server(path = %s): Ok", point->path);
    return 0;
}

int qvxs_client_access_point_destroy(qvxs_access_point_t *point) {
    qvxs_debug(LOG_DEBUG_INFO, "qvxs_client_access_point_destroy(path = %s)",
               point->path != nullptr ? point->path : "");
    lock_enter(&point->guard);
    point->stopping = true;
    bool created = point->created;
    lock_leave(&point->guard);
    if (created) comm_stop_server(&point->channel);
    if (thread_is_valid(&point->thread)) {
        thread_wait(&point->thread, SYS_INFINITE, nullptr);
        thread_forget(&point->thread);
    }
    comm_destroy(&point->channel);
    lock_destroy(&point->guard);
    free(point->path);
    point->path = nullptr;
    qvxs_debug(LOG_DEBUG_INFO, "qvxs_client_access_point_destroy(): Ok");
    return 0;
}

int qvxs_client_access_point_create(qvxs_access_point_t *point, comm_handler_t routine,
                                    qvxs_client_manager_t *manager, const char *path) {
    qvxs_debug(LOG_DEBUG_INFO, "qvxs_client_access_point_create(path = %s)", path);
    comm_zero(&point->channel);
    thread_zero(&point->thread);
    point->session = routine;
    point->manager = manager;
    point->created = false;
    point->stopping = false;
    lock_zero(&point->guard);
    point->path = strdup(strcmp(path, "tcp") == 0 ? kDefaultTcp : path);
    if (point->path == nullptr || lock_init(&point->guard) != 0) {
        free(point->path);
        point->path = nullptr;
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize");
    }
    if (thread_start(&point->thread, access_point_server, point, 1) != 0) {
        int rc = qvxs_report_error(QVXS_ERR_SYSTEM, ERR_INTERNAL,
                                   "cannot start access point server thread for %s", point->path);
        qvxs_client_access_point_destroy(point);
        return rc;
    }
    qvxs_debug(LOG_DEBUG_INFO, "qvxs_client_access_point_create(): Ok");
    return 0;
}

int qvxs_client_manager_access_point_start(qvxs_client_manager_t *manager, const char *path) {
    qvxs_debug(LOG_DEBUG_INFO, "qvxs_client_manager_access_point_start(path = %s)", path);
    auto *point = new (std::nothrow) qvxs_access_point_t{};
    if (point == nullptr) return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize");
    try {
        manager->points.push_back(point);
    } catch (const std::bad_alloc &) {
        delete point;
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize");
    }
    int rc = qvxs_client_access_point_create(point, session, manager, path);
    if (rc != 0) {
        manager->points.pop_back();
        delete point;
        return rc;
    }
    qvxs_debug(LOG_DEBUG_INFO, "qvxs_client_manager_access_point_start(): Ok");
    return 0;
}

}  // namespace

void qvxs_client_manager_set_timeout(int32_t timeout_ms) { g_timeout = timeout_ms; }

int qvxs_client_manager_close() {
    qvxs_client_manager_t *manager = &g_manager;
    if (!manager->open) return 0;
    qvxs_debug(LOG_DEBUG_INFO, "client manager: closing client connections ...");
    for (qvxs_access_point_t *point : manager->points) {
        qvxs_log(LOG_LEVEL_INFO, "closing client connection at %s", point->path);
        qvxs_client_access_point_destroy(point);
        delete point;
    }
    manager->points.clear();
    manager->clients.clear();
    lock_destroy(&manager->lock);
    manager->open = false;
    return 0;
}

int qvxs_client_manager_open(cfg_tree_t *settings, qvxs_call_fn handler) {
    qvxs_client_manager_t *manager = &g_manager;
    manager->handler = handler;
    lock_zero(&manager->lock);
    if (lock_init(&manager->lock) != 0)
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_INTERNAL, "cannot initialize");
    manager->open = true;
    qvxs_debug(LOG_DEBUG_INFO, "cm: opening access points ...");
    std::vector<std::string> paths;
    cfg_iter_t iter;
    if (cfg_key_first(settings, "server", &iter))
        for (const char *key = cfg_key_next(settings, &iter); key != nullptr; key = cfg_key_next(settings, &iter))
            paths.emplace_back(key);
    if (paths.empty()) qvxs_debug(LOG_DEBUG_INFO, "cm: no defined access points");
    for (const std::string &path : paths) {
        int rc = qvxs_client_manager_access_point_start(manager, path.c_str());
        if (rc != 0) {
            qvxs_client_manager_close();
            return rc;
        }
    }
    return 0;
}

int qvxs_client_list_text(char **text) {
    qvxs_client_manager_t *manager = &g_manager;
    std::string lines;
    if (manager->open) {
        lock_enter(&manager->lock);
        for (const qvxs_client_t *client : manager->clients) {
            lines += client->name;
            lines += '\n';
        }
        lock_leave(&manager->lock);
    }
    *text = strdup(lines.c_str());
    if (*text == nullptr) return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize");
    return 0;
}

int qvxs_client_list_request(qvxs_request_t *request) {
    char *text = nullptr;
    int rc = qvxs_client_list_text(&text);
    if (rc != 0) return rc;
    auto length = uint32_t(strlen(text) + 1);
    if (request->answer != nullptr) {
        rc = bbuf_alloc(request->answer, length);
        if (rc == 0) rc = bbuf_write_bytes(request->answer, text, length);
        if (rc != 0) rc = qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot allocate data buffer");
    }
    free(text);
    return rc;
}
