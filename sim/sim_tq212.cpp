/*
 * Serves a recorder as a Modbus RTU slave. OnReceive cuts whole frames out of pending_, checks
 * them and passes them to Answer, which works on the registers, files and blocks under the mutex;
 * checksums are added and answers sent after the lock is released. The clock lives in holding
 * registers 20 and 21, and Answer moves it on before serving a request, so due samples are logged
 * at that moment. Sample builds the current file in file_ and PutFile copies it into the ring that
 * function 20 reads.
 */
#include "sim/sim_tq212.h"

#include <cmath>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>

#include "common/crc16.h"

namespace {

// Requests to another unit address get no answer.
constexpr uint8_t kUnit = 1;
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalAddress = 2;
constexpr uint8_t kIllegalValue = 3;

// Modbus uses the same polynomial as the 1-Wire CRC16 but starts from 0xFFFF, hence the explicit
// start value.
uint16_t Crc(const uint8_t *data, size_t size) {
    uint16_t crc = 0;
    crc16_init(&crc, 0xFFFF);
    for (size_t i = 0; i < size; ++i) crc16_1wire_update(&crc, data[i]);
    return crc;  // low byte goes first on the line
}

// Register values travel high byte first, the opposite of the CRC.
uint16_t Be16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void PutBe16(std::vector<uint8_t> &out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

// All files lie in one flat array: file n, counted from 1, starts at (n - 1) * kFileBytes.
SimTq212::SimTq212() : files_(static_cast<size_t>(kFiles) * kFileBytes, 0) {
    input_[0] = 0x212;
    input_[1] = 10004;  // 1.00.04
    input_[2] = 1;
    input_[3] = 10004;
    for (auto &block : blocks_) block.assign(kFileBytes, 0);
}

void SimTq212::SetIdentity(const std::string &vendor, const std::string &product,
                           const std::string &revision) {
    std::lock_guard<std::mutex> guard(mutex_);
    vendor_ = vendor;
    product_ = product;
    revision_ = revision;
}

void SimTq212::SetVersions(uint16_t version_a, uint16_t version_b) {
    std::lock_guard<std::mutex> guard(mutex_);
    input_[1] = version_a;
    input_[3] = version_b;
}

void SimTq212::SetInput(int index, uint16_t value) {
    std::lock_guard<std::mutex> guard(mutex_);
    // An index out of range is ignored here and reads as 0 in Input.
    if (index >= 0 && index < kInputRegisters) input_[index] = value;
}

uint16_t SimTq212::Input(int index) {
    std::lock_guard<std::mutex> guard(mutex_);
    return index >= 0 && index < kInputRegisters ? input_[index] : 0;
}

void SimTq212::SetHolding(int index, uint16_t value) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (index >= 0 && index < kHoldingRegisters) holding_[index] = value;
}

uint16_t SimTq212::Holding(int index) {
    std::lock_guard<std::mutex> guard(mutex_);
    return index >= 0 && index < kHoldingRegisters ? holding_[index] : 0;
}

// The low word goes into the lower register: 1.0 is 0x3F800000, so low_index gets 0x0000 and the
// next register 0x3F80. SetInput takes the lock itself, so this must not be called with it held.
void SimTq212::SetFloat(int low_index, float value) {
    uint32_t bits = 0;
    memcpy(&bits, &value, sizeof bits);
    SetInput(low_index, static_cast<uint16_t>(bits));
    SetInput(low_index + 1, static_cast<uint16_t>(bits >> 16));
}

void SimTq212::SetClock(uint32_t seconds) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The result is dropped on purpose: time that passed before the set must not be added to
        // the new clock by the next request. The block ends here because SetHolding locks the same
        // mutex.
        ticks_.Elapsed();
    }
    const uint32_t since_2000 = seconds - kEpoch2000;
    SetHolding(20, static_cast<uint16_t>(since_2000));
    SetHolding(21, static_cast<uint16_t>(since_2000 >> 16));
}

void SimTq212::FollowClock(std::function<int64_t()> source) {
    std::lock_guard<std::mutex> guard(mutex_);
    ticks_.Follow(std::move(source));
}

uint32_t SimTq212::Clock() {
    std::lock_guard<std::mutex> guard(mutex_);
    // The registers are read as they stand, so time since the last request or set is not yet
    // included.
    return ((static_cast<uint32_t>(holding_[21]) << 16) | holding_[20]) + kEpoch2000;
}

