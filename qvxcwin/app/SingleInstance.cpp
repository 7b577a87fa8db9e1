/*
 * Keeps one instance running per name and lets a later start hand it a file path. InstanceGuard
 * holds a file lock in a private folder and listens on a Unix socket beside it; HandOver is the
 * sending end. A message is a four-byte length, the path, and one byte in reply. Acquire must come
 * before Listen, since holding the lock is what permits removing an old socket. The receiver is
 * called on the listening thread, not on the thread that called Listen.
 */
#include "qvxcwin/app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/err.h"

namespace {

constexpr int k_io_timeout_ms = 5000;

bool ascii_alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A folder that only this user can enter: ours, no access for others, not
// a link.
int check_private(const std::string &folder) {
    struct stat st;
    // lstat looks at a link itself, so a link to a folder fails the directory test. For the mode,
    // 0700 passes, while 0750 leaves 050 under the mask and is refused.
    if (lstat(folder.c_str(), &st) != 0) return err_from_errno(errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return ERR_ACCESS_DENIED;
    return 0;
}

int fill_address(const std::string &path, sockaddr_un &address) {
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path that just fills the array is refused too, so that the zero left by memset still ends
    // it.
    if (path.size() >= sizeof address.sun_path) return ERR_FILENAME_EXCED_RANGE;
    memcpy(address.sun_path, path.data(), path.size());
    return 0;
}

// The limit holds for each single read or send, not for a whole transfer. Only whole seconds are
// set: 5000 ms gives 5.
void set_timeouts(int fd) {
    timeval tv{k_io_timeout_ms / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The peer must be a process of our own user.
bool peer_is_us(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == geteuid();
}

int read_full(int fd, void *buffer, size_t size) {
    auto *p = static_cast<char *>(buffer);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        // The peer closed before all the bytes came, so a partial message counts as invalid.
        if (n == 0) return ERR_INVALID_DATA;
        if (n < 0) {
            if (errno == EINTR) continue;
            // On these blocking sockets, EAGAIN means that the receive timeout ran out.
            return errno == EAGAIN || errno == EWOULDBLOCK ? ERR_TIMEOUT : err_from_errno(errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int write_full(int fd, const void *buffer, size_t size) {
    auto *p = static_cast<const char *>(buffer);
    while (size > 0) {
        // Without this flag, writing to a peer that has gone would raise SIGPIPE, which by default
        // ends the process.
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? ERR_TIMEOUT : err_from_errno(errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

// The user "jan.k" gives "QELTRO RORIZI jan_k"; an empty user gives the bare name without a
// trailing space.
std::string InstanceObjectName(const std::string &user) {
    std::string name = "QELTRO RORIZI";
    if (user.empty()) return name;
    name += ' ';
    // One '_' per character, however many bytes it takes in UTF-8.
    for (size_t i = 0; i < user.size();) {
        unsigned char c = static_cast<unsigned char>(user[i]);
        if (ascii_alnum(c)) {
            name += static_cast<char>(c);
            i++;
            continue;
        }
        name += '_';
        // The first byte tells how many bytes the character should have: 0xC5 0xBC is one
        // character of two and gives one '_'. The loop below takes only continuation bytes, so a
        // character cut short does not swallow the letter after it.
        size_t length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        size_t j = i + 1;
        while (j < i + length && j < user.size() && (static_cast<unsigned char>(user[j]) & 0xC0) == 0x80) j++;
        i = j;
    }
    // Only ASCII is left by now, so the cut cannot split a character.
    if (name.size() > 63) name.resize(63);
    return name;
}

std::string CurrentUserName() {
    struct passwd *pw = getpwuid(geteuid());
    return pw != nullptr && pw->pw_name != nullptr ? pw->pw_name : "";
}

int RuntimeFolder(std::string &folder, const std::string &own) {
    const char *tmpdir = getenv("TMPDIR");
    // A relative TMPDIR is ignored, as the folder must not depend on the current directory.
    const std::string temp = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
    const char *xdg = getenv("XDG_RUNTIME_DIR");
    // A runtime folder that fails the check is no error; the candidates below are tried instead.
    if (xdg != nullptr && xdg[0] == '/' && check_private(xdg) == 0) {
        folder = xdg;
        return 0;
    }
    // Anyone may make the shared temporary folder's entry first: one that
    // is not ours and private is passed over, never used or changed.
    std::vector<std::string> candidates;
    candidates.push_back(temp + "/qvx-logger-" + std::to_string(geteuid()));
    if (!own.empty() && own[0] == '/') candidates.push_back(own + "/run");
    // When no candidate will do, the caller gets the failure of the last one tried.
    int rc = ERR_PATH_NOT_FOUND;
    for (const std::string &candidate : candidates) {
        // An existing entry is accepted at this point, and check_private then decides whether it
        // may be used.
        if (mkdir(candidate.c_str(), 0700) != 0 && errno != EEXIST) {
            rc = err_from_errno(errno);
            continue;
        }
        rc = check_private(candidate);
        if (rc == 0) {
            folder = candidate;
            return 0;
        }
    }
    return rc;
}

InstanceGuard::InstanceGuard(const std::string &folder, const std::string &name)
    : m_lock_name(name + ".lock"), m_socket_name(name + ".sock"), m_lock_path(folder + "/" + m_lock_name),
      m_socket_path(folder + "/" + m_socket_name) {
    // This handle serves the calls relative to the folder, which stay with this folder even if its
    // path is renamed. A failed open is reported later, by Acquire.
    m_folder_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The socket's address holds at most 107 bytes; a longer folder is
    // reached through this process's own handle of it.
    sockaddr_un address;
    if (m_folder_fd >= 0 && fill_address(m_socket_path, address) != 0)
        m_socket_path = "/proc/self/fd/" + std::to_string(m_folder_fd) + "/" + m_socket_name;
}

InstanceGuard::~InstanceGuard() {
    // Release removes the socket through the folder handle, so it must run before that is closed.
    Release();
    if (m_folder_fd >= 0) close(m_folder_fd);
}

int InstanceGuard::Acquire() {
    if (m_lock_fd >= 0) return 0;
    if (m_folder_fd < 0) return ERR_PATH_NOT_FOUND;
    // The folder is ours alone: whatever else stands at the lock's name (a
    // link, a FIFO, another user's file) is removed, never followed. A
    // lock held on a file no longer at the name (another start removed it
    // meanwhile) is no lock: try again.
    for (int attempt = 0; attempt < 8; attempt++) {
        int fd = openat(m_folder_fd, m_lock_name.c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
        struct stat st;
        // A link fails with ELOOP and a socket with ENXIO; these go on to the removal below
        // instead of ending the attempt.
        if (fd < 0 && errno != ELOOP && errno != ENXIO && errno != EISDIR) return err_from_errno(errno);
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            if (fd >= 0) close(fd);
            if (unlinkat(m_folder_fd, m_lock_name.c_str(), 0) != 0 && errno != ENOENT) return err_from_errno(errno);
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // close may change errno, so it is saved first. EWOULDBLOCK means that another
            // instance holds the lock.
            int e = errno;
            close(fd);
            return e == EWOULDBLOCK ? ERR_ALREADY_EXISTS : err_from_errno(e);
        }
        struct stat now;
        // Device and inode together tell whether the name still leads to the file that was locked.
        if (fstatat(m_folder_fd, m_lock_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino) {
            m_lock_fd = fd;
            return 0;
        }
        close(fd);
    }
    return ERR_ACCESS_DENIED;
}

int InstanceGuard::Listen(Receiver receiver) {
    if (m_lock_fd < 0 || m_listen_fd >= 0) return ERR_INVALID_PARAMETER;
    sockaddr_un address;
    int rc = fill_address(m_socket_path, address);
    if (rc != 0) return rc;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return err_from_errno(errno);
    // A socket left by an instance that died: the lock says none runs.
    unlinkat(m_folder_fd, m_socket_name.c_str(), 0);
    // bind creates the socket's file with the mode left by the umask, here with nothing for group
    // and others. The umask belongs to the whole process, so it is put back at once.
    mode_t old = umask(077);
    int bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    umask(old);
    if (bound != 0 || listen(fd, 8) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        rc = err_from_errno(errno);
        close(fd);
        return rc;
    }
    // The members are set before the thread starts, because Serve reads them without a lock.
    m_listen_fd = fd;
    m_receiver = std::move(receiver);
    m_thread = std::thread([this] { Serve(); });
    return 0;
}

void InstanceGuard::Serve() {
    for (;;) {
        pollfd fds[2] = {{m_listen_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // The wait has no time limit; Release ends it through the wake pipe.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the socket, so that a waiting connection does not delay the end. A closed
        // pipe counts as well as a written byte.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        int fd = accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ServeOne(fd);
        close(fd);
    }
}

void InstanceGuard::ServeOne(int fd) {
    // Only a process of the same user may hand a file over.
    if (!peer_is_us(fd)) return;
    set_timeouts(fd);
    unsigned char head[4];
    if (read_full(fd, head, sizeof head) != 0) return;
    // The lowest byte comes first: 1, 1, 0, 0 gives 257. The last byte is made unsigned before the
    // shift, since 128 or more would not fit a signed int.
    uint32_t length = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
    // Checked before the buffer is made, so the sender cannot ask for an arbitrarily large one.
    if (length > k_hand_over_max) return;
    std::string path(length, '\0');
    if (length > 0 && read_full(fd, path.data(), length) != 0) return;
    // The path ends at its first NUL, as a C text would.
    path.resize(strnlen(path.c_str(), path.size()));
    const unsigned char ack = 0;
    // The reply goes out before the receiver runs: it tells the sender that the path arrived, not
    // that the file was opened.
    write_full(fd, &ack, 1);
    if (m_receiver) m_receiver(path);
}

void InstanceGuard::Release() {
    if (m_thread.joinable()) {
        const char wake = 1;
        if (write(m_wake[1], &wake, 1) != 1) {
            // The thread still ends: closing the pipe wakes its poll.
        }
        // The thread must have ended before the descriptors it polls are closed below.
        m_thread.join();
    }
    for (int &fd : m_wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    // The socket's name is removed while the lock is still held, so it cannot be the socket of a
    // next instance.
    if (m_listen_fd >= 0) {
        close(m_listen_fd);
        m_listen_fd = -1;
        unlinkat(m_folder_fd, m_socket_name.c_str(), 0);
    }
    if (m_lock_fd >= 0) {
        // Closing the descriptor gives up the lock; the lock file itself stays in the folder.
        close(m_lock_fd);
        m_lock_fd = -1;
    }
}

int HandOver(const std::string &socket_path, const std::string &path) {
    if (path.size() > k_hand_over_max) return ERR_FILENAME_EXCED_RANGE;
    sockaddr_un address;
    int rc = fill_address(socket_path, address);
    if (rc != 0) return rc;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return err_from_errno(errno);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        int e = errno;
        close(fd);
        // No socket file, or one that nobody listens on, both mean that no instance can take the
        // path.
        return e == ENOENT || e == ECONNREFUSED ? ERR_FILE_NOT_FOUND : err_from_errno(e);
    }
    // The path goes only to a program of our own user.
    if (!peer_is_us(fd)) {
        close(fd);
        return ERR_ACCESS_DENIED;
    }
    set_timeouts(fd);
    const uint32_t n = static_cast<uint32_t>(path.size());
    const unsigned char head[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                   static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    rc = write_full(fd, head, sizeof head);
    if (rc == 0 && n > 0) rc = write_full(fd, path.data(), n);
    // Starts as a refusal, so only a zero that was really received counts as success.
    unsigned char ack = 1;
    if (rc == 0) rc = read_full(fd, &ack, 1);
    close(fd);
    if (rc == 0 && ack != 0) rc = ERR_INVALID_DATA;
    return rc;
}
