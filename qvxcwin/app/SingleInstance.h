// One running program per user: a lock file held with flock, and a Unix
// socket through which a second start hands its file to the running one.
// Both live in the user's runtime folder and are named by the instance
// name.
#pragma once

#include <functional>
#include <string>
#include <thread>

// "QELTRO RORIZI %s" with the user name, every character that is not an
// ASCII letter or digit turned into '_' ("biuro łódź" gives "QELTRO RORIZI
// biuro___d_"); "QELTRO RORIZI" without a user name; at most 63 bytes.
std::string InstanceObjectName(const std::string &user_name_utf8);
// The account name of the process's user, or "".
std::string CurrentUserName();
// The first folder that is ours (owner) and private (no access for others,
// not a link): $XDG_RUNTIME_DIR, then "qvx-logger-UID" in the temporary
// folder ($TMPDIR, else /tmp), then "run" in the folder own (the user's
// configuration folder); the latter two are made (0700) when missing. 0 or
// the last error.
int RuntimeFolder(std::string &folder, const std::string &own);

// The longest text a hand-over carries (the path of a file).
constexpr size_t k_hand_over_max = 65536;

class InstanceGuard {
public:
    using Receiver = std::function<void(const std::string &path)>;

    InstanceGuard(const std::string &folder, const std::string &name);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // 0 when this process now holds the lock; ERR_ALREADY_EXISTS (183)
    // when another process holds it; another code when the lock file
    // cannot be used. A link or anything else than our regular file at the
    // lock's name is removed and never followed.
    int Acquire();
    bool Held() const { return m_lock_fd >= 0; }
    // Serves hand-overs on the socket (lock held): each path reaches the
    // receiver on the server's own thread. 0 or an error code.
    int Listen(Receiver receiver);
    // Ends serving, removes the socket, gives the lock up.
    void Release();

    const std::string &lock_path() const { return m_lock_path; }
    // The folder's path and the socket's name, or, when that is too long
    // for a socket's address, a path through this process's handle of the
    // folder (valid while the guard lives).
    const std::string &socket_path() const { return m_socket_path; }

private:
    void Serve();
    void ServeOne(int fd);

    std::string m_lock_name;
    std::string m_socket_name;
    std::string m_lock_path;
    std::string m_socket_path;
    int m_folder_fd = -1;
    int m_lock_fd = -1;
    int m_listen_fd = -1;
    int m_wake[2] = {-1, -1};
    Receiver m_receiver;
    std::thread m_thread;
};

// Hands a path (possibly empty) to the instance serving the socket: 0 when
// it acknowledged, ERR_FILE_NOT_FOUND (2) when nothing serves there, or
// another code. The server must run as the same user.
int HandOver(const std::string &socket_path, const std::string &path);
