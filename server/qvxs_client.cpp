#include "server/qvxs_client.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/bbuf.h"
#include "common/comm/comm.h"
#include "common/comm/comm_io.h"
#include "common/cstr.h"
#include "common/err.h"
#include "common/lock.h"
#include "common/thread.h"
#include "server/qvxs_client_limits.h"
#include "server/qvxs_user.h"

namespace {

constexpr char kDefaultTcp[] = "tcp:2800";
constexpr size_t kLineMax = 256;
constexpr size_t kNameMax = 128;
// A text line is read up to its LF whatever its length (characters after
// the 256th are dropped); one longer than this ends the session.
constexpr size_t kLineReadMax = 4096;
// Streams bigger than this are given back after their request, so that an
// idle session holds little.
constexpr uint32_t kKeepCapacity = 64 * 1024;
constexpr uint32_t kLoginCommand = 130;
constexpr char kTooMany[] = "too many client connections";

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Finer, for telling which of two sessions was idle longer.
int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct qvxs_client_manager_t;

struct qvxs_client_t {
    comm_channel_t *connection;
    char name[kNameMax];
    char peer[kNameMax];  // the name without its port: the address failures count for
    char line[kLineMax + 1];
    bbuf_t input;
    bbuf_t answer;
    uint32_t rights;
    uint8_t end;
    qvxs_call_fn handler;
    qvxs_client_limits_t limits;
    int64_t unauthorised_since;  // when the session last held no rights
    uint32_t reserved;           // request input taken from the shared budget
    uint32_t login_failures;     // in a row
    std::string pending;         // the unsent rest of a progress frame
    qvxs_client_manager_t *manager;
    bool logged_in_once;
    // Under the manager's lock: counted with the logged-in sessions.
    bool logged_in;
    // Read by other sessions making room: the last input while not logged
    // in (or the accept; steady ns), whether a line or frame has begun and
    // is not whole yet, and whether one of them closed this one.
    std::atomic<int64_t> idle_since{0};
    std::atomic<bool> in_unit{false};
    std::atomic<bool> dropped{false};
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
    uint32_t logged_in;  // clients counted as logged in
    qvxs_call_fn handler;
    qvxs_client_limits_t limits;
    bool open;
    // Set while the manager closes: waits end (a dropped session's end
    // too), requests in flight are cancelled through their progress.
    std::mutex wait_lock;
    std::condition_variable woken;
    std::atomic<bool> closing{false};
};

qvxs_client_manager_t g_manager;
std::atomic<qvxs_client_wait_hook> g_wait_hook{nullptr};

bool closing() { return g_manager.closing.load(); }

// Waits unless the manager closes or the session is dropped meanwhile.
void pause_for(qvxs_client_t *client, uint32_t ms) {
    if (ms == 0) return;
    if (qvxs_client_wait_hook hook = g_wait_hook.load()) {
        hook(ms);
        return;
    }
    std::unique_lock<std::mutex> lock(g_manager.wait_lock);
    g_manager.woken.wait_for(lock, std::chrono::milliseconds(ms),
                             [client] { return closing() || client->dropped.load(); });
}

// --- room for sessions ---

void report_turned_away(const std::vector<qvxs_turned_away_t> &reports) {
    for (const qvxs_turned_away_t &r : reports)
        qvxs_log(LOG_LEVEL_WARNING,
                 "client manager: connections from %s turned away: %u refused (%s), %u dropped before "
                 "their login",
                 r.address.c_str(), r.refused, kTooMany, r.dropped);
}

bool waits_for_login(const qvxs_client_t *client) { return !client->logged_in && !client->dropped.load(); }

// Of the sessions waiting for their login (from address; null: any), but
// keep, the one idle longest. One in the middle of a line or frame (a
// login on its way) is never taken: it has been idle for no time, and a
// flood of newcomers must not cut a user's login in half.
qvxs_client_t *idle_longest(qvxs_client_manager_t *manager, const qvxs_client_t *keep, const char *address) {
    qvxs_client_t *found = nullptr;
    for (qvxs_client_t *c : manager->clients)
        if (c != keep && waits_for_login(c) && !c->in_unit.load() &&
            (address == nullptr || strcmp(c->peer, address) == 0) &&
            (found == nullptr || c->idle_since.load() < found->idle_since.load()))
            found = c;
    return found;
}

// Under the manager's lock, which keeps the victim's channel alive.
void drop(qvxs_client_manager_t *manager, qvxs_client_t *victim, std::vector<qvxs_turned_away_t> *reports) {
    {
        std::lock_guard<std::mutex> lock(manager->wait_lock);
        victim->dropped = true;
    }
    manager->woken.notify_all();
    comm_hang_up(victim->connection);
    auto due = qvxs_turn_away(victim->peer, true, manager->limits.report_ms, now_ms());
    reports->insert(reports->end(), due.begin(), due.end());
}

// Under the manager's lock, for a session that has just begun to wait for
// its login: over the cap of its address or of all, the one idle longest
// gives way, so that a client that logs in at once gets through while
// connections that only hold a place cycle. When every other one is in the
// middle of its line, the newcomer itself gives way.
void make_room(qvxs_client_manager_t *manager, qvxs_client_t *client,
               std::vector<qvxs_turned_away_t> *reports) {
    uint32_t all = 0, same = 0;
    for (const qvxs_client_t *c : manager->clients)
        if (waits_for_login(c)) {
            ++all;
            if (strcmp(c->peer, client->peer) == 0) ++same;
        }
    if (same > manager->limits.unauthenticated_per_address) {
        qvxs_client_t *victim = idle_longest(manager, client, client->peer);
        drop(manager, victim != nullptr ? victim : client, reports);
        if (victim == nullptr) return;
        --all;
    }
    if (all > manager->limits.unauthenticated) {
        qvxs_client_t *victim = idle_longest(manager, client, nullptr);
        drop(manager, victim != nullptr ? victim : client, reports);
    }
}

// Moves a session between those waiting for their login and the logged-in
// ones; false when it may not log in: the logged-in sessions are full or it
// was dropped meanwhile.
bool count_login(qvxs_client_t *client, bool logged_in) {
    qvxs_client_manager_t *manager = client->manager;
    std::vector<qvxs_turned_away_t> reports;
    lock_enter(&manager->lock);
    bool moved = true;
    if (logged_in) {
        moved = !client->dropped.load() && manager->logged_in < manager->limits.sessions;
        if (moved) ++manager->logged_in;
    } else {
        --manager->logged_in;
        client->idle_since = now_ns();
    }
    if (moved) client->logged_in = logged_in;
    if (!logged_in) make_room(manager, client, &reports);
    lock_leave(&manager->lock);
    report_turned_away(reports);
    return moved;
}

// --- session I/O ---

int64_t earlier(int64_t a, int64_t b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

// A session without rights must log in by its deadline; -1 when it has
// rights.
int64_t login_deadline(const qvxs_client_t *client) {
    return client->rights != 0 ? -1 : client->unauthorised_since + client->limits.login_ms;
}

// The end of a unit (a line or a frame header) begun at started.
int64_t unit_deadline(const qvxs_client_t *client, int64_t started) {
    return earlier(started + client->limits.unit_ms, login_deadline(client));
}

// The end of length data bytes begun now: the unit's time and then the
// least rate on average.
int64_t data_deadline(const qvxs_client_t *client, uint32_t length) {
    uint64_t ms = client->limits.unit_ms + uint64_t(length) * 1000 / client->limits.rate;
    return earlier(now_ms() + int64_t(ms), login_deadline(client));
}

// The line or frame being read has come whole (or ended): the session may
// give way again.
void unit_whole(qvxs_client_t *client) { client->in_unit.store(false, std::memory_order_relaxed); }

// Exactly length bytes before the deadline (-1: none).
int read_by(qvxs_client_t *client, void *buffer, uint32_t length, int64_t deadline) {
    if (length == 0) return 0;
    int rc = 0;
    int32_t timeout = -1;
    if (deadline >= 0) {
        int64_t left = deadline - now_ms();
        if (left <= 0) rc = ERR_TIMEOUT;
        timeout = int32_t(left < INT32_MAX ? left : INT32_MAX);
    }
    if (rc == 0) {
        uint32_t done = length;
        rc = comm_read(client->connection, &done, buffer, timeout);
        if (rc == 0 && done != length) rc = ERR_INTERNAL;
        // Every read is of a line or frame; the code that has it whole says so.
        if (done > 0) client->in_unit.store(true, std::memory_order_relaxed);
        if (done > 0 && client->rights == 0) client->idle_since.store(now_ns(), std::memory_order_relaxed);
    }
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot read from client");
    return 0;
}

// Takes length bytes off the line without keeping them.
int drop_bytes(qvxs_client_t *client, uint32_t length, int64_t deadline) {
    uint8_t sink[256];
    while (length > 0) {
        uint32_t part = length < sizeof sink ? length : uint32_t(sizeof sink);
        int rc = read_by(client, sink, part, deadline);
        if (rc != 0) return rc;
        length -= part;
    }
    return 0;
}

int write_raw(qvxs_client_t *client, const void *buffer, uint32_t length, int32_t timeout,
              uint32_t *sent) {
    *sent = length;
    if (length == 0) return 0;
    int rc = comm_write(client->connection, sent, buffer, timeout);
    if (rc == 0 && *sent != length) rc = ERR_INTERNAL;
    return rc;
}

// A progress frame left half sent goes out before anything else.
int flush_pending(qvxs_client_t *client, int32_t timeout) {
    uint32_t sent = 0;
    int rc = write_raw(client, client->pending.data(), uint32_t(client->pending.size()), timeout, &sent);
    client->pending.erase(0, sent);
    return rc;
}

// A head and its data, in one write where they fit.
int write_frame(qvxs_client_t *client, const void *head, uint32_t head_length, const void *data,
                uint32_t length) {
    auto timeout = int32_t(client->limits.write_ms);
    uint32_t sent = 0;
    int rc = client->pending.empty() ? 0 : flush_pending(client, timeout);
    if (rc == 0)
        rc = comm_write_joined(client->connection, head, head_length, data, length, timeout, &sent);
    if (rc == 0 && sent != head_length + length) rc = ERR_INTERNAL;
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot write to client");
    return 0;
}

int write_bytes(qvxs_client_t *client, const void *buffer, uint32_t length) {
    return write_frame(client, buffer, length, nullptr, 0);
}

void put_u32(uint8_t *at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

uint32_t get_u32(const uint8_t *at) {
    return at[0] | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Status on the wire: the code less 0x30000000, in 32 bits.
uint32_t wire_status(int rc) { return rc == 0 ? 0 : uint32_t(rc) - uint32_t(ERR_APPLICATION); }

// Runs on the request's own thread, inside the device exchange: a client
// that does not read its progress must not hold the line. A frame that
// does not go out within the short time-out is dropped (the part already
// sent is finished before the next write); while part of one waits, the
// next ones are dropped. A broken connection, or the manager closing,
// stops the request.
int progress_writer(void *context, int32_t value, uint32_t length, const void *data) {
    auto *client = static_cast<qvxs_client_t *>(context);
    if (closing() || client->end) return ERR_OPERATION_ABORTED;
    if (data == nullptr) length = 0;
    int rc = client->pending.empty() ? 0 : flush_pending(client, 0);
    if (rc == 0 && client->pending.empty()) {
        std::string frame(12, '\0');
        auto *head = reinterpret_cast<uint8_t *>(frame.data());
        put_u32(head, 12);
        put_u32(head + 4, uint32_t(value));
        put_u32(head + 8, length);
        frame.append(static_cast<const char *>(data), length);
        uint32_t sent = 0;
        rc = write_raw(client, frame.data(), uint32_t(frame.size()), int32_t(client->limits.progress_ms),
                       &sent);
        if (rc == ERR_TIMEOUT && sent > 0) client->pending.assign(frame, sent, std::string::npos);
    }
    if (rc == 0 || rc == ERR_TIMEOUT) return 0;
    client->end = 1;
    return ERR_OPERATION_ABORTED;
}

// Room for length input bytes out of the shared budget; false when the
// budget or the memory cannot hold them.
bool take_input(qvxs_client_t *client, uint32_t length) {
    if (!qvxs_input_reserve(length)) return false;
    client->reserved = length;
    if (bbuf_alloc(&client->input, length) != 0) {
        qvxs_input_release(length);
        client->reserved = 0;
        return false;
    }
    return true;
}

void give_input_back(qvxs_client_t *client) {
    qvxs_input_release(client->reserved);
    client->reserved = 0;
    if (client->input.capacity > kKeepCapacity) bbuf_free(&client->input);
    bbuf_alloc(&client->input, 0);
    client->input.length = 0;
}

// The rights a request or a login leaves; losing them starts the time in
// which the session must log in again. False, the rights left at 0, when
// the session may not log in now (count_login).
bool set_rights(qvxs_client_t *client, uint32_t rights) {
    bool had = client->rights != 0;
    if (had != (rights != 0) && !count_login(client, rights != 0)) return false;
    if (had && rights == 0) client->unauthorised_since = now_ms();
    if (rights != 0) client->logged_in_once = true;
    client->rights = rights;
    return true;
}

// A login that succeeded while the logged-in sessions are full: answered
// with the refusal, and the session ends.
int refuse_login(qvxs_client_t *client) {
    client->end = 1;
    // A dropped one has been counted already.
    if (!client->dropped.load())
        report_turned_away(qvxs_turn_away(client->peer, false, client->limits.report_ms, now_ms()));
    return qvxs_report_error(QVXS_ERR_SYSTEM, 0, "%s", kTooMany);
}

// A failed login: logged without the password, and answered only after a
// delay that grows with the failures in a row of the session and of its
// address.
void login_failed(qvxs_client_t *client, const char *user) {
    ++client->login_failures;
    uint32_t from_address = qvxs_login_failed_from(client->peer);
    uint32_t failures = client->login_failures > from_address ? client->login_failures : from_address;
    uint32_t delay = qvxs_login_delay(&client->limits, failures);
    qvxs_log(LOG_LEVEL_WARNING, "client manager: login failed for user '%s' from %s (%u in a row)",
             user, client->name, failures);
    pause_for(client, delay);
}

void login_result(qvxs_client_t *client, const char *user) {
    if (client->rights != 0)
        client->login_failures = 0;
    else
        login_failed(client, user);
}

// The user name of a login frame's input: the text up to its NUL.
std::string login_user(const bbuf_t *input) {
    if (input->start == nullptr) return "";
    size_t length = strnlen(reinterpret_cast<const char *>(input->start), input->length);
    return std::string(reinterpret_cast<const char *>(input->start), length);
}

int write_answer(qvxs_client_t *client, int rc) {
    // A failed request answers no bytes, whatever the stream holds.
    uint32_t answer_length = rc == 0 ? client->answer.length : 0;
    uint8_t head[8];
    put_u32(head, wire_status(rc));
    put_u32(head + 4, answer_length);
    return write_frame(client, head, sizeof head, client->answer.start, answer_length);
}

int binary_frame(qvxs_client_t *client, uint8_t command, int64_t started) {
    uint8_t head[12];
    int rc = read_by(client, head, sizeof head, unit_deadline(client, started));
    if (rc != 0) return rc;
    uint32_t device = get_u32(head), argument = get_u32(head + 4), length = get_u32(head + 8);
    uint32_t most = client->rights != 0 ? QVXS_CLIENT_MAX_INPUT : client->limits.login_input;
    if (length > most)
        return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_DATA,
                                 "request input too long: %u bytes", length);
    int64_t deadline = length > 0 ? data_deadline(client, length) : -1;
    if (!take_input(client, length)) {
        // The bytes still leave the line, so the session goes on.
        rc = drop_bytes(client, length, deadline);
        if (rc != 0) return rc;
        bbuf_alloc(&client->answer, 0);
        return write_answer(client, qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY,
                                                      "cannot allocate data buffer"));
    }
    rc = read_by(client, client->input.start, length, deadline);
    if (rc != 0) return rc;
    client->input.length = length;
    unit_whole(client);
    bbuf_rewind(&client->input);
    bbuf_alloc(&client->answer, 0);
    qvxs_request_t request = {command, device,          argument, &client->input, &client->answer,
                              progress_writer, client, nullptr, client->rights};
    rc = client->handler(&request);
    if (client->end) return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_CLOSED, "cannot write to client");
    if (!set_rights(client, request.rights))
        rc = refuse_login(client);
    else if (command == kLoginCommand && rc == 0)
        login_result(client, login_user(&client->input).c_str());
    if (rc == QVXS_ERR_END_OF_SESSION) {
        client->end = 1;
        rc = 0;
    }
    // The input is done with before a client that reads slowly is answered.
    give_input_back(client);
    return write_answer(client, rc);
}

// Reads the rest of a text line whose first byte is first: the leading
// digits give the data length, CR is dropped, characters after the 256th
// are dropped.
int read_line(qvxs_client_t *client, uint8_t first, int64_t deadline, uint64_t *data_length) {
    size_t used = 0;
    size_t read = 1;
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
        if (read++ >= kLineReadMax)
            return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_DATA, "request line too long");
        int rc = read_by(client, &byte, 1, deadline);
        if (rc != 0) return rc;
    }
    client->line[used] = '\0';
    return 0;
}

