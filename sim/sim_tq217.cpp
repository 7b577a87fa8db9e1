/*
 * Answers the logger's seven-bit request frames from simulated memory, clock and mission state.
 * OnReceive gathers bytes into frames, checks them and passes them to Frame, which first brings
 * clock, log and start delay up to date, then serves the request by its type and leaves framing
 * and scripted faults to Answer. Time moves when a valid frame arrives, so records that fell due
 * in between are written at that point. Public methods take mutex_ and the private ones run with
 * it held, so a private method must not call a public one.
 */
#include "sim/sim_tq217.h"

#include <cstring>
#include <ctime>

namespace {

// Splits a byte into two nibbles, the high one first, which keeps bit 7 clear for the frame marks
// 0x80 and 0x8D: 0x5A goes out as 05 0A. Get8 joins such a pair again.
void put8(std::vector<uint8_t> &out, uint8_t v) {
    out.push_back(v >> 4);
    out.push_back(v & 0x0F);
}

// Reads the fields as UTC. timegm normalises the struct it is given, so it works on a copy and the
// caller's fields stay as they were.
time_t to_time(const struct tm &tm) {
    struct tm copy = tm;
    return timegm(&copy);
}

// The offset of the temperature word by the firmware, as the program
// tells the variants apart: 410 for variants 1 and 2, 2010 for the others.
int temperature_offset(uint8_t hardware, uint8_t software, uint8_t status2) {
    // The version as one number: firmware 1.1 gives 257 and 3.0 gives 768, the bounds used below.
    const int v = hardware * 256 + software;
    const bool low = (v >= 257 && v <= 510) || (v >= 768 && (status2 & 0x04) != 0);
    return low ? 410 : 2010;
}

}  // namespace

// The log spans the whole 16-bit address range, so an address masked to 16 bits is a valid index.
SimTq217::SimTq217() : log_(65536, 0) { memset(user_, 0xFF, sizeof user_); }

void SimTq217::SetFirmware(uint8_t hardware, uint8_t software, uint8_t status2) {
    std::lock_guard<std::mutex> lock(mutex_);
    hardware_ = hardware;
    software_ = software;
    status2_ = status2;
}

void SimTq217::SetEcho(bool echo) {
    std::lock_guard<std::mutex> lock(mutex_);
    echo_ = echo;
}

void SimTq217::SetNeedsWake(bool needs) {
    std::lock_guard<std::mutex> lock(mutex_);
    needs_wake_ = needs;
}

void SimTq217::Sleep() {
    std::lock_guard<std::mutex> lock(mutex_);
    awake_ = false;
}

void SimTq217::SetFaults(const SimTq217Faults &faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
}

void SimTq217::SetClock(uint32_t t) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The ticks gathered so far are taken and dropped; otherwise the next Frame would add time
    // from before the setting to the new clock.
    ticks_.Elapsed();
    clock_ = t;
}

void SimTq217::FollowClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_.Follow(std::move(clock));
}

// Gives the clock as of the last frame or setting; it does not advance it.
uint32_t SimTq217::Clock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clock_;
}

// Keeps the temperature in tenths; the status answer adds the offset when it is built, so a later
// SetFirmware still changes the word sent.
void SimTq217::SetReading(int16_t tenths, uint16_t humidity) {
    std::lock_guard<std::mutex> lock(mutex_);
    tenths_ = tenths;
    raw_given_ = false;
    raw_h_ = humidity;
}

void SimTq217::SetMeasurement(uint16_t raw_temperature, uint16_t raw_humidity) {
    std::lock_guard<std::mutex> lock(mutex_);
    raw_given_ = true;
    raw_t_ = raw_temperature;
    raw_h_ = raw_humidity;
}

void SimTq217::SetSerial(uint16_t serial) {
    std::lock_guard<std::mutex> lock(mutex_);
    serial_ = serial;
}

void SimTq217::SetStatusBytes(uint8_t s1, uint8_t s3) {
    std::lock_guard<std::mutex> lock(mutex_);
    s1_ = s1;
    s3_ = s3;
}

