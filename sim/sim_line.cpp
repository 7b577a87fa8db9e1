#include "sim/sim_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "common/comm/comm.h"
#include "common/comm/comm_serial_termios.h"
#include "common/comm/comm_wait.h"
#include "common/err.h"

namespace {

// Start, 8 data bits and stop: ten bit times per byte.
int64_t byte_ns(uint32_t baud) { return baud == 0 ? 0 : 10000000000LL / baud; }

}  // namespace

void SimEcho::OnReceive(SimLine &line, const uint8_t *data, size_t size) { line.Send(data, size); }

SimLine::SimLine() = default;

SimLine::~SimLine() {
    Stop();
    Close();
}

void SimLine::Close() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
    comm_wake_close(&wake_);
    // Only a link that still names this line's slave is ours to remove.
    char target[256];
    const ssize_t n = link_.empty() ? -1 : readlink(link_.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == slave_path_) unlink(link_.c_str());
}

void SimLine::Unplug() {
    Stop();
    Close();
}

int SimLine::Replug() {
    if (master_ >= 0) return ERR_INVALID_PARAMETER;
    const std::string link = link_;
    return Open(link.empty() ? nullptr : link.c_str());
}

int SimLine::Open(const char *link) {
    if (master_ >= 0) return ERR_INVALID_PARAMETER;
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) return err_from_system();
    char name[128];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0)
        return err_from_system();
    slave_path_ = name;
    // The harness keeps the slave open: the line stays up while the system
    // closes and re-opens its end, and its settings can be read here.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0) return err_from_system();
    struct termios t;
    if (tcgetattr(slave_, &t) != 0) return err_from_system();
    cfmakeraw(&t);
    if (tcsetattr(slave_, TCSANOW, &t) != 0) return err_from_system();
    wake_ = comm_wake_open();
    if (wake_ < 0) return err_from_system();
    link_.clear();
    if (link != nullptr) {
        // Only a link is replaced, never another kind of file.
        struct stat st;
        if (lstat(link, &st) == 0 && !S_ISLNK(st.st_mode)) return ERR_ALREADY_EXISTS;
        // Made beside the link and renamed over it, so that the name never
        // goes missing while a previous link is replaced.
        const std::string temporary = std::string(link) + ".new";
        unlink(temporary.c_str());
        if (symlink(slave_path_.c_str(), temporary.c_str()) != 0) return err_from_system();
        if (rename(temporary.c_str(), link) != 0) {
            const int rc = err_from_system();
            unlink(temporary.c_str());
            return rc;
        }
        link_ = link;
    }
    return 0;
}

std::string SimLine::ChannelPath(const char *settings) const {
    std::string path = std::string("serial:") + Port();
    if (settings != nullptr) path += std::string(":") + settings;
    return path;
}

int SimLine::Start(SimDevice *device) {
    if (master_ < 0 || thread_.joinable()) return ERR_INVALID_PARAMETER;
    stop_ = false;
    try {
        thread_ = std::thread([this, device] { Loop(device, nullptr); });
    } catch (const std::system_error &e) {
        return err_from_errno(e.code().value());
    }
    return 0;
}

int SimLine::Run(SimDevice *device, const volatile sig_atomic_t *stop) {
    if (master_ < 0) return ERR_INVALID_PARAMETER;
    return Loop(device, stop);
}

void SimLine::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    Wake();
    thread_.join();
}

void SimLine::Wake() { comm_wake_signal(wake_); }

int64_t SimLine::Now() const { return now_ns_ != nullptr ? now_ns_() : comm_now_ns(); }

void SimLine::Send(const void *data, size_t size) {
    const auto *bytes = static_cast<const uint8_t *>(data);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (faults_.silent || size == 0) return;
        Chunk chunk;
        chunk.due_ns = Now() + static_cast<int64_t>(faults_.delay_ms) * 1000000;
        chunk.bytes.reserve(size);
        for (size_t i = 0; i < size; ++i) {
            ++sent_count_;
            if (faults_.drop_every != 0 && sent_count_ % faults_.drop_every == 0) continue;
            uint8_t b = bytes[i];
            if (faults_.corrupt_every != 0 && sent_count_ % faults_.corrupt_every == 0)
                b ^= faults_.corrupt_mask;
            chunk.bytes.push_back(b);
        }
        if (chunk.bytes.empty()) return;
        // An idle line starts its pace afresh; a busy one keeps it, so that a
        // late wake-up catches up instead of slowing the line down.
        if (pending_.empty() && pace_next_ns_ < chunk.due_ns) pace_next_ns_ = chunk.due_ns;
        pending_.push_back(std::move(chunk));
    }
    Wake();
}

