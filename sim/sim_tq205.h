// TQ205/TQ226 recorder behind the libusb simulator: takes 'U' '1' request
// frames in 64-byte reports and answers them from its state (status head
// answer, settings block, 128 log pages and the page being written). Its
// clock runs from the time set; a settings write starts the mission they
// describe, which logs the channels' values into the pages.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_clock.h"
#include "sim/sim_line.h"
#include "sim/sim_usb_report.h"

// What the status answer says (a subset: the rest stays 0).
struct SimTq205Head {
    uint16_t model = 205;
    uint8_t protocol = 1;
    uint16_t identity = 0x1234;
    uint8_t type[8] = {};
    int16_t value[8] = {};
    uint8_t fault = 0;          // bit i: channel i
    uint16_t flags = 0;         // A23-24: bit 1 memory empty, bit 4 wrapped
    uint16_t write_page = 0;
    uint8_t write_position = 0;
    uint16_t battery = 360;     // A47-48, 0.01 V (a flat battery is the test's to set)
    uint16_t usb_supply = 500;  // A49-50, 0.01 V
};

class SimTq205 : public SimDevice {
public:
    SimTq205();
    void SetHead(const SimTq205Head &h);
    // A log page (or the current page with index -1): the channels absent
    // (bit i), interval in minutes, first time in minutes since 2018 and the
    // values sample after sample; the CRC is set unless bad_crc.
    void SetPage(int index, uint8_t absent, uint8_t interval, uint32_t minutes,
                 const std::vector<int16_t> &values, uint8_t samples, bool bad_crc = false);
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;
    // The clock (seconds since 1970) and what moves it on.
    void SetClock(int64_t t);
    void FollowClock(std::function<int64_t()> source);
    void AdvanceClock(int64_t seconds);

    // State; guard with Lock() while the line runs.
    std::mutex &Lock() { return mutex_; }
    uint8_t head[71];           // QR 0 answer: byte 0 = 0, then A1 to A70
    uint8_t settings[128];      // W0 to W127, CRC in W126-127
    uint8_t pages[128][512];
    uint8_t current[512];
    uint32_t clock = 0;         // seconds since 2018 at the last request
    std::vector<uint8_t> memory_commands;  // QM bytes in order
    uint32_t upgrade_requests = 0;
    std::string upgrade_text;   // of the last upgrade request
    // Runs on the line's thread when an upgrade request is taken, with
    // Lock() held: the device restarts into its boot loader, which is on
    // the bus by the time the answer arrives.
    std::function<void()> on_upgrade;
    uint32_t frames = 0;        // request frames taken

    // Faults on the next answers.
    uint32_t wrong_sequence = 0;
    uint32_t bad_crc = 0;
    uint32_t silent = 0;

private:
    void Answer(SimLine &line, const uint8_t *frame, uint32_t length);
    // Under the lock: the clock moves on and the samples due are logged.
    void Tick();
    void MemoryCommand(uint8_t command);
    void StartMission();
    void ClearMemory();
    bool Sample(int64_t t);
    void FlushPage();
    uint16_t Flags() const;
    void SetFlag(uint16_t bit, bool on);
    std::mutex mutex_;
    SimClock clock_;
    SimSchedule schedule_;
    int64_t stop_at_ = 0;       // the mission's end, 0: none
    SimReportFrames frames_;
};