void SimTq212::SetFile(int number, const File &file) {
    std::lock_guard<std::mutex> guard(mutex_);
    PutFile(number, file);
}

// Needs the lock held: SetFile takes it, and Sample runs under OnReceive's. Numbers outside 1 to
// kFiles are ignored.
void SimTq212::PutFile(int number, const File &file) {
    if (number < 1 || number > kFiles) return;
    uint8_t bytes[kFileBytes] = {};
    // One value per sample, two with either flag, four with both.
    const size_t per_sample = file.flag_a && file.flag_b ? 4 : (file.flag_a || file.flag_b ? 2 : 1);
    // Only whole samples count, at most 60: 130 values with one flag make 65 samples, cut to 60.
    const size_t count = std::min<size_t>(file.values.size() / per_sample, 60);
    bytes[0] = file.period_minutes;
    // Bit 7 is set in every file written here; flag_b alone gives 0x81.
    bytes[1] = static_cast<uint8_t>(0x80 | (file.flag_a ? 4 : 0) | (file.flag_b ? 1 : 0));
    // The start time is 24 bits with its top byte set apart: 0x012345 puts 0x01 in byte 5, 0x23 in
    // byte 2 and 0x45 in byte 3.
    bytes[5] = static_cast<uint8_t>(file.start_minutes >> 16);
    bytes[2] = static_cast<uint8_t>(file.start_minutes >> 8);
    bytes[3] = static_cast<uint8_t>(file.start_minutes);
    bytes[4] = bytes[6] = bytes[7] = static_cast<uint8_t>(count);
    // Values follow the 8 header bytes, high byte first; the second condition keeps the writes
    // inside the buffer.
    for (size_t k = 0; k < count * per_sample && 8 + 2 * k + 1 < kFileBytes; ++k) {
        bytes[8 + 2 * k] = static_cast<uint8_t>(file.values[k] >> 8);
        bytes[9 + 2 * k] = static_cast<uint8_t>(file.values[k]);
    }
    // The whole file is replaced, so what a longer earlier file left behind becomes zero.
    memcpy(files_.data() + static_cast<size_t>(number - 1) * kFileBytes, bytes, kFileBytes);
}

namespace {
// State word bits (input register 9).
constexpr uint16_t kErased = 0x0001, kLogging = 0x0002, kStoppedByCount = 0x4000;
}  // namespace

// The first sample at the whole minute after the start delay, then one
// each interval (holding registers 4 and 0).
void SimTq212::StartMission(uint32_t now) {
    // The low byte alone holds the minutes: 0x0105 means 5, a schedule step of 300 seconds. Zero
    // is taken as one minute below.
    const uint32_t interval = holding_[0] & 0xFF;
    input_[9] = static_cast<uint16_t>((input_[9] | kLogging) & ~kStoppedByCount);
    mission_samples_ = 0;
    // An empty file makes the first Sample open the next file in the ring, so a new mission does
    // not continue the old one's file.
    file_ = File();
    const int64_t first = SimSchedule::WholeMinute(now) + 60 * static_cast<int64_t>(holding_[4]);
    schedule_.Start(first, 60 * static_cast<int64_t>(interval != 0 ? interval : 1));
}