int text_reply(qvxs_client_t *client, int rc, const char *word) {
    char head[64];
    if (rc == 0) {
        cstr_format(head, sizeof head, "%u 0 %s\r\n", client->answer.length, word);
        return write_frame(client, head, uint32_t(strlen(head)), client->answer.start,
                           client->answer.length);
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
        if (!set_rights(client, qvxs_user_login(user, password))) return refuse_login(client);
        login_result(client, user);
        if (client->rights == 0)
            return qvxs_report_error(QVXS_ERR_ACCESS_DENIED, 0, "login denied for user %s", user);
        return 0;
    }
    if (*command == '\0') return 0;
    return qvxs_report_error(QVXS_ERR_COMMAND, 0, "unknown command: %s", command);
}

int text_line(qvxs_client_t *client, uint8_t first, int64_t started) {
    uint64_t data_length = 0;
    int rc = read_line(client, first, unit_deadline(client, started), &data_length);
    if (rc != 0) return rc;
    if (data_length == 0) unit_whole(client);
    uint32_t most = client->rights != 0 ? QVXS_CLIENT_MAX_INPUT : client->limits.login_input;
    if (data_length > most)
        return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_DATA,
                                 "request data too long: %llu bytes",
                                 static_cast<unsigned long long>(data_length));
    auto length = uint32_t(data_length);
    bbuf_alloc(&client->answer, 0);
    if (length > 0) {
        int64_t deadline = data_deadline(client, length);
        if (!take_input(client, length)) {
            qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot allocate data buffer");
            // The bytes are still taken off the line.
            rc = drop_bytes(client, length, deadline);
            if (rc != 0) return rc;
            return text_reply(client, QVXS_ERR_SYSTEM, "");
        }
        rc = read_by(client, client->input.start, length, deadline);
        if (rc != 0) return rc;
        client->input.length = length;
        unit_whole(client);
    }
    const char *word = "Ok";
    rc = run_command(client, &word);
    give_input_back(client);
    return text_reply(client, rc, word);
}

