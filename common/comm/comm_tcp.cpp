/*
 * Carries channels over TCP, both as a connecting client and as a listener that hands each
 * accepted connection to a child channel. Accepting takes two steps: tcp_accept parks the new
 * socket in pending, then tcp_attach_child moves it into the child, which reads and writes it from
 * then on. Transfers try the socket first and wait only when it is not ready. Waits go through
 * wait_fd, which also watches the wake descriptor, so another thread can end them with the
 * cancelled flag and a signal. Accepted sockets may instead sleep inside recv, and those are woken
 * by a shutdown.
 */
#include "common/comm/comm_tcp.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/comm/comm_wait.h"
#include "common/cstr.h"
#include "common/err.h"

namespace {

constexpr int32_t kConnectTimeoutMs = 10000;
constexpr int32_t kAcceptRetryMs = 100;
constexpr size_t kMaxHost = 255;

// The field is a plain byte so that tcp_init can zero the whole record. Other threads set it, so
// later accesses must go through atomic_ref.
uint8_t cancelled(comm_tcp_t *tcp) { return std::atomic_ref<uint8_t>(tcp->cancelled).load(); }

// Storing -1 makes a repeated call harmless. Without it a second close could hit an unrelated file
// that has since been given the same number.
void close_fd(int *fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// Waits for events on fd or the wake; ERR_CLOSED when woken or cancelled,
// 1460 at the deadline (-1: none).
int wait_fd(comm_tcp_t *tcp, int fd, short events, int64_t deadline) {
    // The flag catches a cancel that came before the wait, and the wake descriptor one that comes
    // during it.
    if (cancelled(tcp)) return ERR_CLOSED;
    return comm_wait_fd(fd, events, tcp->wake, deadline, nullptr);
}

// "", "PORT" or "HOST:PORT" (the last colon splits, so "[::1]:80" style
// hosts keep theirs). 67 for anything else.
int parse_address(const char *rest, char *host, size_t host_size, char *port, size_t port_size) {
    // "80" has no colon and is a port on loopback; ":80" gives the same result through an empty
    // host; "host:" is refused.
    const char *colon = strrchr(rest, ':');
    const char *port_text = colon != nullptr ? colon + 1 : rest;
    size_t host_length = colon != nullptr ? static_cast<size_t>(colon - rest) : 0;
    if (*port_text == '\0') {
        if (colon != nullptr) return ERR_BAD_NET_NAME;
        snprintf(port, port_size, "%u", static_cast<unsigned>(COMM_TCP_DEFAULT_PORT));
    } else {
        char *end = nullptr;
        errno = 0;
        unsigned long value = strtoul(port_text, &end, 10);
        // strtoul accepts a sign or leading blanks, so those are refused by looking at the first
        // character. Trailing text such as "80x" shows up as *end not being the terminator.
        if (errno != 0 || *end != '\0' || value > 65535 || port_text[0] == '-' ||
            port_text[0] == '+' || port_text[0] == ' ')
            return ERR_BAD_NET_NAME;
        snprintf(port, port_size, "%lu", value);
    }
    if (host_length == 0) {
        cstr_copy(host, "127.0.0.1", host_size);
        return 0;
    }
    if (host_length >= host_size) return ERR_BAD_NET_NAME;
    // The brackets only keep the address apart from the port, and getaddrinfo does not take them:
    // "[::1]" has length 5, and the 3 characters "::1" are copied.
    if (rest[0] == '[' && host_length >= 2 && rest[host_length - 1] == ']') {
        memcpy(host, rest + 1, host_length - 2);
        host[host_length - 2] = '\0';
    } else {
        memcpy(host, rest, host_length);
        host[host_length] = '\0';
    }
    return 0;
}

// On 0 the caller owns the list and must release it with freeaddrinfo. It may mix IPv4 and IPv6
// addresses, which the callers try in order.
int resolve(const char *rest, bool passive, struct addrinfo **result) {
    char host[kMaxHost + 1];
    char port[8];
    int rc = parse_address(rest, host, sizeof host, port, sizeof port);
    if (rc != 0) return rc;
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    if (getaddrinfo(host, port, &hints, result) != 0) return ERR_BAD_NET_NAME;
    return 0;
}

// Listens on the first address that can be bound. If none can, the code of the last failure is
// returned.
int start_listening(comm_tcp_t *tcp, const char *rest) {
    struct addrinfo *list = nullptr;
    int rc = resolve(rest, true, &list);
    if (rc != 0) return rc;
    rc = ERR_BAD_NET_NAME;
    for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        // The listener is non-blocking, so if a queued connection vanishes between poll and
        // accept4, the accept loop gets EAGAIN instead of hanging where a stop could not reach it.
        int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            rc = err_from_errno(errno);
            continue;
        }
        int on = 1;
        // Allows the port to be bound again while old connections of an earlier run are still in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
            // A port in use is the busy port of the layer.
            rc = errno == EADDRINUSE ? ERR_ACCESS_DENIED : err_from_errno(errno);
            close(fd);
            continue;
        }
        tcp->listener = fd;
        rc = 0;
        break;
    }
    freeaddrinfo(list);
    return rc;
}

