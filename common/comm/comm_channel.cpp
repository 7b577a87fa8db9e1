#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_wait.h"
#include "common/cstr.h"
#include "common/err.h"
#include "common/log.h"
#include "common/sys.h"
#include "common/thread.h"

struct comm_client_t {
    comm_channel_t *parent;
    comm_channel_t child;
    thread_t thread;
    comm_handler_t handler;
    void *user_data;
    bool claimed;             // a stop joins this one while it runs
    comm_client_t *next_done;  // in the list of ended ones
};

// Clients whose routine has ended are joined by the accept loop or by the
// stop, never left to finish on their own: no code of the library runs
// after the stop returns.
struct comm_client_list {
    std::vector<comm_client_t *> items;  // running
    comm_client_t *done = nullptr;       // ended, to be joined
    uint32_t limit = 0;                  // 0: no limit
    comm_handler_t admit = nullptr;
    comm_handler_t refuse = nullptr;
    // Signalled when a connection ends or the channel closes: the accept
    // loop waits on it while the limit is reached.
    std::mutex room_lock;
    std::condition_variable room;
};

namespace {

// Registration order decides which prefix wins.
std::vector<const comm_driver_t *> g_drivers;

// connected and closing are read without the state lock (a read checks them
// before waiting for it, a close sets closing before taking it).
uint8_t flag_get(uint8_t &flag) { return std::atomic_ref<uint8_t>(flag).load(); }
void flag_set(uint8_t &flag, uint8_t value) { std::atomic_ref<uint8_t>(flag).store(value); }

// Wakes the accept loop if it waits for room; the reason (an ended
// connection, the closing flag) is set before.
void signal_room(comm_client_list *list) {
    if (list == nullptr) return;
    { std::lock_guard<std::mutex> lock(list->room_lock); }
    list->room.notify_all();
}

void cancel_running(comm_channel_t *channel) {
    comm_wake_signal(channel->wake);
    if (channel->driver != nullptr && channel->driver->cancel != nullptr)
        channel->driver->cancel(channel->context);
    signal_room(channel->clients);
}

// The clients whose threads still live, under the state lock: those
// running and those ended but not yet joined (a thread lingers a moment
// after its connection ended, longer on a loaded machine).
size_t live_clients(const comm_client_list *list) {
    size_t n = list->items.size();
    for (const comm_client_t *c = list->done; c != nullptr; c = c->next_done) ++n;
    return n;
}

enum class Room { kFree, kReap, kClosing };

// While the limit is reached the accept loop takes no connection: they
// wait in the listener's backlog for a moment's crowding to pass instead
// of being turned away. The limit counts threads, so an ended client must
// be joined (kReap) before its place is free.
Room wait_for_room(comm_channel_t *channel) {
    comm_client_list *list = channel->clients;
    Room room = Room::kFree;
    std::unique_lock<std::mutex> lock(list->room_lock);
    list->room.wait(lock, [channel, list, &room] {
        if (flag_get(channel->closing)) {
            room = Room::kClosing;
            return true;
        }
        lock_enter(&channel->state_lock);
        const bool free = list->limit == 0 || live_clients(list) < list->limit;
        const bool ended = list->done != nullptr;
        lock_leave(&channel->state_lock);
        room = free ? Room::kFree : Room::kReap;
        return free || ended;
    });
    return room;
}

// A failure while a close runs is the close's doing; one that says the
// device has gone holds until the channel is opened again.
int closing_result(comm_channel_t *channel, int rc) {
    if (rc != 0 && flag_get(channel->closing)) return ERR_CLOSED;
    if (rc == ERR_IO_DEVICE) flag_set(channel->gone, 1);
    return rc;
}

void remove_client(comm_channel_t *parent, comm_client_t *client) {
    auto &items = parent->clients->items;
    items.erase(std::remove(items.begin(), items.end(), client), items.end());
}

uint32_t client_routine(void *argument) {
    auto *client = static_cast<comm_client_t *>(argument);
    comm_channel_t *parent = client->parent;
    int rc = client->handler(&client->child, client->user_data);
    lock_enter(&parent->state_lock);
    if (client->child.driver != nullptr) client->child.driver->close_client(client->child.context);
    remove_client(parent, client);
    if (!client->claimed) {
        client->next_done = parent->clients->done;
        parent->clients->done = client;
    }
    lock_leave(&parent->state_lock);
    signal_room(parent->clients);
    return rc == ERR_CLOSED ? 0 : static_cast<uint32_t>(rc);
}

void free_client(comm_client_t *client) {
    thread_wait(&client->thread, SYS_INFINITE, nullptr);
    thread_forget(&client->thread);
    comm_destroy(&client->child);
    delete client;
}

// Joins the clients that have ended.
void reap_clients(comm_channel_t *channel) {
    lock_enter(&channel->state_lock);
    comm_client_t *done = channel->clients->done;
    channel->clients->done = nullptr;
    lock_leave(&channel->state_lock);
    while (done != nullptr) {
        comm_client_t *next = done->next_done;
        free_client(done);
        done = next;
    }
}

// Joins every client, running or ended; the running ones must have been
// told to stop.
void join_clients(comm_channel_t *channel) {
    for (;;) {
        reap_clients(channel);
        comm_client_t *running = nullptr;
        lock_enter(&channel->state_lock);
        for (comm_client_t *client : channel->clients->items)
            if (!client->claimed) {
                client->claimed = true;
                running = client;
                break;
            }
        bool ended = running == nullptr && channel->clients->done == nullptr;
        lock_leave(&channel->state_lock);
        if (running != nullptr) free_client(running);
        else if (ended) return;
    }
}

// Takes over one accepted connection; on failure the connection is closed.
// *stop is set when the channel is closing meanwhile.
int take_client(comm_channel_t *channel, comm_handler_t handler, void *user_data, bool *stop) {
    const comm_driver_t *driver = channel->driver;
    auto *client = new (std::nothrow) comm_client_t{};
    if (client == nullptr) {
        driver->close_client(channel->context);
        return ERR_NOT_ENOUGH_MEMORY;
    }
    client->parent = channel;
    client->handler = handler;
    client->user_data = user_data;
    comm_zero(&client->child);
    int rc = comm_create(&client->child, driver->prefix);
    if (rc == 0) rc = driver->attach_child(client->child.context, channel->context);
    if (rc != 0) {
        if (client->child.driver != nullptr) {
            driver->close_client(client->child.context);
        } else {
            driver->close_client(channel->context);
        }
        comm_destroy(&client->child);
        delete client;
        return rc;
    }
    flag_set(client->child.connected, 1);
    lock_enter(&channel->state_lock);
    comm_client_list *list = channel->clients;
    bool over = list->limit != 0 && live_clients(list) >= list->limit;
    comm_handler_t admit = list->admit;
    comm_handler_t refuse = list->refuse;
    lock_leave(&channel->state_lock);
    // Asked without the state lock: admit may hang up other connections.
    if (!over && admit != nullptr && !flag_get(channel->closing))
        over = admit(&client->child, user_data) != 0;
    lock_enter(&channel->state_lock);
    if (over && !flag_get(channel->closing)) {
        // Turned away: told so on this thread, without waiting, and closed.
        lock_leave(&channel->state_lock);
        if (refuse != nullptr) refuse(&client->child, user_data);
        driver->close_client(client->child.context);
        comm_destroy(&client->child);
        delete client;
        return 0;
    }
    if (flag_get(channel->closing)) {
        driver->close_client(client->child.context);
        lock_leave(&channel->state_lock);
        comm_destroy(&client->child);
        delete client;
        *stop = true;
        return 0;
    }
    try {
        channel->clients->items.push_back(client);
    } catch (const std::bad_alloc &) {
        rc = ERR_NOT_ENOUGH_MEMORY;
    }
    // Started held so that the record's thread handle is stored before the
    // routine can forget it.
    if (rc == 0) {
        rc = thread_start(&client->thread, client_routine, client, 0);
        if (rc != 0) remove_client(channel, client);
    }
    if (rc != 0) {
        driver->close_client(client->child.context);
        lock_leave(&channel->state_lock);
        comm_destroy(&client->child);
        delete client;
        return rc;
    }
    thread_resume(&client->thread);
    lock_leave(&channel->state_lock);
    return 0;
}

}  // namespace