int serve_requests(qvxs_client_t *client) {
    std::string greeting = qvxs_get_banner();
    greeting += "\r\n\r\n";
    int rc = write_bytes(client, greeting.data(), uint32_t(greeting.size()));
    while (rc == 0 && !client->end) {
        uint8_t first = 0;
        // Once logged in, a client may keep silent between requests as long
        // as it likes; the session limit bounds what that costs.
        rc = read_by(client, &first, 1, login_deadline(client));
        if (rc != 0) break;
        int64_t started = now_ms();
        rc = (first & 0x80) ? binary_frame(client, first, started) : text_line(client, first, started);
        unit_whole(client);
        give_input_back(client);
        if (client->answer.capacity > kKeepCapacity) bbuf_free(&client->answer);
    }
    return rc;
}

void free_client(qvxs_client_t *client) {
    bbuf_free(&client->input);
    bbuf_free(&client->answer);
    delete client;
}

// The address of a peer named "HOST:PORT".
void peer_address(const char *name, char *address, size_t size) {
    cstr_copy(address, name, size);
    char *colon = strrchr(address, ':');
    if (colon != nullptr) *colon = '\0';
}

int session(comm_channel_t *connection, void *user_data) {
    auto *manager = static_cast<qvxs_client_manager_t *>(user_data);
    char name[kNameMax] = "";
    int rc = comm_control(connection, COMM_CONTROL_NAME2, sizeof name, name);
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot get client connection info");
    char address[kNameMax];
    peer_address(name, address, sizeof address);
    const uint32_t report_ms = manager->limits.report_ms;
    // While connections from its address are turned away, one that never
    // logs in is told of only in the address's report.
    if (!qvxs_turning_away(address, report_ms, now_ms()))
        qvxs_log(LOG_LEVEL_INFO, "client manager: new connection from %s", name);
    auto *client = new (std::nothrow) qvxs_client_t{};
    if (client == nullptr)
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY,
                                 "cannot allocate memory for client connection");
    client->connection = connection;
    cstr_copy(client->name, name, sizeof client->name);
    cstr_copy(client->peer, address, sizeof client->peer);
    bbuf_zero(&client->input);
    bbuf_zero(&client->answer);
    client->handler = manager->handler;
    client->limits = manager->limits;
    client->manager = manager;
    client->unauthorised_since = now_ms();
    client->idle_since = now_ns();
    if (lock_enter(&manager->lock) != 0) {
        free_client(client);
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_INTERNAL, "cannot lock access to client data");
    }
    std::vector<qvxs_turned_away_t> reports;
    try {
        manager->clients.push_back(client);
        make_room(manager, client, &reports);
    } catch (const std::bad_alloc &) {
        lock_leave(&manager->lock);
        free_client(client);
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, "cannot initialize client data");
    }
    lock_leave(&manager->lock);
    report_turned_away(reports);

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
    if (client->logged_in) --manager->logged_in;
    lock_leave(&manager->lock);
    const bool told = client->dropped.load() ||
                      (!client->logged_in_once && qvxs_turning_away(address, report_ms, now_ms()));
    free_client(client);
    if (!found && rc == 0) rc = qvxs_report_error(QVXS_ERR_INTERNAL, 0, "internal error.");
    if (told) {
        // Counted in its address's report instead.
    } else if (rc != 0) {
        log_error(qvxs_log_get(), LOG_LEVEL_ERROR, 0, rc, "qvxs", "closing connection with %s due to error",
                  name);
    } else {
        qvxs_log(LOG_LEVEL_INFO, "closing connection with %s", name);
    }
    return rc;
}