void set_options(int fd) {
    int on = 1;
    // Turns off Nagle's algorithm, which could hold a small request or answer back until earlier
    // data is acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int tcp_init(void *context, const char *) {
    auto *tcp = static_cast<comm_tcp_t *>(context);
    memset(tcp, 0, sizeof *tcp);
    // Zero is a valid descriptor, so the cleared record must get -1 here before close_fd can be
    // used on it.
    tcp->sock = -1;
    tcp->listener = -1;
    tcp->pending = -1;
    tcp->wake = comm_wake_open();
    if (tcp->wake < 0) return err_from_errno(errno);
    return 0;
}

int tcp_term(void *context) {
    auto *tcp = static_cast<comm_tcp_t *>(context);
    close_fd(&tcp->sock);
    close_fd(&tcp->listener);
    close_fd(&tcp->pending);
    comm_wake_close(&tcp->wake);
    return 0;
}

int tcp_open(void *context, const char *rest) {
    auto *tcp = static_cast<comm_tcp_t *>(context);
    // Removes both traces of an earlier cancel. A signal left in the wake descriptor or a flag
    // still set would end the first wait of the new connection at once.
    comm_wake_drain(tcp->wake);
    std::atomic_ref<uint8_t>(tcp->cancelled).store(0);
    close_fd(&tcp->sock);
    comm_rx_clear(&tcp->rx);
    struct addrinfo *list = nullptr;
    int rc = resolve(rest, false, &list);
    if (rc != 0) return rc;
    rc = ERR_BAD_NET_NAME;
    // Tries each address until one connects, and the last failure is reported. The time-out
    // applies to each address, so two silent ones take up to 20 seconds. After a cancel the flag
    // stays set, so waits for the remaining addresses end at once.
    for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            rc = err_from_errno(errno);
            continue;
        }
        rc = 0;
        if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            rc = errno == EINPROGRESS ? wait_fd(tcp, fd, POLLOUT, comm_deadline_ns(kConnectTimeoutMs))
                                      : err_from_errno(errno);
            if (rc == 0) {
                // Becoming writable only says that the attempt has ended. SO_ERROR tells whether
                // it succeeded.
                int error = 0;
                socklen_t size = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error != 0) rc = error == ECONNREFUSED ? ERR_FILE_NOT_FOUND : err_from_errno(error);
            }
        }
        if (rc == 0) {
            set_options(fd);
            tcp->sock = fd;
            break;
        }
        close(fd);
    }
    freeaddrinfo(list);
    return rc;
}

int tcp_close(void *context) {
    auto *tcp = static_cast<comm_tcp_t *>(context);
    close_fd(&tcp->sock);
    tcp->blocking = 0;
    comm_rx_clear(&tcp->rx);
    return 0;
}

