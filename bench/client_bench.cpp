// Remote sessions over loopback TCP: 1, 10 and 50 sessions, logged in
// before the clock starts, sending request 133 in a loop to a site whose
// device is a simulated TQ224 logger. Their mean round trip is set against
// the same number of sessions of a bare loopback echo that answers each
// 13-byte request with as many bytes as the server's answer has, in rounds
// that alternate the two, and against the same request made in-process
// through qvxs_call. Then the 50 sessions again next to 500 hostile
// connections (idle, dribbling a line, announcing 1 MiB without a login,
// reconnecting at once; each one connects again as soon as the server
// drops it), all from one address and then spread over 50 addresses: their
// mean round trip as a ratio to the same 50 sessions alone (goal below
// 1.5), and the share of newcomers from another address that log in and
// are answered on their first connection while the hostile ones go on
// (goal 90 % or more; the share within three connections, the client
// library's retries, is printed beside it). Then a reconnecting flood of
// 200 connections, all idle or all dribbling a line, from 127.0.0.2 and
// then from fifty addresses 127.0.0.2 to 127.0.0.51, while 100 users from
// 127.0.0.1 log in one after another, trying again 50 ms and 100 ms later
// as the client library does: of their first attempts 99 or more must be
// served with the flood from one address, 95 or more from fifty, and all
// within the retries; the process's threads and resident memory are
// printed beside. Last, the round trip over the echo's at each size (goal
// 1.15 or less). With the argument "flood" only the reconnecting flood
// runs.
//
// A lone session's thread runs on a CPU of its own and everything else on
// the others (bench_cpus.h); many sessions average the placement out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_cpus.h"
#include "common/tests/login_util.h"
#include "server/qvx700s.h"
#include "sim/sim_line.h"
#include "sim/sim_tq224.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRequestsPerSession = 2000;
// Rounds of echo and access point at each size; at 10 sessions a round's
// ratio still strays by some hundredths with the threads' placement.
constexpr int kEchoRounds = 9;

cpu_split_t g_cpus;

sockaddr_in loopback(uint32_t host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(uint16_t(port));
    return address;
}