// On the accept loop's thread: while the logged-in sessions are full, a new
// connection could not log in, so it is refused at once.
int admit(comm_channel_t *, void *user_data) {
    qvxs_client_manager_t *manager = static_cast<qvxs_access_point_t *>(user_data)->manager;
    lock_enter(&manager->lock);
    bool full = manager->logged_in >= manager->limits.sessions;
    lock_leave(&manager->lock);
    return full ? ERR_BUSY : 0;
}

// A connection turned away at the door: told so in the form of a failed
// text reply, without waiting for the client, and closed.
int refuse(comm_channel_t *connection, void *user_data) {
    auto *point = static_cast<qvxs_access_point_t *>(user_data);
    char reply[96];
    cstr_format(reply, sizeof reply, "%u %u error\r\n%s\r\n", unsigned(sizeof kTooMany - 1),
                wire_status(QVXS_ERR_SYSTEM), kTooMany);
    uint32_t length = uint32_t(strlen(reply));
    comm_write(connection, &length, reply, 0);
    char name[kNameMax] = "";
    comm_control(connection, COMM_CONTROL_NAME2, sizeof name, name);
    char address[kNameMax];
    peer_address(name, address, sizeof address);
    report_turned_away(qvxs_turn_away(address, false, point->manager->limits.report_ms, now_ms()));
    return 0;
}

