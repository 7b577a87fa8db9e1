/*
 * Runs the reader's side of the line one byte at a time: OnReceive hands each byte to Byte, which
 * gathers a command with its operands in pending_, carries it out and appends the answer to one
 * buffer. The memory image is shared with the chip model, so mission results and host writes meet
 * in mem_. Catch passes the elapsed time to the chip before commands run or the clock is changed.
 */
#include "sim/sim_tq211.h"

#include "server/drivers/reader/reader_tables.h"

namespace rt = reader_tables;

namespace {
constexpr uint32_t MEMORY_SIZE = 0x2000;

// Bytes that follow a command byte.
size_t operands(uint8_t b) {
    // The two challenge bytes carry two operands, as the memory commands do; other bytes are
    // complete on their own.
    if (b == 0x33 || b == 0x22 || b == rt::zi_challenge[0] || b == rt::zi_challenge[1]) return 2;
    return 0;
}
}  // namespace

SimTq211::SimTq211() : mem_(MEMORY_SIZE, 0) {
    const uint8_t serial[8] = {23, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xEE};
    for (uint32_t i = 0; i < 8; ++i) mem_[0x218 + i] = serial[i];
}

void SimTq211::SetMemory(uint32_t address, const std::vector<uint8_t> &bytes) {
    // Bytes beyond the end of memory are dropped without wrapping to address 0.
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < bytes.size() && address + i < MEMORY_SIZE; ++i) mem_[address + i] = bytes[i];
}

std::vector<uint8_t> SimTq211::Memory(uint32_t address, uint32_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < length && address + i < MEMORY_SIZE; ++i) out.push_back(mem_[address + i]);
    return out;
}

void SimTq211::SetReader(uint16_t id, bool alternative_only) {
    std::lock_guard<std::mutex> lock(mutex_);
    id_ = id;
    alternative_only_ = alternative_only;
}

void SimTq211::SetWrongAnswer(bool wrong) {
    std::lock_guard<std::mutex> lock(mutex_);
    wrong_ = wrong;
}

uint32_t SimTq211::PageReads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return page_reads_;
}

void SimTq211::SetTime(int64_t t) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Time gone by is booked on the old clock first; otherwise the next Catch would add it to the
    // new time.
    Catch();
    chip_.SetNow(t);
}

int64_t SimTq211::Time() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // This is the time as of the last Catch; reading it does not move the chip on.
    return chip_.Now();
}

void SimTq211::Advance(int64_t seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_.Advance(seconds);
    Catch();
}

void SimTq211::FollowClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    Catch();
    ticks_.Follow(std::move(clock));
}

void SimTq211::SetReadings(std::vector<uint8_t> readings) {
    std::lock_guard<std::mutex> lock(mutex_);
    chip_.SetReadings(std::move(readings));
}

void SimTq211::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    std::vector<uint8_t> out;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Catch();
        for (size_t i = 0; i < size; ++i) Byte(out, data[i]);
    }
    // Sending waits until the lock is released, and the answers to all bytes of one delivery go
    // out together.
    if (!out.empty()) line.Send(out.data(), out.size());
}

void SimTq211::Byte(std::vector<uint8_t> &out, uint8_t b) {
    pending_.push_back(b);
    // An incomplete command stays in pending_, so its operands may arrive in a later delivery.
    if (pending_.size() < 1 + operands(pending_[0])) return;
    std::vector<uint8_t> cmd;
    cmd.swap(pending_);
    uint8_t op = cmd[0];
    if (op == 0x33) {
        // From the address to its page end, and two bytes more.
        uint32_t a = (static_cast<uint32_t>(cmd[1]) << 8 | cmd[2]) % MEMORY_SIZE;
        // Pages are 32 bytes: address 0x0225 ends at 0x023F, which gives 27 data bytes, then the
        // sum and its complement.
        uint32_t end = a | 31;
        uint8_t sum = 0;
        for (uint32_t x = a; x <= end; ++x) {
            out.push_back(mem_[x]);
            sum = static_cast<uint8_t>(sum + mem_[x]);
        }
        out.push_back(sum);
        out.push_back(static_cast<uint8_t>(~sum));
        ++page_reads_;
        return;
    }
    if (op == 0x22) {
        // The mask keeps writes in the first 128 bytes: 0x8D lands on 0x0D.
        uint32_t a = cmd[1] & 0x7F;
        mem_[a] = cmd[2];
        // The sample rate starts the mission.
        if (a == 0x0D && cmd[2] != 0) {
            chip_.SetAlarmRecords(mem_[0x218] == 25 ? 6 : 12);
            chip_.StartMission();
        }
        return;
    }
    if (op == 0xA5) {
        // Clearing needs bit 0x40 of 0x0E, and drops it, so each clear must be enabled anew.
        if ((mem_[0x0E] & 0x40) != 0) {
            for (uint32_t x = 0x15; x <= 0x1C; ++x) mem_[x] = 0;
            for (uint32_t x = 0x220; x <= 0x27F; ++x) mem_[x] = 0;
            for (uint32_t x = 0x800; x <= 0x87F; ++x) mem_[x] = 0;
            mem_[0x0E] = static_cast<uint8_t>(mem_[0x0E] & ~0x40);
        }
        return;
    }
    for (int set = 0; set < 2; ++set) {
        if (set == 0 && alternative_only_) continue;
        if (op == rt::zi_probe[set]) out.push_back(rt::zi_probe_ack[set]);
        if (op == rt::zi_third[set]) out.push_back(0x01);
        if (op == rt::zi_id[set]) {
            out.push_back(static_cast<uint8_t>(id_ >> 8));
            out.push_back(static_cast<uint8_t>(id_));
        }
        if (op == rt::zi_close[set]) out.push_back(rt::zi_close_ack[set]);
        if (op == rt::zi_challenge[set]) {
            uint8_t answer[2];
            rt::expected(id_, cmd[1], cmd[2], answer);
            // One flipped bit is enough to make the challenge answer wrong while its length stays
            // right.
            if (wrong_) answer[0] = static_cast<uint8_t>(answer[0] ^ 1);
            out.insert(out.end(), answer, answer + 2);
        }
    }
    if (op == rt::zi_second && !alternative_only_) out.push_back(rt::zi_second_ack);
}