void SimTq217::SetConfigByte(uint32_t address, uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An address beyond the 15 configuration bytes is ignored here, and ConfigByte reads it as 0.
    if (address < sizeof config_) config_[address] = value;
}

uint8_t SimTq217::ConfigByte(uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return address < sizeof config_ ? config_[address] : 0;
}

void SimTq217::SetUserMemory(const uint8_t *bytes, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A shorter image leaves the rest of the memory at 0xFF; bytes past 256 are dropped.
    memset(user_, 0xFF, sizeof user_);
    memcpy(user_, bytes, size < sizeof user_ ? size : sizeof user_);
}

std::vector<uint8_t> SimTq217::UserMemory() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<uint8_t>(user_, user_ + sizeof user_);
}

// Writes the mission state and its records straight into memory without starting the schedule. The
// record size must not be 0 and the area must begin at or below 65503, or the capacity cannot be
// worked out.
void SimTq217::SetMission(uint32_t start, uint32_t count, uint32_t area_first,
                          uint32_t record_size, const std::vector<std::vector<uint8_t>> &records) {
    std::lock_guard<std::mutex> lock(mutex_);
    mission_start_ = start;
    record_count_ = count;
    logging_ = true;
    s3_ |= 0x20;
    // The ring ends at address 65503. An area from 992 with 2-byte records holds 64512 / 2 = 32256
    // of them; with a count of 32300 writing starts at record 44, and record 32256 lands on 992
    // again.
    const uint32_t capacity = (65503 - area_first + 1) / record_size;
    const uint32_t from = count > capacity ? count - capacity : 0;
    for (uint32_t i = from; i < count && !records.empty(); ++i) {
        const std::vector<uint8_t> &r = records[i % records.size()];
        uint32_t at = area_first + (i % capacity) * record_size;
        for (uint32_t k = 0; k < record_size && k < r.size(); ++k) log_[at + k] = r[k] & 0x7F;
    }
}

void SimTq217::SetLogByte(uint32_t address, uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Log bytes go out in frames unsplit, so bit 7 is removed on storing; a set bit would look
    // like a frame mark to the receiver.
    if (address < log_.size()) log_[address] = value & 0x7F;
}

uint8_t SimTq217::LogByte(uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return address < log_.size() ? log_[address] : 0;
}

uint32_t SimTq217::MissionStart() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mission_start_;
}

uint32_t SimTq217::RecordCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return record_count_;
}

bool SimTq217::Logging() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logging_ || start_pending_;
}

uint32_t SimTq217::FramesAnswered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_;
}

uint64_t SimTq217::BytesSent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_sent_;
}

// Counts frames with a good checksum, including those that then get no answer for a wrong data
// length or an unknown type.
uint32_t SimTq217::FramesOfType(uint8_t type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return type_count_[type & 0x7F];
}

// Receiver state lives in members, so a frame may arrive split over several calls. The echo of the
// whole chunk goes out before the answers to it.
void SimTq217::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (echo_) line.Send(data, size);
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        if (!awake_) {
            // While a wake-up is needed, the bytes up to and including the wake byte are
            // swallowed; without that need they go on to the frame parser even when asleep.
            if (b == 0x60) awake_ = true;
            if (needs_wake_) continue;
        }
        // A start byte begins a new frame even in the middle of another, which drops the
        // unfinished one.
        if (b == 0x80) {
            in_frame_ = true;
            frame_.clear();
            continue;
        }
        if (!in_frame_) continue;
        if (b != 0x8D) {
            // Inside a frame another byte with bit 7 set, or growth past 141 bytes, abandons the
            // frame until the next 0x80.
            if (b & 0x80 || frame_.size() > 140) in_frame_ = false;
            else frame_.push_back(b);
            continue;
        }
        in_frame_ = false;
        // The shortest frame holds a type and a checksum.
        if (frame_.size() < 2) continue;
        // Start and end byte count in the sum, whose low seven bits must come to 0. For 80 31 42
        // 8D: 0x0D + 0x31 + 0x42 = 0x80, so the frame is good.
        uint8_t sum = static_cast<uint8_t>(0x80 + 0x8D);
        for (uint8_t v : frame_) sum += v;
        if ((sum & 0x7F) != 0) continue;  // a broken frame is not answered
        Frame(line, frame_[0], frame_.data() + 1, frame_.size() - 2);
    }
}

