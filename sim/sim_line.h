// Simulator harness: a pseudo-terminal pair whose slave end is the port the
// system opens ("serial:/dev/pts/N") and whose master end is the device. A
// device simulator gets every byte the system sends and answers through the
// line, which can inject faults on the way back.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimLine;

// What goes wrong on the way from the device to the system.
struct SimFaults {
    uint32_t drop_every = 0;     // every n-th byte sent is lost (0: none)
    uint32_t corrupt_every = 0;  // every n-th byte sent is corrupted (0: none)
    uint8_t corrupt_mask = 0xFF; // bits flipped in a corrupted byte
    uint32_t delay_ms = 0;       // every answer leaves this much later
    bool silent = false;         // the device hears nothing and answers nothing
};

// One use of a fault counter: 0 none left, a negative count never runs
// out.
inline bool sim_take(int &counter) {
    if (counter == 0) return false;
    if (counter > 0) --counter;
    return true;
}

// The device side of a protocol. Called on the line's thread.
class SimDevice {
public:
    virtual ~SimDevice() = default;
    virtual void OnReceive(SimLine &line, const uint8_t *data, size_t size) = 0;
};

// Sends back every byte it gets.
class SimEcho : public SimDevice {
public:
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;
};

class SimLine {
public:
    SimLine();
    ~SimLine();
    SimLine(const SimLine &) = delete;
    SimLine &operator=(const SimLine &) = delete;

    // Opens the pseudo-terminal pair (raw line). 0 or an error code. With
    // a link, a symbolic link of that name points at the slave and is the
    // port the system opens: a name that stays when the device is
    // unplugged and plugged in again, as udev gives an adapter.
    int Open(const char *link = nullptr);
    const char *SlavePath() const { return slave_path_.c_str(); }
    // The port the system opens: the link, else the slave.
    const char *Port() const { return link_.empty() ? slave_path_.c_str() : link_.c_str(); }
    // "serial:" and the port, with ":" and settings when given.
    std::string ChannelPath(const char *settings = nullptr) const;

    // The device is unplugged: the device thread stops, the pseudo-terminal
    // goes (the system's end hangs up and the port vanishes) and so does
    // the link.
    void Unplug();
    // Plugged in again: a new pseudo-terminal behind the same link (the
    // caller starts a device on it). 0 or an error code.
    int Replug();

    // Runs the device on a thread of the line until Stop.
    int Start(SimDevice *device);
    // Runs the device on the caller's thread until *stop becomes non-zero
    // (a signal handler may set it, then call Interrupt).
    int Run(SimDevice *device, const volatile sig_atomic_t *stop);
    void Stop();
    // Makes Run look at its stop flag now; safe from a signal handler.
    void Interrupt() { Wake(); }

    // Queues bytes from the device to the system, with the faults applied.
    // Safe from any thread.
    void Send(const void *data, size_t size);
    void SetFaults(const SimFaults &faults);
    // Sends no faster than the line rate the system set on its end, and
    // hands the device what the system sent only once it would have
    // crossed the line at that rate.
    void SetPaced(bool paced);
    // The clock (ns) by which answers are delayed and paced; tests hold it
    // still and step it, then call Interrupt. Null: the monotonic clock.
    void SetClock(int64_t (*now_ns)());
    // Line rate the system set on the port (0 when it has none).
    uint32_t Baud() const;
    uint64_t BytesReceived() const;
    // Of those, the bytes handed to the device so far (a paced line holds
    // the rest until they would have crossed it).
    uint64_t BytesHeard() const;
    // Bytes written to the system so far, and whether none wait to go.
    uint64_t BytesSent() const;
    bool Idle() const;

private:
    struct Chunk {
        int64_t due_ns;
        std::vector<uint8_t> bytes;
    };
    int Loop(SimDevice *device, const volatile sig_atomic_t *stop);
    void Wake();
    // Writes what is due; returns the ns until more is due (-1: nothing).
    int64_t Flush();
    // The line's clock, under mutex_.
    int64_t Now() const;
    // Takes what the system sent: to the device now, or when paced, once
    // it has crossed the line.
    void Take(SimDevice *device, const uint8_t *data, size_t size);
    // Hands the device the inbound bytes that are due; the ns until the
    // next one is (-1: none held).
    int64_t Deliver(SimDevice *device);

    void Close();

    int master_ = -1;
    int slave_ = -1;
    int wake_ = -1;
    std::string slave_path_;
    std::string link_;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    mutable std::mutex mutex_;
    SimFaults faults_;
    bool paced_ = false;
    int64_t (*now_ns_)() = nullptr;
    int64_t pace_next_ns_ = 0;
    uint64_t sent_count_ = 0;
    uint64_t received_ = 0;
    uint64_t heard_ = 0;
    uint64_t sent_ = 0;
    std::deque<Chunk> pending_;
    // Inbound bytes held by the pacing, and when the last one is due.
    std::deque<std::pair<int64_t, uint8_t>> inbound_;
    int64_t inbound_next_ns_ = 0;
};
