// Serial 1-Wire line master (DS2480B command set) with parts on its line,
// optionally behind the maker's Kapsel reader that answers the reader
// handshake. A pseudo-terminal carries no line break, so a timing byte
// 0xC1 after a quiet line of at least 10 ms is taken as the break that
// returns the master to command mode.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/sim_line.h"

// A part on the 1-Wire line. Called on the line's thread, with the
// master's lock held.
class SimOneWirePart {
public:
    virtual ~SimOneWirePart() = default;
    const uint8_t *Rom() const { return rom_; }
    // Family code and six serial bytes; the CRC-8 is appended.
    void SetRom(const uint8_t rom7[7]);
    // A reset pulse on the line.
    virtual void Reset() = 0;
    // A byte slot after the part was selected: what the line shows when the
    // master writes `written` (0xFF reads).
    virtual uint8_t Touch(uint8_t written) = 0;

private:
    uint8_t rom_[8] = {};
};

class SimOneWireMaster : public SimDevice {
public:
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;

    void AddPart(SimOneWirePart *part);
    void RemoveParts();
    // The Kapsel reader in front of the master: its id, and how many probes
    // it lets go unanswered first.
    void SetReader(bool present, uint16_t id = 0, int missed_probes = 0);
    // The reader answers the challenge wrongly.
    void SetReaderWrongAnswer(bool wrong);

    uint32_t Resets() const;
    uint32_t ReaderCommands() const;
    std::vector<uint8_t> LastChallenge() const;

private:
    enum class Rom { idle, command, match, read_rom, search, selected };
    bool Reader(std::vector<uint8_t> &out, const uint8_t *data, size_t size);
    void Command(std::vector<uint8_t> &out, uint8_t b);
    void Data(std::vector<uint8_t> &out, uint8_t b);
    uint8_t TouchBus(uint8_t b);
    void Search(std::vector<uint8_t> &out);

    mutable std::mutex mutex_;
    std::vector<SimOneWirePart *> parts_;
    std::chrono::steady_clock::time_point last_{};
    bool data_mode_ = false;
    bool pending_e3_ = false;
    bool accelerator_ = false;
    bool strong_pullup_ = false;
    bool pulse_ = false;
    uint8_t config_[8] = {};
    Rom rom_state_ = Rom::idle;
    uint32_t rom_index_ = 0;
    uint8_t match_[8] = {};
    std::vector<SimOneWirePart *> selected_;
    std::vector<uint8_t> route_;
    uint8_t bits_ = 0;
    uint32_t bit_count_ = 0;

    bool reader_ = false;
    uint16_t reader_id_ = 0;
    int missed_probes_ = 0;
    bool wrong_answer_ = false;
    std::vector<uint8_t> challenge_;
    uint32_t resets_ = 0;
    uint32_t reader_commands_ = 0;
};