// Builds and sends one answer frame. The order of the fault steps matters: a wrong type or length
// goes in before the checksum is worked out, so such a frame still has a valid sum and must be
// caught by its content.
void SimTq217::Answer(SimLine &line, uint8_t type, const std::vector<uint8_t> &data) {
    std::vector<uint8_t> out;
    // The noise replaces the whole answer, so the other faults are not used up and neither the
    // answer nor its bytes are counted.
    if (sim_take(faults_.noise_bytes)) {
        out.assign(60, 0x22);
        line.Send(out.data(), out.size());
        return;
    }
    if (sim_take(faults_.stray_bytes)) out.assign(7, 0x11);
    if (sim_take(faults_.restart)) {
        out.push_back(0x80);
        out.push_back(type);
        out.push_back(0x05);
        out.push_back(0x06);
    }
    std::vector<uint8_t> body = data;
    if (sim_take(faults_.wrong_type)) type ^= 0x01;
    if (sim_take(faults_.wrong_length)) body.push_back(0);
    uint8_t sum = static_cast<uint8_t>(0x80 + type + 0x8D);
    for (uint8_t v : body) sum += v;
    // Makes the seven-bit sum of the frame 0: type 0x34 without data gives 0x0D + 0x34 = 0x41, so
    // the checksum is 0x3F.
    uint8_t checksum = static_cast<uint8_t>(-sum) & 0x7F;
    if (sim_take(faults_.bad_checksum)) checksum ^= 0x01;
    out.push_back(0x80);
    out.push_back(type);
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(checksum);
    out.push_back(0x8D);
    ++answered_;
    // Stray bytes and a cut-off frame sent ahead of the answer count too.
    bytes_sent_ += out.size();
    line.Send(out.data(), out.size());
}

int SimTq217::Variant() const {
    const int v = hardware_ << 8 | software_;
    if (v >= 257 && v <= 259) return 1;
    if (v >= 260 && v <= 510) return 2;
    if (v >= 512 && v <= 515) return 3;
    if (v >= 516 && v <= 519) return (status2_ & 0x20) ? 5 : 4;
    if (status2_ & 0x04) return 2;
    if (status2_ & 0x20) return 5;
    if ((status2_ & 0xC0) == 0x80) return 6;
    return 4;
}

// The sample rate written last starts the mission the configuration
// describes: the first record a whole minute after the start delay, or
// once the start key is pressed.
void SimTq217::StartMission() {
    const uint32_t rate = config_[14];
    record_count_ = 0;
    logging_ = false;
    start_pending_ = false;
    schedule_.Stop();
    // A rate of 0 leaves the logger stopped, with its record count already reset; the old log
    // bytes stay in memory.
    if (rate == 0) return;
    if (config_[13] & 0x10) {
        start_pending_ = true;
        return;
    }
    uint32_t delay = static_cast<uint32_t>(config_[10] | config_[11] << 8);
    const int version = hardware_ << 8 | software_;
    // Versions 1.1 to 1.6 keep the delay word in another form: 1 is added, then 256 if the low
    // byte is not 0. This undoes it: 262 - 1 - 256 = 5 minutes, while 256 stands for 255. Frame
    // holds the reverse step, and both must change together.
    if (version >= 257 && version <= 262 && delay != 0) delay = delay - 1 - ((delay & 0xFF) != 0 ? 256 : 0);
    // Rounds down to the minute and adds one more than the delay: at clock 1000 a delay of 0 gives
    // 1020 and a delay of 2 gives 1140.
    mission_start_ = clock_ - clock_ % 60 + 60 * (delay + 1);
    logging_ = true;
    schedule_.Start(mission_start_, 60 * static_cast<int64_t>(rate));
}

