// Kapsel DS1922 temperature logger as a part on the simulated 1-Wire line:
// 12 KiB address space (general memory, register pages, log memory),
// scratchpad write/read, copy scratchpad, read memory and clear memory with
// password, forced conversion, start and stop mission with password. The
// configuration byte tells the model (0x40 DS1922L, 0x60 DS1922T, 0x20 the
// DS1923 of sim_ds1923.h).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sim/sim_mission_chip.h"
#include "sim/sim_onewire.h"

class SimDs1922 : public SimOneWirePart {
public:
    explicit SimDs1922(uint8_t configuration = 0x40);
    void Reset() override;
    uint8_t Touch(uint8_t written) override;

    // Memory as the part holds it; safe from any thread.
    void SetMemory(uint32_t address, const std::vector<uint8_t> &bytes);
    std::vector<uint8_t> Memory(uint32_t address, uint32_t length) const;
    // What a forced conversion leaves in the latest-conversion registers.
    void SetConversion(uint8_t temperature_high, uint8_t humidity_high);
    // A copy of the scratchpad to this address is not confirmed and not done.
    void FailCopyAt(int32_t address);
    // Page reads that come back corrupted (a wrong CRC).
    void CorruptReads(uint32_t count);
    // The part's clock: set, moved on (the samples due are taken), or
    // following a clock of seconds since 1970 from now on.
    void SetTime(int64_t t);
    int64_t Time() const;
    void Advance(int64_t seconds);
    void FollowClock(std::function<int64_t()> clock);
    // What the mission's conversions read, in turn: temperature and
    // humidity as the part's 16-bit registers hold them (high byte first
    // in the value; the 8-bit formats log the high byte).
    struct Reading {
        uint16_t temperature;
        uint16_t humidity;
    };
    void SetReadings(std::vector<Reading> readings);
    uint32_t ForcedConversions() const;
    uint32_t Copies() const;

private:
    enum class Fn { function, read_ta, read_pw, read_data, write_ta, write_data, write_crc,
                    read_scratch, copy_args, copy_power, copy_done, command_pw, done };
    void Finish(uint8_t command);
    int64_t Now() const;
    void SetNow(int64_t t);
    void Catch();
    void Sample(int64_t t);

    mutable std::mutex mutex_;
    std::vector<uint8_t> mem_;
    uint8_t scratch_[32] = {};
    uint16_t ta_ = 0;
    uint8_t es_ = 0;
    Fn fn_ = Fn::function;
    uint8_t command_ = 0;
    uint32_t index_ = 0;
    uint8_t got_[16] = {};
    std::vector<uint8_t> queue_;
    uint16_t crc_ = 0;
    uint32_t read_pos_ = 0;
    bool copy_ok_ = false;
    int32_t fail_copy_ = -1;
    uint32_t corrupt_ = 0;
    bool corrupt_page_ = false;
    uint32_t forced_ = 0;
    uint32_t copies_ = 0;
    uint8_t conv_temperature_ = 0;
    uint8_t conv_humidity_ = 0;
    SimTicks ticks_;
    std::vector<Reading> readings_;
    int64_t next_ = -1;  // the next sample's time while a mission runs
    uint32_t conversions_ = 0;
};
