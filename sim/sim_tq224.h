// TQ224 logger on the simulator line: CR-terminated binary frames, working
// and non-volatile memory, write mode, log clear, mission start and stop,
// and scripted faults. The TQ414 (sim_tq414.h) adds its echo and wake byte.
// A started mission logs the measured temperatures and input states from
// the next whole minute (with start synchronisation, from the next whole
// interval) at the logging interval into the log blocks, with the alarm
// flags of the enabled channels; a full memory ends it, or wraps with
// rollover.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/sim_clock.h"
#include "sim/sim_line.h"
#include "sim/sim_mission_chip.h"

// Faults of the next answers (each counts down per answer; -1 for every
// answer).
struct SimTq224Faults {
    int noise = 0;         // 10 bytes other than 0x00 before the answer
    int bad_checksum = 0;  // answers with a wrong checksum
    int wrong_size = 0;    // answers with one data byte too many
    int silent = 0;        // frames not answered
};

// A log block of the family begun at t: emptied, then its date and time
// (year from 2000 with the block's mark, month with the new-mission mark,
// day, hour, minute).
void SimTq224BeginBlock(uint8_t *block, size_t size, int64_t t, bool new_mission);

class SimTq224 : public SimDevice {
public:
    SimTq224();
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;

    void SetVersion(uint8_t build, uint8_t minor, uint8_t major);
    // The three bytes that open the version answer (another model's head).
    void SetHead(uint8_t h0, uint8_t h1, uint8_t h2);
    void SetFaults(const SimTq224Faults &faults);
    // Data bytes of the stop answer: the logger answers the stop inside
    // the memory clear with one byte, the plain stop with none.
    void SetStopAnswerSize(uint32_t size);

    // Memory, safe from any thread.
    void SetRam(uint32_t address, const std::vector<uint8_t> &bytes);
    std::vector<uint8_t> Ram(uint32_t address, uint32_t count) const;
    void SetNv(uint32_t address, const std::vector<uint8_t> &bytes);
    std::vector<uint8_t> Nv(uint32_t address, uint32_t count) const;
    void SetSerial(uint16_t serial);
    // The clock of working memory 1030-1035 (second, minute, hour, day,
    // month, year - 2000) set to the local time of t.
    void SetLocalClock(int64_t t);
    // The clock of working memory 1030-1035 runs with this clock (seconds
    // since 1970) from now on; without it the clock stands.
    void FollowClock(std::function<int64_t()> clock);
    bool Running() const;  // mission bit of working memory 948
    uint32_t FramesOfType(uint8_t type) const;

protected:
    // Bytes the line sends back on its own before the device answers.
    virtual void Echo(SimLine &, const std::vector<uint8_t> &) {}
    // Bytes before a frame (the TQ414's wake byte); true when consumed.
    virtual bool Gate(uint8_t) { return false; }
    // Under the lock, before a frame is answered (its type, and whether the
    // logger is in write mode for it): what a model does on its own
    // meanwhile, such as the TQ414's hourly log.
    virtual void BeforeFrame(uint8_t /*type*/, bool /*write_mode*/) {}
    // Under the lock: the working and the non-volatile memory.
    std::vector<uint8_t> &WorkingMemory() { return ram_; }
    std::vector<uint8_t> &NvMemory() { return nv_; }
    uint8_t head_[3] = {0x05, 0x03, 0x00};

private:
    void Frame(SimLine &line, uint8_t type, const uint8_t *data, size_t size);
    void Answer(SimLine &line, uint8_t type, const std::vector<uint8_t> &data);
    int64_t ClockNow() const;
    void Tick();
    // The TQ224's own log layout: a model of the family with another (its
    // version head tells) keeps its own log.
    bool LogsTq224Layout() const;
    void StartMission(int64_t now);
    bool LogSample(int64_t t);

    mutable std::mutex mutex_;
    SimTq224Faults faults_;
    uint8_t version_[3] = {7, 0, 1};  // build, minor, major
    std::vector<uint8_t> ram_;
    std::vector<uint8_t> nv_;
    bool write_mode_ = false;
    uint32_t stop_answer_size_ = 0;
    uint32_t type_count_[256] = {};
    std::vector<uint8_t> frame_;
    SimTicks ticks_;
    SimSchedule mission_;
    bool new_mission_ = false;  // the next sample opens the mission's first block
};