int tcp_accept(void *context, const char *rest, uint8_t *accepted) {
    auto *tcp = static_cast<comm_tcp_t *>(context);
    *accepted = 0;
    // Only the first accept binds, so rest is not looked at again while the listener exists.
    if (tcp->listener < 0) {
        int rc = start_listening(tcp, rest);
        if (rc != 0) return rc;
    }
    for (;;) {
        // There is no deadline: only a connection, a stop or an error ends this wait. This
        // function does not clear the cancelled flag, so after a stop further accepts are aborted
        // too.
        int rc = wait_fd(tcp, tcp->listener, POLLIN, -1);
        if (rc == ERR_CLOSED) return ERR_OPERATION_ABORTED;
        if (rc != 0) return rc;
        // Left blocking: every transfer passes MSG_DONTWAIT but a session's
        // untimed wait for its next request (tcp_read).
        int fd = accept4(tcp->listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // The peer may have gone before we took it.
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors or memory for now: the listener stays and
            // tries again once some are back, instead of leaving connections
            // queued with nobody to take them.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Waits on the wake descriptor alone. The listener is still readable because of
                // the queued connection, so polling it would return at once and spin.
                rc = wait_fd(tcp, tcp->wake, POLLIN, comm_deadline_ns(kAcceptRetryMs));
                if (rc == ERR_CLOSED) return ERR_OPERATION_ABORTED;
                if (rc != ERR_TIMEOUT && rc != 0) return rc;
                continue;
            }
            return err_from_errno(errno);
        }
        set_options(fd);
        // A connection that was accepted earlier but never attached is dropped here, so its
        // descriptor does not leak.
        close_fd(&tcp->pending);
        tcp->pending = fd;
        *accepted = 1;
        return 0;
    }
}

// The socket stays until the channel is destroyed: the accept loop may be
// polling it on another thread.
int tcp_stop_listening(void *context) {
    auto *tcp = static_cast<comm_tcp_t *>(context);
    // The flag stops later waits from starting and the signal ends one already in progress, so
    // both are needed.
    std::atomic_ref<uint8_t>(tcp->cancelled).store(1);
    comm_wake_signal(tcp->wake);
    return 0;
}

int tcp_attach_child(void *context, void *parent_context) {
    auto *child = static_cast<comm_tcp_t *>(context);
    auto *parent = static_cast<comm_tcp_t *>(parent_context);
    if (parent->pending < 0) return ERR_INVALID_HANDLE;
    close_fd(&child->sock);
    comm_rx_clear(&child->rx);
    // Ownership moves from parent to child. The parent's field must become -1, or its next accept
    // or its end would close the child's connection.
    child->sock = parent->pending;
    // tcp_accept leaves the socket in blocking mode, which tcp_read and tcp_cancel need to know.
    child->blocking = 1;
    parent->pending = -1;
    return 0;
}

// Called from other threads while the connection's own thread may be
// reading: only shuts the socket down, which wakes that read; the
// descriptor is closed with the channel.
int tcp_close_client(void *context) {
    auto *tcp = static_cast<comm_tcp_t *>(context);
    close_fd(&tcp->pending);
    if (tcp->sock >= 0) shutdown(tcp->sock, SHUT_RDWR);
    return 0;
}

// Tries to fill the whole request and does not stop at the first bytes. On a time-out or a closed
// connection, length still tells how many arrived: 7 of 10 bytes give 7 together with the error. A
// length of 0 succeeds without touching the socket.
int tcp_read(void *context, uint32_t *length, void *buffer, int32_t timeout_ms) {
    auto *tcp = static_cast<comm_tcp_t *>(context);
    uint32_t wanted = *length;
    *length = 0;
    if (tcp->sock < 0) return ERR_CLOSED;
    auto *bytes = static_cast<uint8_t *>(buffer);
    // Fixed once for the whole read, so data trickling in does not extend the time-out.
    int64_t deadline = comm_deadline_ns(timeout_ms);
    // A frame's head and the rest of what came with it are one recv; large
    // data goes straight to the caller.
    uint32_t got = comm_rx_take(&tcp->rx, bytes, wanted);
    int rc = 0;
    // A session waiting for its next request without a time-out sleeps in
    // recv itself, as a plain echo server would: polling first costs two
    // calls a request and wakes the peer later. A cancel shuts the socket's
    // reading side, which ends the wait.
    const int wait_flags = timeout_ms < 0 && tcp->blocking ? 0 : MSG_DONTWAIT;
    // A request that follows an answer is never there yet: asking for it
    // before waiting would only cost a call.
    bool wait_first = got < wanted && tcp->idle && timeout_ms != 0 && wait_flags != 0;
    // Remembered in idle for the next read: one that had to wait for its first bytes suggests the
    // next will too.
    bool waited = false;
    while (got < wanted) {
        if (wait_first) {
            wait_first = false;
            waited = true;
            rc = wait_fd(tcp, tcp->sock, POLLIN, deadline);
            if (rc != 0) break;
        }
        // A remainder at least as large as the receive buffer skips that buffer and its extra
        // copy. A smaller one goes through it, so bytes that follow can serve the next read
        // without another call.
        const bool direct = wanted - got >= sizeof tcp->rx.bytes;
        // A blocking recv does not tell whether it slept, so it is counted as a wait.
        if (wait_flags == 0 && got == 0) waited = true;
        ssize_t n = direct ? recv(tcp->sock, bytes + got, wanted - got, wait_flags)
                           : comm_rx_recv(&tcp->rx, tcp->sock, wait_flags);
        if (n > 0) {
            got += direct ? static_cast<uint32_t>(n) : comm_rx_take(&tcp->rx, bytes + got, wanted - got);
            continue;
        }
        if (n == 0) {
            rc = ERR_CLOSED;  // the peer closed its side
            break;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            rc = errno == ECONNRESET ? ERR_CLOSED : err_from_errno(errno);
            break;
        }
        // A time-out of 0 is a pure poll: it takes what is there and does not wait.
        if (timeout_ms == 0) {
            rc = ERR_TIMEOUT;
            break;
        }
        if (got == 0) waited = true;
        rc = wait_fd(tcp, tcp->sock, POLLIN, deadline);
        if (rc != 0) break;
    }
    tcp->idle = waited ? 1 : 0;
    *length = got;
    return rc;
}