int comm_registry_init() {
    g_drivers.clear();
    return 0;
}

int comm_register_driver(const comm_driver_t *driver) {
    if (driver == nullptr || driver->prefix == nullptr) return ERR_INVALID_PARAMETER;
    try {
        g_drivers.push_back(driver);
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

void comm_registry_free() {
    g_drivers.clear();
    g_drivers.shrink_to_fit();
}

void comm_zero(comm_channel_t *channel) {
    channel->path = nullptr;
    channel->rest = nullptr;
    lock_zero(&channel->user_lock);
    lock_zero(&channel->state_lock);
    channel->context = nullptr;
    channel->driver = nullptr;
    channel->connected = 0;
    channel->shared = 0;
    channel->closing = 0;
    channel->clients = nullptr;
    channel->open_hook = nullptr;
    channel->open_hook_data = nullptr;
    channel->in_hook = 0;
    channel->wake = -1;
    channel->opens = 0;
    channel->gone = 0;
}

int comm_create(comm_channel_t *channel, const char *path) {
    comm_zero(channel);
    if (path == nullptr) return ERR_BAD_NET_NAME;
    size_t length = strlen(path);
    channel->path = static_cast<char *>(malloc(length + 1));
    channel->clients = new (std::nothrow) comm_client_list;
    if (channel->path == nullptr || channel->clients == nullptr) {
        comm_destroy(channel);
        return ERR_NOT_ENOUGH_MEMORY;
    }
    memcpy(channel->path, path, length + 1);
    channel->wake = comm_wake_open();
    int rc = channel->wake < 0 ? err_from_system() : 0;
    if (rc == 0) rc = lock_init(&channel->state_lock);
    if (rc == 0) rc = lock_init(&channel->user_lock);
    if (rc != 0) {
        comm_destroy(channel);
        return rc;
    }
    const comm_driver_t *found = nullptr;
    for (const comm_driver_t *driver : g_drivers) {
        size_t prefix_length = strlen(driver->prefix);
        if (length >= prefix_length && memcmp(path, driver->prefix, prefix_length) == 0) {
            found = driver;
            channel->rest = channel->path + prefix_length;
            break;
        }
    }
    if (found == nullptr) {
        comm_destroy(channel);
        return ERR_BAD_NET_NAME;
    }
    if (found->context_size != 0) {
        channel->context = calloc(1, found->context_size);
        if (channel->context == nullptr) {
            comm_destroy(channel);
            return ERR_NOT_ENOUGH_MEMORY;
        }
    }
    rc = found->init(channel->context, channel->rest);
    // term runs only for a context that init prepared.
    channel->driver = found;
    if (rc != 0) {
        channel->driver = nullptr;
        comm_destroy(channel);
        return rc;
    }
    channel->rest = nullptr;
    return 0;
}

int comm_destroy(comm_channel_t *channel) {
    // Connections still served are stopped first: their threads use the
    // channel.
    if (channel->clients != nullptr && channel->driver != nullptr) {
        lock_enter(&channel->state_lock);
        bool serving = !channel->clients->items.empty() || channel->clients->done != nullptr;
        lock_leave(&channel->state_lock);
        if (serving) comm_stop_server(channel);
    }
    int first = 0;
    if (channel->driver != nullptr) first = channel->driver->term(channel->context);
    free(channel->context);
    int rc = lock_destroy(&channel->state_lock);
    if (first == 0) first = rc;
    rc = lock_destroy(&channel->user_lock);
    if (first == 0) first = rc;
    delete channel->clients;
    // A record zeroed by hand has no descriptor of its own.
    if (channel->path != nullptr) comm_wake_close(&channel->wake);
    free(channel->path);
    comm_zero(channel);
    return first;
}

int comm_open(comm_channel_t *channel, const char *path, bool shared) {
    if (channel->driver == nullptr) return ERR_INTERNAL;
    int rc = lock_enter(&channel->state_lock);
    if (rc != 0) return rc;
    flag_set(channel->closing, 0);
    comm_wake_drain(channel->wake);
    if (channel->open_hook != nullptr && !channel->in_hook) {
        channel->in_hook = 1;
        rc = channel->open_hook(channel, path, channel->open_hook_data);
        channel->in_hook = 0;
        flag_set(channel->connected, rc == 0);
        lock_leave(&channel->state_lock);
        return rc;
    }
    if (flag_get(channel->connected)) {
        rc = (shared && channel->shared) ? 0 : ERR_ACCESS_DENIED;
        lock_leave(&channel->state_lock);
        return rc;
    }
    channel->shared = shared ? 1 : 0;
    const char *rest = "";
    if (path != nullptr) {
        size_t prefix_length = strlen(channel->driver->prefix);
        rest = strlen(path) >= prefix_length ? path + prefix_length : "";
    }
    rc = channel->driver->open(channel->context, rest);
    flag_set(channel->connected, rc == 0);
    if (rc == 0) {
        flag_set(channel->gone, 0);
        std::atomic_ref<uint32_t>(channel->opens).fetch_add(1);
    }
    lock_leave(&channel->state_lock);
    return rc;
}

uint32_t comm_open_count(const comm_channel_t *channel) {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t &>(channel->opens)).load();
}

int comm_cancel(comm_channel_t *channel) {
    if (channel->driver == nullptr) return 0;
    flag_set(channel->closing, 1);
    // Wake a read that waits for its time-out before queueing on its lock.
    cancel_running(channel);
    return 0;
}

int comm_close(comm_channel_t *channel) {
    if (channel->driver == nullptr) return 0;
    comm_cancel(channel);
    int rc = lock_enter(&channel->state_lock);
    if (rc != 0) return rc;
    rc = channel->driver->close(channel->context);
    lock_leave(&channel->state_lock);
    flag_set(channel->connected, 0);
    return rc;
}

namespace {

// A read or a write through the driver under the state lock; a closed or
// closing channel answers before the driver is touched.
template <class Buffer, class Transfer>
int transfer(comm_channel_t *channel, uint32_t *length, Buffer buffer, Transfer call) {
    if (!flag_get(channel->connected) || channel->driver == nullptr) {
        if (length != nullptr) *length = 0;
        return flag_get(channel->closing) ? ERR_CLOSED : ERR_INTERNAL;
    }
    if (length == nullptr || (buffer == nullptr && *length != 0)) return ERR_INVALID_PARAMETER;
    int rc = lock_enter(&channel->state_lock);
    if (rc != 0) return rc;
    rc = call();
    lock_leave(&channel->state_lock);
    return closing_result(channel, rc);
}

}  // namespace

int comm_read(comm_channel_t *channel, uint32_t *length, void *buffer, int32_t timeout_ms) {
    return transfer(channel, length, buffer,
                    [&] { return channel->driver->read(channel->context, length, buffer, timeout_ms); });
}

int comm_write(comm_channel_t *channel, uint32_t *length, const void *buffer, int32_t timeout_ms) {
    return transfer(channel, length, buffer,
                    [&] { return channel->driver->write(channel->context, length, buffer, timeout_ms); });
}

int comm_pause(comm_channel_t *channel, uint32_t ms) {
    if (flag_get(channel->closing)) return ERR_CLOSED;
    if (flag_get(channel->gone)) return ERR_IO_DEVICE;
    if (ms == 0) return 0;
    int rc = comm_wait_fd(-1, 0, channel->wake, comm_now_ns() + static_cast<int64_t>(ms) * 1000000, nullptr);
    return rc == ERR_TIMEOUT ? 0 : rc;
}

int comm_flush(comm_channel_t *channel) {
    if (!flag_get(channel->connected) || channel->driver == nullptr) return ERR_INTERNAL;
    int rc = lock_enter(&channel->state_lock);
    if (rc != 0) return rc;
    rc = channel->driver->flush(channel->context);
    lock_leave(&channel->state_lock);
    return closing_result(channel, rc);
}

// Under the state lock like every other operation, so that a control never
// changes the line in the middle of a read or write.
int comm_control(comm_channel_t *channel, uint32_t code, uint32_t argument, void *record) {
    int rc = ERR_CALL_NOT_IMPLEMENTED;
    if (channel->driver != nullptr && channel->driver->control != nullptr) {
        rc = lock_enter(&channel->state_lock);
        if (rc != 0) return rc;
        rc = channel->driver->control(channel->context, code, argument, record);
        lock_leave(&channel->state_lock);
    }
    if (rc == 0) return 0;
    if ((rc == ERR_INVALID_PARAMETER || rc == ERR_CALL_NOT_IMPLEMENTED) &&
        (code == COMM_CONTROL_NAME || code == COMM_CONTROL_NAME2)) {
        if (record != nullptr && argument != 0 && channel->path != nullptr)
            cstr_copy(static_cast<char *>(record), channel->path, argument);
        return 0;
    }
    if (rc == ERR_INVALID_PARAMETER || rc == ERR_CALL_NOT_IMPLEMENTED) return rc;
    return closing_result(channel, rc);
}

bool comm_ready(comm_channel_t *channel) {
    if (channel->driver == nullptr) return true;
    if (flag_get(channel->gone)) return false;
    if (channel->driver->ready == nullptr) return true;
    // Under the state lock: the driver's context is not changed meanwhile.
    if (lock_enter(&channel->state_lock) != 0) return true;
    const bool ready = channel->driver->ready(channel->context);
    lock_leave(&channel->state_lock);
    return ready;
}

int comm_lock(comm_channel_t *channel) {
    int rc = lock_enter(&channel->user_lock);
    if (rc != 0) return rc;
    if (channel->driver != nullptr && channel->driver->lock_hook != nullptr) {
        rc = channel->driver->lock_hook(channel->context);
        if (rc != 0) lock_leave(&channel->user_lock);
    }
    return rc;
}

int comm_unlock(comm_channel_t *channel) {
    int hook = 0;
    if (channel->driver != nullptr && channel->driver->unlock_hook != nullptr)
        hook = channel->driver->unlock_hook(channel->context);
    int rc = lock_leave(&channel->user_lock);
    return hook != 0 ? hook : rc;
}

int comm_set_open_hook(comm_channel_t *channel, comm_open_hook_t hook, void *user_data) {
    channel->open_hook = hook;
    channel->open_hook_data = user_data;
    channel->in_hook = 0;
    return 0;
}

int comm_serve(comm_channel_t *channel, const char *path, comm_handler_t handler,
               void *user_data) {
    const comm_driver_t *driver = channel->driver;
    if (driver == nullptr || handler == nullptr) return ERR_INVALID_PARAMETER;
    if (driver->accept == nullptr) return ERR_CALL_NOT_IMPLEMENTED;
    const char *rest = "";
    if (path != nullptr) {
        size_t prefix_length = strlen(driver->prefix);
        rest = strlen(path) >= prefix_length ? path + prefix_length : "";
    }
    for (;;) {
        reap_clients(channel);
        const Room room = wait_for_room(channel);
        if (room == Room::kClosing) {
            if (driver->stop_listening != nullptr) driver->stop_listening(channel->context);
            return 0;
        }
        if (room == Room::kReap) continue;
        uint8_t accepted = 0;
        int rc = driver->accept(channel->context, rest, &accepted);
        if (rc != 0) {
            if (driver->stop_listening != nullptr) driver->stop_listening(channel->context);
            return (rc == ERR_OPERATION_ABORTED || rc == ERR_CLOSED) ? 0 : rc;
        }
        if (!accepted) {
            rc = handler(channel, user_data);
            return rc == ERR_CLOSED ? 0 : rc;
        }
        bool stop = false;
        rc = take_client(channel, handler, user_data, &stop);
        if (stop) return 0;
        // A dropped connection does not end the loop.
        if (rc != 0)
            log_error(nullptr, LOG_LEVEL_ERROR, 0, rc, "comm", "error: dropping new client connection");
    }
}

int comm_stop_server(comm_channel_t *channel) {
    const comm_driver_t *driver = channel->driver;
    if (driver == nullptr) return 0;
    flag_set(channel->closing, 1);
    cancel_running(channel);
    int rc = lock_enter(&channel->state_lock);
    if (rc != 0) return rc;
    if (driver->stop_listening != nullptr) driver->stop_listening(channel->context);
    for (comm_client_t *client : channel->clients->items) comm_hang_up(&client->child);
    lock_leave(&channel->state_lock);
    join_clients(channel);
    return 0;
}

int comm_set_client_limit(comm_channel_t *channel, uint32_t limit, comm_handler_t admit,
                          comm_handler_t refuse) {
    if (channel->clients == nullptr) return ERR_INVALID_PARAMETER;
    int rc = lock_enter(&channel->state_lock);
    if (rc != 0) return rc;
    channel->clients->limit = limit;
    channel->clients->admit = admit;
    channel->clients->refuse = refuse;
    lock_leave(&channel->state_lock);
    return 0;
}

int comm_hang_up(comm_channel_t *connection) {
    const comm_driver_t *driver = connection->driver;
    if (driver == nullptr) return 0;
    flag_set(connection->closing, 1);
    cancel_running(connection);
    if (driver->close_client != nullptr) driver->close_client(connection->context);
    return 0;
}