// A sample into the current file, or a new one after it in the ring when
// it is full; the stop count (holding register 9) ends the mission.
bool SimTq212::Sample(int64_t t) {
    // Joins two input registers, low word first, into a float and rounds it to tenths: 21.46
    // becomes 215. Negative values stay in two's complement, so -0.5 becomes 0xFFFB.
    auto tenths = [this](int low) {
        uint32_t bits = input_[low] | static_cast<uint32_t>(input_[low + 1]) << 16;
        float v;
        memcpy(&v, &bits, sizeof v);
        return static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 10)));
    };
    const bool humidity = (input_[4] & 1) != 0;
    const size_t per_sample = humidity ? 2 : 1;
    if (file_.values.empty() || file_.values.size() / per_sample >= 60) {
        // Input register 8 holds the number of the file being written. Both 0, as after a clear,
        // and kFiles lead to file 1, where the ring overwrites the oldest data.
        const int next = input_[8] >= 1 && input_[8] < kFiles ? input_[8] + 1 : 1;
        input_[8] = static_cast<uint16_t>(next);
        file_ = File();
        file_.period_minutes = static_cast<uint8_t>(schedule_.Interval() / 60);
        file_.flag_b = humidity;
        file_.start_minutes = static_cast<uint32_t>((t - kEpoch2000) / 60);
    }
    // The value order matters to readers of the file: registers 14 and 15 first, then the humidity
    // from 12 and 13.
    file_.values.push_back(tenths(14));
    if (humidity) file_.values.push_back(tenths(12));
    // The file is stored again after each sample, so a host can read a partly filled one.
    PutFile(input_[8], file_);
    input_[9] = static_cast<uint16_t>(input_[9] & ~kErased);
    ++mission_samples_;
    // The count is checked after storing: with a stop count of 3 the third sample is still logged.
    // Zero sets no limit.
    if (holding_[9] != 0 && mission_samples_ >= holding_[9]) {
        input_[9] = static_cast<uint16_t>((input_[9] & ~kLogging) | kStoppedByCount);
        return false;
    }
    return true;
}

// Takes the bytes as they are, without PutFile's layout, so a test can plant any header. The
// caller must supply kFileBytes bytes; the array size in the parameter is not enforced.
void SimTq212::SetFileBytes(int number, const uint8_t bytes[kFileBytes]) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (number < 1 || number > kFiles) return;
    memcpy(files_.data() + static_cast<size_t>(number - 1) * kFileBytes, bytes, kFileBytes);
}

// Unlike a write to coil 12, this leaves the file number, the state word and the clear counter as
// they are.
void SimTq212::ClearFiles() {
    std::lock_guard<std::mutex> guard(mutex_);
    std::fill(files_.begin(), files_.end(), 0);
}

std::vector<uint8_t> SimTq212::Block(uint16_t number) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (number < 0x8000 || number > 0x8003) return {};
    return blocks_[number - 0x8000];
}

void SimTq212::SetBlock(uint16_t number, const std::vector<uint8_t> &bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (number < 0x8000 || number > 0x8003) return;
    blocks_[number - 0x8000] = bytes;
    // Short input is padded with zeros and long input cut, since function 66 sends the stored
    // block whole and without a length.
    blocks_[number - 0x8000].resize(kFileBytes, 0);
}

void SimTq212::FailNext(int n, uint8_t code) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Answer uses up one failure per request, after the clock, the log and the request counters
    // have moved on.
    fail_next_ = n;
    fail_code_ = code;
}

void SimTq212::SetClearDelay(uint32_t ms) {
    std::lock_guard<std::mutex> guard(mutex_);
    clear_delay_ms_ = ms;
}

bool SimTq212::Running() {
    std::lock_guard<std::mutex> guard(mutex_);
    return (input_[9] & 2) != 0;
}

