// Remote sessions over loopback TCP: 1, 10 and 50 sessions sending request
// 133 in a loop. Requests per second and p99 latency, as ratios to the same
// request made in-process through qvxs_call and to a bare loopback echo
// round trip of the same size.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/tests/login_util.h"
#include "server/qvx700s.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRequestsPerSession = 2000;

int connect_to(int port) {
    for (int i = 0; i < 2000; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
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

// One session: login, then 133 in a loop; latencies in microseconds.
void session(int port, size_t banner, std::vector<double> *latencies, std::atomic<bool> *failed) {
    int fd = connect_to(port);
    if (fd < 0 || !receive_text(fd, banner + 4)) {
        *failed = true;
        return;
    }
    const char login[] = "login b pw\n";
    send(fd, login, sizeof login - 1, MSG_NOSIGNAL);
    if (!receive_text(fd, 8)) *failed = true;
    uint8_t frame[13] = {133};
    for (int i = 0; i < kRequestsPerSession && !*failed; ++i) {
        auto start = Clock::now();
        send(fd, frame, sizeof frame, MSG_NOSIGNAL);
        uint32_t head[2];
        if (!receive(fd, head, sizeof head) || head[0] != 0) {
            *failed = true;
            break;
        }
        std::string answer(head[1], '\0');
        if (!receive(fd, answer.data(), answer.size())) *failed = true;
        latencies->push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    close(fd);
}

figures_t echo_round_trip() {
    int port = free_port();
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0)
        return {0, 0};
    std::thread server([listener] {
        int fd = accept(listener, nullptr, nullptr);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char buffer[13];
        while (receive(fd, buffer, sizeof buffer)) send(fd, buffer, 8, MSG_NOSIGNAL);
        close(fd);
    });
    int fd = connect_to(port);
    std::vector<double> latencies;
    char frame[13] = {};
    auto begin = Clock::now();
    for (int i = 0; i < kRequestsPerSession; ++i) {
        auto start = Clock::now();
        send(fd, frame, sizeof frame, MSG_NOSIGNAL);
        char back[8];
        if (!receive(fd, back, sizeof back)) break;
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    close(fd);
    server.join();
    close(listener);
    return summarise(latencies, seconds);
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

}  // namespace

int main() {
    char name[] = "/tmp/qvxs_client_bench_XXXXXX";
    if (mkdtemp(name) == nullptr) return 1;
    std::string dir = name;
    int port = free_port();
    std::ofstream(dir + "/qvxs.cfg") << "/server\ntcp:" << port << " x\n/user/1\nlogin b\npassword "
                                     << md5_hex("pw") << "\nrights a\n";
    if (qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()) != 0) {
        fprintf(stderr, "cannot open the server\n");
        return 1;
    }
    bbuf_t banner;
    bbuf_zero(&banner);
    qvxs_request_t request = {129, 0, 0, nullptr, &banner, nullptr, nullptr, nullptr, 0};
    qvxs_call(&request);
    size_t banner_length = banner.length > 0 ? banner.length - 1 : 0;
    bbuf_free(&banner);

    figures_t local = in_process();
    figures_t echo = echo_round_trip();
    printf("in-process 133: %.0f requests/s, p99 %.1f us\n", local.per_second, local.p99_us);
    printf("loopback echo:  %.0f round trips/s, p99 %.1f us\n", echo.per_second, echo.p99_us);
    int result = 0;
    for (int sessions : {1, 10, 50}) {
        std::vector<std::vector<double>> latencies(static_cast<size_t>(sessions));
        std::atomic<bool> failed{false};
        std::vector<std::thread> threads;
        auto begin = Clock::now();
        for (int s = 0; s < sessions; ++s)
            threads.emplace_back(session, port, banner_length, &latencies[size_t(s)], &failed);
        for (auto &t : threads) t.join();
        double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        std::vector<double> all;
        for (auto &l : latencies) all.insert(all.end(), l.begin(), l.end());
        figures_t remote = summarise(all, seconds);
        if (failed) result = 1;
        printf("%2d sessions: %.0f requests/s (%.3f of in-process, %.3f of echo), "
               "p99 %.1f us (%.2f x in-process, %.2f x echo)%s\n",
               sessions, remote.per_second, remote.per_second / local.per_second,
               remote.per_second / echo.per_second, remote.p99_us, remote.p99_us / local.p99_us,
               remote.p99_us / echo.p99_us, failed ? " FAILED" : "");
    }
    qvxs_close();
    std::filesystem::remove_all(dir);
    return result;
}
