// A remote client of an access point on a plain loopback socket, for the
// tests that speak the session's bytes themselves; every receive is
// bounded.
#pragma once
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

inline std::string u32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
    return s;
}

inline uint32_t get_u32(const std::string &s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

inline std::string frame(uint8_t command, uint32_t device, uint32_t argument, const std::string &input) {
    return std::string(1, char(command)) + u32(device) + u32(argument) + u32(uint32_t(input.size())) +
           input;
}

class Peer {
public:
    // receive_buffer: a small socket receive buffer, for a client that reads
    // slowly (0: the system's). source: the loopback address it connects
    // from (null: the system's choice, 127.0.0.1).
    explicit Peer(int port, int receive_buffer = 0, const char *source = nullptr) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (source != nullptr) inet_pton(AF_INET, source, &from.sin_addr);
        for (int i = 0; i < 2000; ++i) {
            fd_ = socket(AF_INET, SOCK_STREAM, 0);
            timeval limit = {10, 0};
            setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            if (receive_buffer > 0)
                setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
            if (source != nullptr) bind(fd_, reinterpret_cast<sockaddr *>(&from), sizeof from);
            if (connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                connected_ = true;
                break;
            }
            close(fd_);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~Peer() { close(fd_); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    void send_text(const std::string &text) {
        ASSERT_EQ(ssize_t(text.size()), ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL));
    }
    // What of the bytes the socket takes now (the server may have gone).
    size_t send_some(const std::string &bytes) {
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return n > 0 ? size_t(n) : 0;
    }
    // Exactly n bytes, or what came before the peer closed.
    std::string receive(size_t n) {
        std::string out;
        char buffer[4096];
        while (out.size() < n) {
            ssize_t got = recv(fd_, buffer, std::min(sizeof buffer, n - out.size()), 0);
            if (got <= 0) break;
            out.append(buffer, size_t(got));
        }
        return out;
    }
    // True when the server closed the connection (nothing more arrives).
    bool closed() {
        char byte;
        return recv(fd_, &byte, 1, 0) == 0;
    }
    // Without waiting: true once the server has closed the connection;
    // bytes that came before are dropped.
    bool closed_now() {
        char buffer[256];
        for (;;) {
            ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) return true;
            if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
        }
    }
    // Waits for the end of the connection, whatever came before it: true
    // when the server closed or reset it, false when nothing happened
    // within the receive time-out.
    bool ended() {
        char buffer[4096];
        for (;;) {
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) continue;
            return n == 0 || errno == ECONNRESET;
        }
    }
    std::string local_name() const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size);
        char host[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
    }
    // Status, answer; progress frames before the answer go to progress.
    void answer(uint32_t *status, std::string *bytes, std::vector<std::string> *progress = nullptr) {
        for (;;) {
            std::string head = receive(8);
            ASSERT_EQ(8u, head.size());
            if (get_u32(head, 0) == 12) {
                std::string rest = receive(4);
                ASSERT_EQ(4u, rest.size());
                std::string data = receive(get_u32(rest, 0));
                if (progress != nullptr) progress->push_back(head.substr(4) + rest + data);
                continue;
            }
            *status = get_u32(head, 0);
            *bytes = receive(get_u32(head, 4));
            return;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};