int SimTq212::Requests() {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

int SimTq212::CoilWrites(int coil) {
    std::lock_guard<std::mutex> guard(mutex_);
    return coil >= 10 && coil <= 12 ? coil_writes_[coil - 10] : 0;
}

std::vector<uint8_t> SimTq212::Functions() {
    std::lock_guard<std::mutex> guard(mutex_);
    return functions_;
}

// Length of the request at the head of the buffer, 0 while it is not known.
size_t SimTq212::RequestSize(const uint8_t *frame, size_t size) const {
    // The function code is the second byte, so nothing can be said before it has arrived.
    if (size < 2) return 0;
    switch (frame[1]) {
    case 3: case 4: case 5: case 6: return 8;
    // Byte 6 counts the data bytes: writing two registers gives 9 + 4 = 13 bytes with the CRC.
    case 16: return size < 7 ? 0 : 9u + frame[6];
    case 20: return size < 3 ? 0 : 5u + frame[2];
    case 43: return 7;
    case 66: return 6;
    // Unit, function, two bytes of block number, 128 data bytes and the CRC.
    case 67: return 134;
    default: return 2;  // unknown: answered at once, the rest is dropped as noise
    }
}

void SimTq212::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    std::vector<std::vector<uint8_t>> answers;
    uint32_t delay_ms = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        pending_.insert(pending_.end(), data, data + size);
        // One delivery may hold several requests or part of one; the loop takes whole frames, and
        // an unfinished rest waits in pending_.
        for (;;) {
            const size_t need = RequestSize(pending_.data(), pending_.size());
            if (need == 0 || pending_.size() < need) break;
            std::vector<uint8_t> frame(pending_.begin(), pending_.begin() + static_cast<long>(need));
            if (frame[1] == 3 || frame[1] == 4 || frame[1] == 5 || frame[1] == 16 ||
                frame[1] == 20 || frame[1] == 43 || frame[1] == 66 || frame[1] == 67) {
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(need));
                const uint16_t crc = Crc(frame.data(), need - 2);
                if (frame[need - 2] != static_cast<uint8_t>(crc) ||
                    frame[need - 1] != static_cast<uint8_t>(crc >> 8) || frame[0] != kUnit) {
                    // What follows is dropped too, because after a bad frame the start of the next
                    // one is not known.
                    pending_.clear();  // a damaged or foreign frame: stay silent
                    continue;
                }
                answers.push_back(Answer(frame.data(), need - 2));
                // The longest-running request sets the delay, and it holds back all answers of
                // this delivery.
                if (frame[1] == 5 && Be16(frame.data() + 2) == 12) delay_ms = clear_delay_ms_;
            } else {
                // With an unknown function the true frame length is unknown as well, so no CRC is
                // checked and the whole buffer goes.
                pending_.clear();
                if (frame[0] == kUnit) answers.push_back(Exception(frame[1], kIllegalFunction));
            }
        }
    }
    // The wait is outside the lock, so other threads can look at the state meanwhile; the files
    // are already erased by then.
    if (delay_ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    for (auto &answer : answers) {
        if (answer.empty()) continue;
        const uint16_t crc = Crc(answer.data(), answer.size());
        answer.push_back(static_cast<uint8_t>(crc));
        answer.push_back(static_cast<uint8_t>(crc >> 8));
        line.Send(answer.data(), answer.size());
    }
}

// The top bit of the function code marks a refusal: 3 comes back as 0x83. OnReceive adds the CRC.
std::vector<uint8_t> SimTq212::Exception(uint8_t function, uint8_t code) {
    return {kUnit, static_cast<uint8_t>(function | 0x80), code};
}