void SimLine::SetFaults(const SimFaults &faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
    sent_count_ = 0;
}

void SimLine::SetPaced(bool paced) {
    std::lock_guard<std::mutex> lock(mutex_);
    paced_ = paced;
}

void SimLine::SetClock(int64_t (*now_ns)()) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ns_ = now_ns;
}

uint32_t SimLine::Baud() const {
    struct termios t;
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return 0;
    comm_serial_settings_t s;
    comm_serial_settings_from_termios(&t, -1, &s);
    return s.baud;
}

uint64_t SimLine::BytesReceived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

uint64_t SimLine::BytesHeard() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
}

uint64_t SimLine::BytesSent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

bool SimLine::Idle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.empty();
}

int64_t SimLine::Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t now = Now();
    int64_t per_byte = paced_ ? byte_ns(Baud()) : 0;
    while (!pending_.empty()) {
        Chunk &chunk = pending_.front();
        if (chunk.due_ns > now) return chunk.due_ns - now;
        size_t count = chunk.bytes.size();
        if (per_byte > 0) {
            if (pace_next_ns_ > now) return pace_next_ns_ - now;
            count = 1 + static_cast<size_t>((now - pace_next_ns_) / per_byte);
            if (count > chunk.bytes.size()) count = chunk.bytes.size();
        }
        ssize_t n = write(master_, chunk.bytes.data(), count);
        if (n < 0) return errno == EAGAIN ? 1000000 : -1;
        sent_ += static_cast<uint64_t>(n);
        if (per_byte > 0) pace_next_ns_ += n * per_byte;
        chunk.bytes.erase(chunk.bytes.begin(), chunk.bytes.begin() + n);
        if (chunk.bytes.empty()) pending_.pop_front();
    }
    return -1;
}

void SimLine::Take(SimDevice *device, const uint8_t *data, size_t size) {
    bool silent;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_ += size;
        silent = faults_.silent;
        const int64_t per_byte = paced_ ? byte_ns(Baud()) : 0;
        if (per_byte > 0 && !silent) {
            int64_t due = std::max(comm_now_ns(), inbound_next_ns_);
            for (size_t i = 0; i < size; ++i) inbound_.emplace_back(due += per_byte, data[i]);
            inbound_next_ns_ = due;
            return;
        }
        if (!silent) heard_ += size;
    }
    if (!silent) device->OnReceive(*this, data, size);
}

int64_t SimLine::Deliver(SimDevice *device) {
    std::vector<uint8_t> due;
    int64_t wait = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int64_t now = comm_now_ns();
        while (!inbound_.empty() && inbound_.front().first <= now) {
            due.push_back(inbound_.front().second);
            inbound_.pop_front();
        }
        if (!inbound_.empty()) wait = inbound_.front().first - now;
        heard_ += due.size();
    }
    if (!due.empty()) device->OnReceive(*this, due.data(), due.size());
    return wait;
}

int SimLine::Loop(SimDevice *device, const volatile sig_atomic_t *stop) {
    uint8_t buf[4096];
    while (!stop_ && (stop == nullptr || !*stop)) {
        const int64_t out = Flush();
        const int64_t in = Deliver(device);
        const int64_t next = out < 0 ? in : (in < 0 || out < in ? out : in);
        short revents = 0;
        int rc = comm_wait_fd(master_, POLLIN, wake_, next >= 0 ? comm_now_ns() + next : -1, &revents);
        if (rc == ERR_CLOSED) {
            // More to send, or a stop.
            comm_wake_drain(wake_);
            continue;
        }
        if (rc == ERR_TIMEOUT) continue;
        if (rc != 0) return rc;
        if (revents & POLLIN) {
            ssize_t got = read(master_, buf, sizeof buf);
            if (got > 0) Take(device, buf, static_cast<size_t>(got));
        }
    }
    return 0;
}