// Each accepted connection gets a session; the access point counts for the
// refusals.
int point_session(comm_channel_t *connection, void *user_data) {
    return session(connection, static_cast<qvxs_access_point_t *>(user_data)->manager);
}

// --- access points ---

uint32_t access_point_server(void *argument) {
    auto *point = static_cast<qvxs_access_point_t *>(argument);
    qvxs_debug(LOG_DEBUG_INFO, "qvxs_client_access_point_server(path = %s)", point->path);
    lock_enter(&point->guard);
    int rc = point->stopping ? ERR_OPERATION_ABORTED : comm_create(&point->channel, point->path);
    // The threads of all sessions stay bounded: the logged-in ones, those
    // waiting for their login, and a quarter more (one at least) for
    // newcomers making room and the ones they drop, which end at once.
    const qvxs_client_limits_t &limits = point->manager->limits;
    uint64_t threads = uint64_t(limits.sessions) + uint64_t(limits.unauthenticated) +
                       uint64_t(limits.unauthenticated) / 4 + 1;
    if (rc == 0)
        rc = comm_set_client_limit(&point->channel, uint32_t(threads < UINT32_MAX ? threads : UINT32_MAX),
                                   admit, refuse);
    point->created = rc == 0;
    lock_leave(&point->guard);
    if (rc == 0) rc = comm_serve(&point->channel, point->path, point->session, point);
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
    int rc = qvxs_client_access_point_create(point, point_session, manager, path);
    if (rc != 0) {
        manager->points.pop_back();
        delete point;
        return rc;
    }
    qvxs_debug(LOG_DEBUG_INFO, "qvxs_client_manager_access_point_start(): Ok");
    return 0;
}

}  // namespace