// One record at the ring's next place, in the variant's layout; a full
// memory without rollover ends the mission.
bool SimTq217::LogRecord(int64_t t) {
    const int variant = Variant();
    // The fine form needs firmware 3.1 or later and bit 0 of configuration byte 13. It adds a byte
    // to the record and so lowers the capacity.
    const bool fine = (hardware_ << 8 | software_) >= 769 && variant <= 4;
    const bool high = fine && (config_[13] & 0x01);
    const bool humid = variant <= 2;
    const int offset = humid ? 410 : 2010;
    const uint32_t first = variant == 5 ? 1184 : 992;
    const uint32_t size = (humid ? 3 : 2) + (high ? 1 : 0);
    const uint32_t capacity = (65503 - first + 1) / size;
    // Bit 3 of configuration byte 13 allows rollover; the test comes before the write, so a full
    // memory keeps its oldest record.
    if (record_count_ >= capacity && !(config_[13] & 0x08)) {
        logging_ = false;
        return false;
    }
    uint8_t r[4] = {};
    const uint32_t t_raw = raw_t_, h = raw_h_;
    // The fine form: hundredths of a degree, signed, for what the raw value holds.
    const bool error = t_raw <= 3;
    // A raw 2225 with offset 2010 gives 215 tenths, stored as 2150; a negative value is kept in
    // two's complement.
    const uint16_t fine_t = static_cast<uint16_t>((static_cast<int>(t_raw) - offset) * 10);
    if (humid) {
        const uint32_t tv = high ? fine_t : t_raw;
        // Each record byte has seven usable bits, so bit 7 of both words moves into the first byte
        // beside their upper bits. Raw temperature 625 (0x271) and humidity 455 (0x1C7) become 52
        // 71 47.
        r[0] = static_cast<uint8_t>((tv >> 8 & 7) | (tv >> 7 & 1) << 3 | (h >> 8 & 3) << 4 | (h >> 7 & 1) << 6);
        r[1] = static_cast<uint8_t>(tv & 0x7F);
        r[2] = static_cast<uint8_t>(h & 0x7F);
        if (high) r[3] = static_cast<uint8_t>(error ? 0x60 : (fine_t >> 11 & 0x1F));
    } else if (high) {
        // Here the third byte takes bits 7 and 15 of the value: -150 (0xFF6A) is stored as 6A 7F
        // 02.
        r[0] = static_cast<uint8_t>(fine_t & 0x7F);
        r[1] = static_cast<uint8_t>(fine_t >> 8 & 0x7F);
        r[2] = static_cast<uint8_t>(error ? 0x60 : ((fine_t >> 7 & 1) | (fine_t >> 15 & 1) << 1));
    } else {
        // The same split for a plain temperature word: 2225 (0x8B1) becomes 48 31.
        r[0] = static_cast<uint8_t>((t_raw >> 8 & 0x3F) | (t_raw >> 7 & 1) << 6);
        r[1] = static_cast<uint8_t>(t_raw & 0x7F);
    }
    const uint32_t at = first + (record_count_ % capacity) * size;
    for (uint32_t k = 0; k < size; ++k) log_[at + k] = r[k];
    ++record_count_;
    // A 24-bit counter that StartMission does not reset, so it runs on over several missions.
    mission_value_ = (mission_value_ + 1) & 0xFFFFFF;
    // The stop delay counts the mission's records.
    const uint32_t stop = static_cast<uint32_t>(config_[0] | config_[1] << 8);
    // Tested after the record is stored, so a stop value of 100 leaves exactly 100 records; 0
    // means no limit, and variant 1 ignores the value.
    if (variant != 1 && stop != 0 && record_count_ >= stop) {
        logging_ = false;
        return false;
    }
    (void)t;
    return true;
}