// frame: the request without its CRC. Called with the lock held.
std::vector<uint8_t> SimTq212::Answer(const uint8_t *frame, size_t size) {
    const uint8_t function = frame[1];
    // The clock registers move on by the time that went by.
    const uint32_t clock = ((static_cast<uint32_t>(holding_[21]) << 16) | holding_[20]) +
                           static_cast<uint32_t>(ticks_.Elapsed());
    holding_[20] = static_cast<uint16_t>(clock);
    holding_[21] = static_cast<uint16_t>(clock >> 16);
    // This must follow the clock update and precede the request, so that a read sees the samples
    // due up to now and a stop does not lose them.
    schedule_.Run(static_cast<int64_t>(clock) + kEpoch2000, [this](int64_t t) { return Sample(t); });
    ++requests_;
    functions_.push_back(function);
    if (fail_next_ > 0) {
        --fail_next_;
        return Exception(function, fail_code_);
    }
    std::vector<uint8_t> out = {kUnit, function};
    switch (function) {
    case 3:
    case 4: {
        const uint16_t first = Be16(frame + 2);
        const uint16_t count = Be16(frame + 4);
        const int limit = function == 3 ? kHoldingRegisters : kInputRegisters;
        // 125 registers make 250 bytes, which still fits the one-byte count in the answer.
        if (count < 1 || count > 125) return Exception(function, kIllegalValue);
        // The sum is computed as int, so 0xFFFF + 1 does not wrap to 0 and slip through.
        if (first + count > limit) return Exception(function, kIllegalAddress);
        out.push_back(static_cast<uint8_t>(2 * count));
        for (int k = 0; k < count; ++k) PutBe16(out, function == 3 ? holding_[first + k] : input_[first + k]);
        return out;
    }
    case 5: {
        const uint16_t coil = Be16(frame + 2);
        const uint16_t state = Be16(frame + 4);
        if (state != 0xFF00 && state != 0) return Exception(function, kIllegalValue);
        if (coil < 10 || coil > 12) return Exception(function, kIllegalAddress);
        // Switching a coil off is accepted and echoed but changes nothing and is not counted.
        if (state != 0) {
            ++coil_writes_[coil - 10];
            if (coil == 10) {
                input_[9] = static_cast<uint16_t>(input_[9] & ~kLogging);
                schedule_.Stop();
            }
            // The registers were moved on at the top of Answer, so the mission starts from the
            // present time.
            if (coil == 11)
                StartMission(((static_cast<uint32_t>(holding_[21]) << 16) | holding_[20]) + kEpoch2000);
            if (coil == 12) {
                std::fill(files_.begin(), files_.end(), 0);
                input_[2] = static_cast<uint16_t>(input_[2] + 1);
                // The next sample then opens file 1.
                input_[8] = 0;
                input_[9] = static_cast<uint16_t>(input_[9] | kErased);
                // A mission may still be running; without this its next sample would write the
                // erased values back.
                file_ = File();
            }
        }
        out.insert(out.end(), frame + 2, frame + 6);
        return out;
    }
    case 16: {
        const uint16_t first = Be16(frame + 2);
        const uint16_t count = Be16(frame + 4);
        // The register count, the byte count and the frame length must agree: two registers mean a
        // byte count of 4 and a size of 11 without the CRC.
        if (count < 1 || count > 123 || frame[6] != 2 * count || size != 7u + 2 * count)
            return Exception(function, kIllegalValue);
        if (first + count > kHoldingRegisters) return Exception(function, kIllegalAddress);
        // Writing registers 20 and 21 sets the clock; the elapsed time was taken above, so it is
        // not added to the new value.
        for (int k = 0; k < count; ++k) holding_[first + k] = Be16(frame + 7 + 2 * k);
        out.insert(out.end(), frame + 2, frame + 6);
        return out;
    }
    case 20: {
        // One sub-request of reference type 6 is all the recorder serves.
        if (frame[2] != 7 || frame[3] != 6) return Exception(function, kIllegalValue);
        const uint16_t file = Be16(frame + 4);
        const uint16_t record = Be16(frame + 6);
        const uint16_t length = Be16(frame + 8);
        // Record and length count 16-bit words, so the limit is half the file's bytes.
        if (file < 1 || file > kFiles || length < 1 || record + length > kFileBytes / 2)
            return Exception(function, kIllegalAddress);
        // The outer length includes the inner length byte, and both include the reference type: 4
        // words give 10, 9 and 6 before the data.
        out.push_back(static_cast<uint8_t>(2 * length + 2));
        out.push_back(static_cast<uint8_t>(2 * length + 1));
        out.push_back(6);
        const uint8_t *bytes = files_.data() + static_cast<size_t>(file - 1) * kFileBytes + 2 * record;
        out.insert(out.end(), bytes, bytes + 2 * length);
        return out;
    }
    case 43: {
        // Just the basic identification, read from the first object on, is served.
        if (frame[2] != 0x0E || frame[3] != 0x01 || frame[4] != 0)
            return Exception(function, kIllegalValue);
        out.insert(out.end(), {0x0E, 0x01, 0x01, 0x00, 0x00, 0x03});
        uint8_t id = 0;
        for (const std::string *text : {&vendor_, &product_, &revision_}) {
            // Each text is preceded by its object number, 0 to 2, and its length in one byte.
            out.push_back(id++);
            out.push_back(static_cast<uint8_t>(text->size()));
            out.insert(out.end(), text->begin(), text->end());
        }
        return out;
    }
    case 66:
    case 67: {
        // The block number comes low byte first, unlike the register fields: 00 80 is block
        // 0x8000.
        const uint16_t block = static_cast<uint16_t>(frame[2] | (frame[3] << 8));
        if (block < 0x8000 || block > 0x8003) return Exception(function, kIllegalAddress);
        out.push_back(frame[2]);
        out.push_back(frame[3]);
        std::vector<uint8_t> &stored = blocks_[block - 0x8000];
        // A read returns the block after its number; a write is confirmed by the number alone.
        // RequestSize has made sure that all data bytes of a write are there.
        if (function == 66)
            out.insert(out.end(), stored.begin(), stored.end());
        else
            stored.assign(frame + 4, frame + 4 + kFileBytes);
        return out;
    }
    default:
        return Exception(function, kIllegalFunction);
    }
}