void qvxs_client_set_wait_hook(qvxs_client_wait_hook hook) { g_wait_hook = hook; }

int qvxs_client_session(comm_channel_t *connection) {
    if (!g_manager.open) return qvxs_report_error(QVXS_ERR_INTERNAL, ERR_INTERNAL, "internal error.");
    return session(connection, &g_manager);
}

int qvxs_client_manager_close() {
    qvxs_client_manager_t *manager = &g_manager;
    if (!manager->open) return 0;
    qvxs_debug(LOG_DEBUG_INFO, "client manager: closing client connections ...");
    {
        std::lock_guard<std::mutex> lock(manager->wait_lock);
        manager->closing = true;
    }
    manager->woken.notify_all();
    for (qvxs_access_point_t *point : manager->points) {
        qvxs_log(LOG_LEVEL_INFO, "closing client connection at %s", point->path);
        qvxs_client_access_point_destroy(point);
        delete point;
    }
    manager->points.clear();
    manager->clients.clear();
    report_turned_away(qvxs_turned_away_flush());
    lock_destroy(&manager->lock);
    manager->open = false;
    return 0;
}

int qvxs_client_manager_open(cfg_tree_t *settings, qvxs_call_fn handler) {
    qvxs_client_manager_t *manager = &g_manager;
    manager->handler = handler;
    manager->closing = false;
    manager->logged_in = 0;
    qvxs_client_limits_read(settings, &manager->limits);
    qvxs_input_budget_reset(manager->limits.input_memory);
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