void SimTq217::Frame(SimLine &line, uint8_t type, const uint8_t *d, size_t n) {
    ++type_count_[type & 0x7F];
    const bool v1 = hardware_ == 1 && software_ <= 3;
    // Clock, due records and start delay are updated before the request is served, so an answer
    // shows the state at this moment.
    clock_ += static_cast<uint32_t>(ticks_.Elapsed());
    schedule_.Run(clock_, [this](int64_t t) { return LogRecord(t); });
    if (logging_ && record_count_ == 0 && clock_ < mission_start_) {
        // The start delay counts down the whole minutes left, in the form
        // the firmware keeps its counter words.
        uint32_t left = (mission_start_ - (clock_ - clock_ % 60)) / 60 - 1;
        const int version = hardware_ << 8 | software_;
        if (version >= 257 && version <= 262 && left != 0) {
            ++left;
            if ((left & 0xFF) != 0) left += 256;
        }
        // Stored in the configuration itself, so a type 56 read shows the delay shrinking.
        config_[10] = static_cast<uint8_t>(left & 0xFF);
        config_[11] = static_cast<uint8_t>(left >> 8 & 0xFF);
    }
    std::vector<uint8_t> a;
    struct tm tm;
    time_t now = clock_;
    gmtime_r(&now, &tm);
    // A request whose data has the wrong length returns from its case without an answer.
    switch (type) {
    case 49:
        if (n != 0) return;
        put8(a, hardware_);
        put8(a, software_);
        break;
    case 50:
        if (n != 0) return;
        // The seconds count down in tens from 6 to 1, as the clock setting
        // writes them: never 0, which would read as second 60.
        put8(a, static_cast<uint8_t>(6 - tm.tm_sec / 10));
        put8(a, static_cast<uint8_t>(tm.tm_min));
        put8(a, static_cast<uint8_t>(tm.tm_hour));
        put8(a, static_cast<uint8_t>(tm.tm_mday));
        put8(a, static_cast<uint8_t>(tm.tm_mon + 1));
        put8(a, static_cast<uint8_t>(tm.tm_year - 100));
        break;
    case 51: {
        if (n != 0) return;
        time_t s = mission_start_;
        struct tm st;
        gmtime_r(&s, &st);
        put8(a, static_cast<uint8_t>(st.tm_min));
        put8(a, static_cast<uint8_t>(st.tm_hour));
        put8(a, static_cast<uint8_t>(st.tm_mday));
        put8(a, static_cast<uint8_t>(st.tm_mon + 1));
        put8(a, static_cast<uint8_t>(st.tm_year - 100));
        // The mission counter and the record count follow as three bytes each, lowest byte first.
        for (int k = 0; k < 3; ++k) put8(a, static_cast<uint8_t>(mission_value_ >> (8 * k)));
        for (int k = 0; k < 3; ++k) put8(a, static_cast<uint8_t>(record_count_ >> (8 * k)));
        break;
    }
    case 52:
        if (n != 4) return;
        user_[Get8(d)] = Get8(d + 2);
        break;
    case 53: {
        if (n != 2) return;
        // The address comes in 16-byte steps over seven-bit bytes, bit 11 being carried by bit 4
        // of the first: 00 0F reads from 240, the last 16 bytes. Places past the user memory read
        // as 0xFF.
        uint32_t addr = (d[0] & 0x0F) << 12 | ((d[0] & 0x10) ? 0x800 : 0) | (d[1] & 0x7F) << 4;
        a.push_back(d[0]);
        a.push_back(d[1]);
        for (uint32_t k = 0; k < 16; ++k) put8(a, addr + k < 256 ? user_[addr + k] : 0xFF);
        break;
    }
    case 54:
    case 110: {
        if (n != 2) return;
        uint32_t addr, size;
        if (type == 54) {
            // Blocks of 32 bytes, with address bit 12 in bit 3 of the first byte: 00 1F is 31 * 32
            // = 992, the start of the log for variants other than 5.
            addr = (d[0] & 7) << 13 | ((d[0] & 8) ? 0x1000 : 0) | (d[1] & 0x7F) << 5;
            size = 32;
        } else {
            // Blocks of 128 bytes, with address bit 14 in bit 3 of the first byte: 08 00 is
            // 0x4000.
            addr = (d[0] & 1) << 15 | ((d[0] & 8) ? 0x4000 : 0) | (d[1] & 0x7F) << 7;
            size = 128;
        }
        a.push_back(d[0]);
        a.push_back(sim_take(faults_.wrong_block) ? static_cast<uint8_t>((d[1] + 1) & 0x7F) : d[1]);
        for (uint32_t k = 0; k < size; ++k) a.push_back(log_[(addr + k) & 0xFFFF]);
        break;
    }
    case 56:
        if (n != 0) return;
        // Firmware up to 1.3 sends 13 bytes beginning with byte 2; the others send 15.
        for (uint32_t k = v1 ? 2 : 0; k < 15; ++k) put8(a, config_[k]);
        break;
    case 57:
        if (n != 4) return;
        // Types 57, 97 and 98 each replace two fields of the current time and keep the rest, so a
        // full setting takes all three. The seconds come as tens counted down: 6 is second 0 and 1
        // is second 50.
        tm.tm_sec = (60 - Get8(d) * 10) % 60;
        tm.tm_min = Get8(d + 2);
        clock_ = static_cast<uint32_t>(to_time(tm));
        break;
    case 97:
        if (n != 4) return;
        tm.tm_hour = Get8(d);
        tm.tm_mday = Get8(d + 2);
        clock_ = static_cast<uint32_t>(to_time(tm));
        break;
    case 98:
        if (n != 4) return;
        tm.tm_mon = Get8(d) - 1;
        tm.tm_year = 100 + Get8(d + 2);
        clock_ = static_cast<uint32_t>(to_time(tm));
        break;
    case 99: {
        if (n != 0) return;
        uint8_t s[15] = {};
        const uint16_t raw_t = raw_given_ ? raw_t_
                                          : static_cast<uint16_t>(tenths_ + temperature_offset(hardware_, software_, status2_));
        s[0] = raw_t & 0xFF;
        s[1] = raw_t >> 8;
        s[2] = raw_h_ & 0xFF;
        s[3] = raw_h_ >> 8;
        s[4] = s1_;
        s[5] = status2_;
        // Bit 5 follows the logging state whatever SetStatusBytes gave, and bit 6 is added while
        // the start key is awaited.
        s[6] = static_cast<uint8_t>((s3_ & ~0x20) | (logging_ ? 0x20 : 0) | (start_pending_ ? 0x40 : 0));
        s[7] = 7;
        s[8] = 8;
        s[9] = serial_ & 0xFF;
        s[10] = serial_ >> 8;
        s[11] = 11;
        s[13] = 13;
        for (uint8_t v : s) put8(a, v);
        break;
    }
    case 100:
        if (n != 4) return;
        // Old firmware has no address in this request: its two values go to bytes 2 and 3. For the
        // others it is address and value, and an address past the memory is answered but not
        // stored.
        if (v1) {
            config_[2] = Get8(d);
            config_[3] = Get8(d + 2);
        } else if (Get8(d) < sizeof config_) {
            config_[Get8(d)] = Get8(d + 2);
        }
        break;
    case 101:
    case 102:
    case 103:
    case 104: {
        if (n != 4) return;
        // Two bytes per type: 101 fills bytes 4 and 5, and 104 fills 10 and 11, the start delay.
        uint32_t at = 4 + 2 * (type - 101);
        config_[at] = Get8(d);
        config_[at + 1] = Get8(d + 2);
        break;
    }
    case 105: {
        if (n != 2) return;
        uint8_t flags = Get8(d);
        config_[13] = flags;
        // Clearing the memory or clearing the start bit ends the mission.
        if ((flags & 0x40) || !(flags & 0x10)) {
            logging_ = false;
            start_pending_ = false;
            schedule_.Stop();
        }
        break;
    }
    case 106:
        if (n != 4) return;
        config_[14] = Get8(d);
        // The other configuration bytes must be in place by now, since StartMission reads the
        // delay and the start-key bit at once.
        StartMission();
        break;
    case 107:
        if (n != 4) return;
        config_[12] = Get8(d);
        break;
    case 108:
        if (n != 0) return;
        // A running mission is not stopped; its next record goes to the start of the ring.
        std::fill(log_.begin(), log_.end(), 0);
        record_count_ = 0;
        break;
    default:
        return;  // unknown types get no answer
    }
    // Write requests arrive here with no data, so their acknowledgement is an empty frame of the
    // same type.
    Answer(line, type, a);
}