// A socket whose connections come from host (a loopback address), or -1.
int socket_from(uint32_t host, int flags) {
    int fd = socket(AF_INET, SOCK_STREAM | flags, 0);
    sockaddr_in source = loopback(host, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int connect_to(int port) {
    for (int i = 0; i < 2000; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(INADDR_LOOPBACK, port);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return fd;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

bool receive(int fd, void *buffer, size_t n) {
    auto *bytes = static_cast<char *>(buffer);
    size_t got = 0;
    while (got < n) {
        ssize_t r = recv(fd, bytes + got, n - got, 0);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

bool receive_text(int fd, size_t n) {
    std::string buffer(n, '\0');
    return receive(fd, buffer.data(), n);
}

struct figures_t {
    double per_second;
    double p99_us;
};

figures_t summarise(std::vector<double> &latencies, double seconds) {
    std::sort(latencies.begin(), latencies.end());
    double p99 = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
    return {double(latencies.size()) / seconds, p99};
}

// A logged-in session's socket, or -1.
int logged_in(int port, size_t banner) {
    int fd = connect_to(port);
    if (fd < 0 || !receive_text(fd, banner + 4)) {
        if (fd >= 0) close(fd);
        return -1;
    }
    const char login[] = "login b pw\n";
    send(fd, login, sizeof login - 1, MSG_NOSIGNAL);
    if (!receive_text(fd, 8)) {
        close(fd);
        return -1;
    }
    return fd;
}

// 133 in a loop on a logged-in session; latencies in microseconds. Every
// answer must have the length of the site's.
void requests(int fd, size_t expected, std::vector<double> *latencies, std::atomic<bool> *failed) {
    uint8_t frame[13] = {133};
    std::string answer;
    latencies->reserve(kRequestsPerSession);
    for (int i = 0; i < kRequestsPerSession && !*failed; ++i) {
        auto start = Clock::now();
        send(fd, frame, sizeof frame, MSG_NOSIGNAL);
        uint32_t head[2];
        if (!receive(fd, head, sizeof head) || head[0] != 0 || head[1] != expected) {
            *failed = true;
            break;
        }
        answer.resize(head[1]);
        if (!receive(fd, answer.data(), answer.size())) *failed = true;
        latencies->push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
}

// Hostile connections on one thread: idle, dribbling a text line a byte
// every 100 ms, announcing 1 MiB of input without a login and sending it,
// or reconnecting as soon as the server greets or refuses them; of one of
// these kinds, or a quarter of each. A connection the server closes comes
// back at once. They come from first_host, or spread over that many
// addresses from it on.
class Hostiles {
public:
    enum { IDLE, DRIBBLE, ANNOUNCE, RECONNECT, MIXED };
    Hostiles(int port, int count, uint32_t first_host, int addresses, int kind = MIXED)
        : port_(port), slots_(size_t(count)) {
        for (size_t i = 0; i < slots_.size(); ++i) {
            slots_[i].kind = kind == MIXED ? int(i % 4) : kind;
            slots_[i].host = first_host + (addresses <= 1 ? 0 : uint32_t(i % size_t(addresses)));
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Hostiles() {
        stop_ = true;
        thread_.join();
        for (slot_t &slot : slots_)
            if (slot.fd >= 0) close(slot.fd);
    }
    // Connections made so far (refused ones included).
    long connections() const { return connections_.load(); }

private:
    struct slot_t {
        int fd = -1;
        int kind = IDLE;
        uint32_t host = INADDR_LOOPBACK;
    };

    void open_slot(slot_t &slot) {
        slot.fd = socket_from(slot.host, SOCK_NONBLOCK);
        sockaddr_in address = loopback(INADDR_LOOPBACK, port_);
        connect(slot.fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ++connections_;
        if (slot.kind == ANNOUNCE) {
            uint8_t head[13] = {132, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0};
            pending_[size_t(&slot - slots_.data())] = std::string(reinterpret_cast<char *>(head), 13);
        }
    }
    void reopen(slot_t &slot) {
        close(slot.fd);
        open_slot(slot);
    }
    void run() {
        pending_.resize(slots_.size());
        for (slot_t &slot : slots_) open_slot(slot);
        const std::string chunk(65536, 'x');
        auto next_tick = Clock::now();
        std::vector<pollfd> fds(slots_.size());
        while (!stop_) {
            for (size_t i = 0; i < slots_.size(); ++i) fds[i] = {slots_[i].fd, POLLIN, 0};
            poll(fds.data(), fds.size(), 10);
            for (size_t i = 0; i < slots_.size(); ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                char buffer[4096];
                ssize_t n = recv(slots_[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN) || slots_[i].kind == RECONNECT) reopen(slots_[i]);
            }
            if (Clock::now() < next_tick) continue;
            next_tick = Clock::now() + std::chrono::milliseconds(100);
            for (size_t i = 0; i < slots_.size(); ++i) {
                slot_t &slot = slots_[i];
                if (slot.kind == DRIBBLE) send(slot.fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (slot.kind == ANNOUNCE) {
                    std::string &bytes = pending_[i];
                    if (bytes.empty()) bytes = chunk;
                    ssize_t n = send(slot.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0) bytes.erase(0, size_t(n));
                }
            }
        }
    }

    int port_;
    std::vector<slot_t> slots_;
    std::vector<std::string> pending_;
    std::atomic<bool> stop_{false};
    std::atomic<long> connections_{0};
    std::thread thread_;
};

struct round_trip_t {
    double mean_us;
    double p99_us;
    bool failed;
    long hostile_connections;  // made while the sessions ran
    int newcomers;             // that tried to log in while the hostile ones ran
    int first_attempt;         // of them, served on their first connection
    int within_three;          // on one of their first three
};

// Mean and p99 round trip of sessions that each run requests() on its own
// thread; the sessions are connected (and logged in) before.
round_trip_t run_sessions(const std::vector<int> &fds, size_t answer) {
    std::atomic<bool> failed{false};
    for (int fd : fds)
        if (fd < 0) failed = true;
    std::vector<std::vector<double>> latencies(fds.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i] >= 0)
            threads.emplace_back([&, i] {
                if (fds.size() == 1) pin_to(g_cpus.own);
                requests(fds[i], answer, &latencies[i], &failed);
            });
    for (auto &t : threads) t.join();
    std::vector<double> all;
    for (auto &l : latencies) all.insert(all.end(), l.begin(), l.end());
    double sum = 0;
    for (double v : all) sum += v;
    std::sort(all.begin(), all.end());
    return {all.empty() ? 0 : sum / double(all.size()), all.empty() ? 0 : all[all.size() * 99 / 100],
            failed.load(), 0, 0, 0, 0};
}

// One connection of a newcomer from host: the greeting, a login and one
// request 133, each answer whole and as expected.
bool newcomer_served(int port, const std::string &greeting, size_t answer, uint32_t host = 0x7f000002u) {
    int fd = socket_from(host, 0);
    if (fd < 0) return false;
    timeval limit = {10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address = loopback(INADDR_LOOPBACK, port);
    bool served = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    std::string got(greeting.size(), '\0');
    served = served && receive(fd, got.data(), got.size()) && got == greeting;
    const char login[] = "login b pw\n";
    served = served && send(fd, login, sizeof login - 1, MSG_NOSIGNAL) == ssize_t(sizeof login - 1);
    char reply[8];
    served = served && receive(fd, reply, sizeof reply) && memcmp(reply, "0 0 Ok\r\n", 8) == 0;
    uint8_t frame[13] = {133};
    served = served && send(fd, frame, sizeof frame, MSG_NOSIGNAL) == ssize_t(sizeof frame);
    uint32_t head[2] = {1, 0};
    served = served && receive(fd, head, sizeof head) && head[0] == 0 && head[1] == answer;
    std::string bytes(answer, '\0');
    served = served && receive(fd, bytes.data(), bytes.size());
    close(fd);
    return served;
}

// Newcomers one after another while the hostile connections go on, each
// with up to three connections.
void newcomers(int port, const std::string &greeting, size_t answer, round_trip_t *result) {
    constexpr int kNewcomers = 200;
    for (int i = 0; i < kNewcomers; ++i) {
        int attempt = 1;
        while (attempt <= 3 && !newcomer_served(port, greeting, answer)) ++attempt;
        ++result->newcomers;
        if (attempt == 1) ++result->first_attempt;
        if (attempt <= 3) ++result->within_three;
    }
}

// Mean and p99 round trip of 50 sessions logged in before the hostile
// connections start (when there are any), so that they hold their places;
// then, with the hostile connections still on, the newcomers.
round_trip_t well_behaved(int port, const std::string &greeting, size_t answer, int hostile,
                          int addresses) {
    constexpr int kSessions = 50;
    const size_t banner = greeting.size() - 4;
    std::vector<int> fds;
    for (int i = 0; i < kSessions; ++i) fds.push_back(logged_in(port, banner));
    std::unique_ptr<Hostiles> hostiles;
    if (hostile > 0) {
        hostiles = std::make_unique<Hostiles>(port, hostile, addresses <= 1 ? INADDR_LOOPBACK : 0x7f000101u,
                                              addresses);
        while (hostiles->connections() < hostile) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Let the first wave reach the server before measuring.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    long connections = hostiles ? hostiles->connections() : 0;
    round_trip_t result = run_sessions(fds, answer);
    if (hostiles) {
        result.hostile_connections = hostiles->connections() - connections;
        newcomers(port, greeting, answer, &result);
    }
    hostiles.reset();
    for (int fd : fds)
        if (fd >= 0) close(fd);
    return result;
}

// A bare loopback echo of the access point's frame sizes: each 13-byte
// request answered by a status word and answer bytes in one send, one
// thread per session, as the server has.
round_trip_t echo_round_trip(int sessions, size_t answer) {
    int port = free_port();
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 128) != 0) {
        close(listener);
        return {0, 0, true, 0, 0, 0, 0};
    }
    std::vector<std::thread> servers;
    std::thread acceptor([&] {
        for (int i = 0; i < sessions; ++i) {
            int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) break;
            servers.emplace_back([fd, answer] {
                int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                std::string reply(8 + answer, '\0');
                uint32_t length = uint32_t(answer);
                memcpy(reply.data() + 4, &length, 4);
                char buffer[13];
                while (receive(fd, buffer, sizeof buffer)) send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                close(fd);
            });
        }
    });
    std::vector<int> fds;
    for (int i = 0; i < sessions; ++i) fds.push_back(connect_to(port));
    acceptor.join();
    round_trip_t result = run_sessions(fds, answer);
    for (int fd : fds)
        if (fd >= 0) close(fd);
    for (auto &t : servers) t.join();
    close(listener);
    return result;
}

// The same sessions through the access point, logged in before the clock.
round_trip_t remote_round_trip(int port, size_t banner, int sessions, size_t answer) {
    std::vector<int> fds;
    for (int i = 0; i < sessions; ++i) fds.push_back(logged_in(port, banner));
    round_trip_t result = run_sessions(fds, answer);
    for (int fd : fds)
        if (fd >= 0) close(fd);
    return result;
}

figures_t in_process() {
    std::vector<double> latencies;
    bbuf_t answer;
    bbuf_zero(&answer);
    auto begin = Clock::now();
    for (int i = 0; i < kRequestsPerSession; ++i) {
        auto start = Clock::now();
        qvxs_request_t request = {133, 0, 0, nullptr, &answer, nullptr, nullptr, nullptr, QVXS_RIGHTS_ALL};
        qvxs_call(&request);
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    bbuf_free(&answer);
    return summarise(latencies, seconds);
}

// The length of the 133 answer once the device has been read (0 before).
size_t site_answer_length() {
    bbuf_t answer;
    bbuf_zero(&answer);
    qvxs_request_t request = {133, 0, 0, nullptr, &answer, nullptr, nullptr, nullptr, QVXS_RIGHTS_ALL};
    size_t length = qvxs_call(&request) == 0 ? answer.length : 0;
    bbuf_free(&answer);
    return length;
}

// Threads of this process (the server's among them) and its resident KiB.
void process_size(long *threads, long *resident_kib) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "Threads:" && status >> value) *threads = value;
        else if (key == "VmRSS:" && status >> value) *resident_kib = value;
        else status.ignore(4096, '\n');
    }
}

// 100 users from 127.0.0.1 one after another next to a reconnecting flood
// of 200 connections of one kind from addresses addresses from 127.0.0.2
// on; true when the goal is met.
bool reconnecting_flood(int port, const std::string &greeting, size_t answer, int kind, int addresses) {
    constexpr int kFlood = 200;
    constexpr int kUsers = 100;
    Hostiles flood(port, kFlood, 0x7f000002u, addresses, kind);
    while (flood.connections() < kFlood) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long before = flood.connections();
    int first = 0, three = 0;
    long threads = 0, resident = 0;
    for (int i = 0; i < kUsers; ++i) {
        long t = 0, r = 0;
        process_size(&t, &r);
        threads = std::max(threads, t);
        resident = std::max(resident, r);
        // The client library's two retries, 50 ms and 100 ms after.
        int attempt = 1;
        while (attempt <= 3 && !newcomer_served(port, greeting, answer, INADDR_LOOPBACK)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
            ++attempt;
        }
        first += attempt == 1;
        three += attempt <= 3;
    }
    const bool met = addresses <= 1 ? first >= 99 : first >= 95 && three == kUsers;
    printf("reconnecting flood of %d %s connections from %d address%s (%ld reconnections meanwhile): users "
           "served on the first attempt %d of %d, within the retries %d; at most %ld threads, %.1f MiB "
           "resident; goal %s: %s\n",
           kFlood, kind == Hostiles::IDLE ? "idle" : "dribbling", addresses, addresses == 1 ? "" : "es",
           flood.connections() - before, first, kUsers, three, threads, double(resident) / 1024,
           addresses <= 1 ? "99 or more first" : "95 or more first, all within the retries",
           met ? "met" : "MISSED");
    fflush(stdout);
    return met;
}

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    const bool flood_only = argc > 1 && strcmp(argv[1], "flood") == 0;
    char name[] = "/tmp/qvxs_client_bench_XXXXXX";
    if (mkdtemp(name) == nullptr) return 1;
    std::string dir = name;
    // Every thread started from here on runs on all CPUs but one, the
    // sessions' included; only a lone session's thread moves to that one.
    g_cpus = split_cpus();
    pin_to(g_cpus.rest);
    SimLine line;
    SimTq224 logger;
    if (line.Open() != 0 || line.Start(&logger) != 0) {
        fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    int port = free_port();
    std::ofstream(dir + "/qvxs.cfg") << "/server\ntcp:" << port << " x\n/user/1\nlogin b\npassword "
                                     << md5_hex("pw") << "\nrights a\n/site\nname bench\n/device/1\n"
                                     << "name logger\ntype TQ224\npath " << line.ChannelPath() << "\n";
    if (qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()) != 0) {
        fprintf(stderr, "cannot open the server\n");
        return 1;
    }
    bbuf_t banner;
    bbuf_zero(&banner);
    qvxs_request_t request = {129, 0, 0, nullptr, &banner, nullptr, nullptr, nullptr, 0};
    qvxs_call(&request);
    size_t banner_length = banner.length > 0 ? banner.length - 1 : 0;
    const std::string greeting =
        std::string(reinterpret_cast<char *>(banner.start), banner_length) + "\r\n\r\n";
    bbuf_free(&banner);
    // The site's answer carries the logger's status once it has been read.
    size_t answer = 0;
    for (int i = 0; i < 600 && answer <= 16; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer = site_answer_length();
    }
    if (answer <= 16) {
        fprintf(stderr, "the simulated logger was not read\n");
        return 1;
    }

    bool flood_met = true;
    for (int kind : {Hostiles::IDLE, Hostiles::DRIBBLE})
        for (int addresses : {1, 50})
            flood_met = reconnecting_flood(port, greeting, answer, kind, addresses) && flood_met;
    if (flood_only) {
        qvxs_close();
        line.Stop();
        std::filesystem::remove_all(dir);
        return flood_met ? 0 : 2;
    }

    figures_t local = in_process();
    printf("in-process 133 (%zu answer bytes, device read): %.0f requests/s, p99 %.1f us\n", answer,
           local.per_second, local.p99_us);
    int result = 0;
    std::vector<std::pair<int, double>> over_echo;
    for (int sessions : {1, 10, 50}) {
        // Rounds of the two, one after the other, so that a change in the
        // machine's load falls on both; the median round decides.
        std::vector<double> ratios, remote_us, echo_us;
        for (int round = 0; round < kEchoRounds; ++round) {
            round_trip_t echo = echo_round_trip(sessions, answer);
            round_trip_t remote = remote_round_trip(port, banner_length, sessions, answer);
            if (echo.failed || remote.failed) result = 1;
            ratios.push_back(remote.mean_us / echo.mean_us);
            remote_us.push_back(remote.mean_us);
            echo_us.push_back(echo.mean_us);
        }
        double ratio = median_of(ratios);
        over_echo.emplace_back(sessions, ratio);
        printf("%2d sessions: mean round trip %.1f us (%.2f x in-process p99), echo of the same frames "
               "%.1f us: %.3f x echo (median of %d rounds)%s\n",
               sessions, median_of(remote_us), median_of(remote_us) / local.p99_us, median_of(echo_us),
               ratio, kEchoRounds, result != 0 ? " FAILED" : "");
        fflush(stdout);
    }
    bool hostile_met = true;
    for (int addresses : {1, 50}) {
        std::vector<double> ratios, p99_ratios;
        int tried = 0, first = 0, three = 0;
        for (int round = 0; round < 5; ++round) {
            round_trip_t alone = well_behaved(port, greeting, answer, 0, addresses);
            round_trip_t hostile = well_behaved(port, greeting, answer, 500, addresses);
            if (alone.failed || hostile.failed) result = 1;
            printf("round %d, hostile from %d address%s: 50 sessions alone: mean %.1f us, p99 %.1f us; "
                   "next to 500 hostile connections (%ld more made meanwhile): mean %.1f us, p99 %.1f us%s; "
                   "newcomers served on the first connection %d of %d\n",
                   round + 1, addresses, addresses == 1 ? "" : "es", alone.mean_us, alone.p99_us,
                   hostile.hostile_connections, hostile.mean_us, hostile.p99_us,
                   hostile.failed ? " FAILED" : "", hostile.first_attempt, hostile.newcomers);
            fflush(stdout);
            ratios.push_back(hostile.mean_us / alone.mean_us);
            p99_ratios.push_back(hostile.p99_us / alone.p99_us);
            tried += hostile.newcomers;
            first += hostile.first_attempt;
            three += hostile.within_three;
        }
        const double hostile_ratio = median_of(ratios);
        const double share = tried > 0 ? 100.0 * first / tried : 0;
        const bool met = hostile_ratio < 1.5 && share >= 90;
        hostile_met = hostile_met && met;
        printf("hostile load from %d address%s: round trip %.2f x the same without (p99 %.2f x), goal "
               "below 1.5; newcomers served on the first connection %.1f %% (within three %.1f %%), "
               "goal 90 %% or more: %s\n",
               addresses, addresses == 1 ? "" : "es", hostile_ratio, median_of(p99_ratios), share,
               tried > 0 ? 100.0 * three / tried : 0, met ? "met" : "MISSED");
        fflush(stdout);
    }
    qvxs_close();
    line.Stop();
    std::filesystem::remove_all(dir);
    bool met = true;
    printf("access point round trip over echo:");
    for (auto &[sessions, ratio] : over_echo) {
        printf(" %d sessions %.3f;", sessions, ratio);
        if (ratio > 1.15) met = false;
    }
    printf(" goal 1.15 or less: %s\n", met ? "met" : "MISSED");
    if (result != 0) return result;
    return met && hostile_met && flood_met ? 0 : 2;
}
