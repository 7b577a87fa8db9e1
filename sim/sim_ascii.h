// Device side of the ASCII command lines of the meters and transmitters:
// gathers request lines, checks their CRC-8, keeps the device silent until
// the baud switch and at any other line speed, and sends the answers in
// text (CRC-8 or CRC-16) or binary form, with scripted faults. A model's
// simulator derives from it and answers the commands.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_clock.h"
#include "sim/sim_line.h"

// Faults of the next answers; each counts down per answer (-1: every one).
struct SimAsciiFaults {
    int noise = 0;          // bytes of noise before the answer (count below)
    uint32_t noise_count = 5;
    int bad_crc = 0;        // a wrong CRC digit
    int lower_crc = 0;      // CRC digits in lower case
    int wrong_echo = 0;     // the second echo letter is 'X'
    int extra_char = 0;     // one data character too many (CRC still right)
    int ignore = 0;         // no answer at all
    int late_byte = 0;      // the last byte comes only ahead of the next answer
};

struct SimAsciiAnswer {
    std::string data;        // text form
    bool crc16 = false;
    bool binary = false;     // raw bytes in data, raw CRC-16 over them
};

// The devices count seconds from 2000.
constexpr uint32_t SIM_ASCII_EPOCH_2000 = 946684800;
// A hex field of the given digits, "%0*X" cut to its first digits.
std::string sim_ascii_hex(uint32_t v, int digits);
// The value of a register's hex text (0 for none).
uint32_t sim_ascii_parse_hex(const std::string &text);
// A calibration block as the meters read it out: the highest address first,
// so that a block written address i <- byte N - 1 - i reads back as written.
std::string sim_ascii_calibration_dump(const std::vector<uint8_t> &by_address);
// What a meter's "set checksum" command does to a calibration block (by
// device address): the CRC-16 over addresses 0 to N - 3 in that order, its
// high byte at the highest address.
void sim_ascii_seal_calibration(std::vector<uint8_t> &by_address);

class SimAscii : public SimDevice {
public:
    // memory_size: bytes of the log memory (0xFF when erased); clock: the
    // clock's time at power-up (seconds since 1970).
    SimAscii(uint32_t low_baud, uint32_t high_baud, size_t memory_size = 0, uint32_t clock = 0)
        : clock_(clock), memory_(memory_size, 0xFF), low_baud_(low_baud), high_baud_(high_baud) {}
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;

    // The state every member keeps: clock and its summer-time digit, log
    // memory (an image beyond its size is cut, a shorter one filled with
    // 0xFF), the pages read, the memory test's answer and the registers as
    // the host last wrote them.
    void SetClock(uint32_t time, uint8_t digit);  // seconds since 1970
    // The clock runs with this one from now on (the computer's for trying
    // by hand); else it stands still between settings.
    void FollowClock(std::function<int64_t()> source);
    // Moves the clock on by seconds (a test's time); the samples due by
    // then are logged before the next answer.
    void AdvanceClock(int64_t seconds);
    uint32_t Clock() const;
    uint8_t ClockDigit() const;
    void SetMemory(const std::vector<uint8_t> &image);
    std::vector<uint8_t> Memory() const;
    std::vector<uint32_t> PagesRead() const;
    void SetMemoryTest(char result);
    std::string Register(const std::string &name) const;
    void SetRegister(const std::string &name, const std::string &value);

    void SetFaults(const SimAsciiFaults &faults);
    // Whether the device runs at its high speed (power-up: low).
    void SetHighSpeed(bool high);
    bool HighSpeed() const;
    // Accepted request lines, without CRC and line end ("VR:").
    std::vector<std::string> Requests() const;
    uint32_t Count(const std::string &command) const;
    void ClearRequests();
    // Lines heard but not answered (wrong speed, CRC or format).
    uint32_t Ignored() const;

protected:
    // Under mutex_. false: the device does not know the command.
    virtual bool Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) = 0;

    // The meters' logging, one engine for every model: switched on by the
    // log settings the host writes, it logs from the next whole interval on
    // the device clock, a block header (the model's lead bytes, then the
    // time since 2000 and the interval) opening every page and every
    // session, and wraps onto the oldest page or stops when the memory is
    // full as the settings say. Each page opens with a header so that a
    // wrapped memory still reads back in order.
    struct LogSettings {
        bool on = false, overwrite = false;
        uint16_t interval = 60;
        uint8_t group = 0;
    };
    // Under mutex_: the model's settings as its registers hold them.
    virtual LogSettings ReadLogSettings() { return {}; }
    // The settings register's hex text as the TQ-241 and TQ-251 keep it:
    // interval (4 digits), group (2), then the flags digit at 7; the
    // defaults while the register is shorter than min_size.
    static LogSettings ParseLogSettings(const std::string &r, size_t min_size);
    // Under mutex_: a header's lead bytes and one sample's bytes, the values
    // the status shows now.
    virtual std::vector<uint8_t> LogLead(const LogSettings &) { return {0x80}; }
    virtual std::vector<uint8_t> LogSample() { return {}; }
    // Under mutex_: the memory fill in 0.1 % changed (the models that keep
    // it in their settings); logging stopped on a full memory.
    virtual void LogFillChanged(uint32_t) {}
    virtual void LogStopped() {}
    // Under mutex_, after each sample: the alarm flags the model keeps.
    virtual void LogAlarms() {}
    // Under mutex_, by a model after the host wrote its log settings, and
    // its clock.
    void LogSettingsWritten();
    void LogClockWritten();
    uint32_t log_page_size_ = 256;  // 1024 on the binary-page meters
    mutable std::mutex mutex_;
    uint32_t clock_;
    uint8_t digit_ = 0;
    std::vector<uint8_t> memory_;
    std::vector<uint32_t> pages_read_;
    char memory_test_ = 'P';
    std::map<std::string, std::string> registers_;

private:
    void Line(SimLine &line, const std::string &text);
    void RunLog();
    // The log memory's fill in 0.1 % of its pages in use.
    uint32_t MemoryFill() const;
    bool TakeSample(int64_t t);
    bool Locate();
    bool NextPage();
    void PutLog(uint8_t b) { memory_[static_cast<size_t>(log_page_) * log_page_size_ + log_pos_++] = b; }
    uint32_t Pages() const { return static_cast<uint32_t>(memory_.size() / log_page_size_); }
    bool PageInUse(uint32_t page) const { return memory_[static_cast<size_t>(page) * log_page_size_] != 0xFF; }
    uint8_t *PageAt(uint32_t page) { return memory_.data() + static_cast<size_t>(page) * log_page_size_; }

    SimSchedule log_schedule_;
    LogSettings log_;
    bool log_cursor_ = false;   // the cursor follows what this engine wrote
    bool log_header_ = true;    // the next sample opens a block
    uint32_t log_page_ = 0, log_pos_ = 1;

    uint32_t low_baud_, high_baud_;
    SimTicks ticks_;
    bool high_ = false;
    SimAsciiFaults faults_;
    std::string rx_;
    std::vector<std::string> requests_;
    std::map<std::string, uint32_t> counts_;
    uint32_t ignored_ = 0;
    std::string held_;  // a late byte
};

// The CRC-8 (start 0xFF) and CRC-16 (start 0xFFFF) of the family.
uint8_t sim_ascii_crc8(const std::string &bytes);
uint16_t sim_ascii_crc16(const std::string &bytes);
// A request line as the host sends it.
std::string sim_ascii_request(const std::string &command, const std::string &data);
