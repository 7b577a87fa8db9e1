// TQ423 or TQ237 recorder behind the libusb simulator: takes two-letter
// request frames in 64-byte reports and answers '+' frames from its state
// (version, measurements, settings, clock, alarm memory, the 2048 pages of
// its log memory and the page being written). It logs samples the way the
// device does: a time mark at the start of each page and of each logging
// session, data blocks of samples, a CRC when the page is full, the write
// page wrapping at 2048. Logging switched on by the settings write logs the
// current values from the next whole minute at the interval written, with
// the alarm flags and the alarm memory of the active thresholds; a full
// memory without overwrite switches logging off.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_clock.h"
#include "sim/sim_line.h"
#include "sim/sim_usb_report.h"

// One sample as the device logged it: its time (seconds since 2000) and
// the values of its channels in the order of the wire.
struct SimTq423Sample {
    uint32_t time;
    std::vector<int32_t> values;
};

// What each sample holds: TQ423 the device types of its inputs (and their
// words), TQ237 the channel mask (bit 4: channels 0 and 1 three bytes wide).
struct SimTq423LogFormat {
    uint16_t interval = 60;
    uint8_t flags = 0;
    uint8_t types[3] = {};
    uint16_t words[3] = {};
    uint8_t mask = 0;
    uint16_t word = 0;
};

class SimTq423 : public SimDevice {
public:
    explicit SimTq423(uint16_t model);
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;

    // Guard the state with Lock() while the line runs.
    std::mutex &Lock() { return mutex_; }
    // The clock runs with this source from now on (none: it stands still).
    void FollowClock(std::function<int64_t()> source);
    // Moves the clock on by seconds (taken at the next request).
    void AdvanceClock(int64_t seconds);

    // Empties the log memory and starts logging at first_time (seconds
    // since 2000) in the given format.
    void StartLog(const SimTq423LogFormat &format, uint32_t first_time);
    // Logs one sample (values in wire order, as wide as the format says);
    // past the last page the memory wraps.
    void LogSample(const std::vector<int32_t> &values);
    // The samples the memory holds, oldest first.
    std::vector<SimTq423Sample> Held();
    // Bytes of one sample in the current format.
    uint32_t SampleSize() const;

    // Version.
    uint16_t model;
    uint16_t identity = 0x1234;
    uint16_t firmware = 1;
    uint16_t version = 7;            // the firmware's own version, in thousandths
    uint8_t month = 6, year = 24;
    uint8_t version_flags = 0;
    uint8_t identity_block[16] = {};
    // Measurements.
    uint32_t flag_word = 0;
    uint16_t change_counter = 1;
    // TQ423 data 4-15 (six words); TQ237 data 6-21 (eight): battery charge
    // (%) and voltage (0.01 V) first, the TQ237's internal temperature (0.1
    // °C) fifth; a flat battery is the test's to set.
    uint16_t words[8] = {};
    uint8_t input_type[3] = {};      // TQ423: devices on the inputs
    int32_t value[3][8] = {};        // TQ423: raw channel values, as wide as the probe table
    uint32_t group[6][4] = {};       // TQ237: channel groups
    uint32_t device_value = 0;       // TQ237 data 105-108
    // TQ237 data 52-56, bits 0-3 for channels 0-3: low alarm, high alarm,
    // measurement error, channel present, value invalid.
    uint8_t channel_flags[5] = {};
    // Settings: the "CF" answer data, changed by the writes.
    uint8_t cf[256] = {};
    // Clock: seconds since 2000 and the flags byte.
    uint32_t clock = 0;
    uint8_t clock_flags = 0;
    // Alarm memory: the "AM" answer data.
    uint8_t am[344] = {};
    // Log memory.
    std::vector<uint8_t> flash;      // 2048 pages of 1024 bytes
    uint8_t current[1024];
    uint16_t write_page = 0;
    uint16_t write_offset = 0;
    uint8_t wrapped = 0;
    uint16_t log_word = 0;           // set once a sample is logged

    // Called on "UP" (under the lock): the device restarts into its loader.
    std::function<void()> on_upgrade;
    // Answers of "MZ" and "DF" (1: done).
    uint8_t mz_answer = 1;
    uint8_t df_answer = 1;
    // Counts of requests taken.
    uint32_t frames = 0;
    uint32_t mz_requests = 0;
    uint32_t df_requests = 0;
    uint32_t up_requests = 0;
    uint32_t page_reads = 0;         // "MM" of pages 0-2047
    uint32_t page0_reads = 0;
    std::vector<std::string> commands;  // letters of every request in order
    std::vector<uint8_t> last_payload;

    // Faults on the next answers.
    uint32_t silent = 0;
    uint32_t bad_crc = 0;
    uint32_t wrong_sequence = 0;
    uint32_t wrong_length = 0;
    uint32_t wrong_letters = 0;      // the second command letter echoed is another

private:
    void Answer(SimLine &line, const uint8_t *frame, uint32_t length);
    std::vector<uint8_t> Data(const char letters[2], const uint8_t *payload, uint32_t n, bool *ok);
    std::vector<uint8_t> MeasureData();
    void StartPage(uint32_t time);
    uint32_t PutMark(uint8_t *at, uint32_t time);
    void FinishPage();
    // Logs at next_time_; false when the memory is full and may not wrap.
    bool Log(const std::vector<int32_t> &values, bool ring);
    void ClearLog();
    // Under the lock: the clock moves on and the samples due are logged.
    void Tick();
    void Logging(bool was_on);
    bool Sample(int64_t t);
    std::vector<int32_t> Current() const;
    void Alarms(uint32_t t, const std::vector<int32_t> &values);

    std::mutex mutex_;
    SimTicks ticks_;
    SimSchedule schedule_;
    bool mark_due_ = false;          // a new session opens with its own time mark
    uint8_t alarm_low_[3] = {}, alarm_high_[3] = {};  // TQ423: per input, bit j: channel j
    SimReportFrames frames_;
    // Logging state.
    SimTq423LogFormat format_;
    uint32_t next_time_ = 0;
    uint32_t pos_ = 0;               // next free byte of the current page; 0: no page
    uint32_t block_ = 0;             // code byte of the open data block; 0: none
    std::vector<std::vector<SimTq423Sample>> page_samples_;  // per flash page
    std::vector<SimTq423Sample> current_samples_;
};