// Sends until everything is taken or the single deadline passes. length reports the bytes handed
// to the kernel, also on failure; it does not show that the peer received them.
int tcp_write(void *context, uint32_t *length, const void *buffer, int32_t timeout_ms) {
    auto *tcp = static_cast<comm_tcp_t *>(context);
    uint32_t wanted = *length;
    *length = 0;
    if (tcp->sock < 0) return ERR_CLOSED;
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    int64_t deadline = comm_deadline_ns(timeout_ms);
    uint32_t sent = 0;
    int rc = 0;
    while (sent < wanted) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE. Otherwise SIGPIPE would by
        // default end the process.
        ssize_t n = send(tcp->sock, bytes + sent, wanted - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            rc = (errno == EPIPE || errno == ECONNRESET) ? ERR_CLOSED : err_from_errno(errno);
            break;
        }
        if (timeout_ms == 0) {
            rc = ERR_TIMEOUT;
            break;
        }
        rc = wait_fd(tcp, tcp->sock, POLLOUT, deadline);
        if (rc != 0) break;
    }
    *length = sent;
    return rc;
}

// tcp_write keeps no buffer of its own, so there is nothing to push out.
int tcp_flush(void *) { return 0; }

// 1 and 2: the peer's address, "HOST:PORT".
int tcp_control(void *context, uint32_t code, uint32_t argument, void *record) {
    auto *tcp = static_cast<comm_tcp_t *>(context);
    if (code != COMM_CONTROL_NAME && code != COMM_CONTROL_NAME2) return ERR_INVALID_PARAMETER;
    if (record == nullptr || argument == 0) return ERR_INVALID_PARAMETER;
    auto *text = static_cast<char *>(record);
    struct sockaddr_storage address;
    socklen_t size = sizeof address;
    if (tcp->sock < 0 || getpeername(tcp->sock, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        cstr_copy(text, "tcp:", argument);
        return 0;
    }
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<sockaddr *>(&address), size, host, sizeof host, port,
                    sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return ERR_INVALID_DATA;
    snprintf(text, argument, "%s:%s", host, port);
    return 0;
}

void tcp_cancel(void *context) {
    tcp_stop_listening(context);
    auto *tcp = static_cast<comm_tcp_t *>(context);
    // A blocking recv does not watch the wake descriptor, so the reading side is shut to end it.
    // The writing side stays open.
    if (tcp->blocking && tcp->sock >= 0) shutdown(tcp->sock, SHUT_RD);
}

}  // namespace

// The entries are positional and must keep the order of comm_driver_t. Null marks an operation
// this driver does not supply.
const comm_driver_t comm_tcp_driver = {
    "tcp:",
    sizeof(comm_tcp_t),
    tcp_init,
    tcp_term,
    nullptr,
    nullptr,
    tcp_open,
    tcp_close,
    tcp_accept,
    tcp_stop_listening,
    tcp_attach_child,
    tcp_close_client,
    nullptr,
    tcp_read,
    tcp_write,
    tcp_flush,
    tcp_control,
    tcp_cancel,
};
