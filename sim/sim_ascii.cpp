#include "sim/sim_ascii.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/crc16.h"

namespace {

std::string hex(unsigned value, int digits, bool lower = false) {
    char text[16];
    snprintf(text, sizeof text, lower ? "%0*x" : "%0*X", digits, value);
    return text;
}

}  // namespace

SimAscii::LogSettings SimAscii::ParseLogSettings(const std::string &r, size_t min_size) {
    LogSettings s;
    if (r.size() < min_size) return s;
    const auto hex = [&r](size_t at, size_t n) { return sim_ascii_parse_hex(r.substr(at, n)); };
    const uint32_t flags = hex(7, 1);
    s.interval = static_cast<uint16_t>(hex(0, 4));
    s.group = static_cast<uint8_t>(hex(4, 2));
    s.on = (flags & 1) != 0;
    s.overwrite = (flags & 2) != 0;
    return s;
}

uint32_t sim_ascii_parse_hex(const std::string &text) {
    return static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 16));
}

std::string sim_ascii_hex(uint32_t v, int digits) {
    char text[16];
    snprintf(text, sizeof text, "%0*X", digits, v);
    return std::string(text).substr(0, static_cast<size_t>(digits));
}

std::string sim_ascii_calibration_dump(const std::vector<uint8_t> &by_address) {
    std::string text;
    for (auto it = by_address.rbegin(); it != by_address.rend(); ++it) text += sim_ascii_hex(*it, 2);
    return text;
}

void sim_ascii_seal_calibration(std::vector<uint8_t> &by_address) {
    if (by_address.size() < 3) return;
    uint16_t crc;
    crc16_init(&crc, 0xFFFF);
    for (size_t i = 0; i + 2 < by_address.size(); ++i) crc16_1wire_update(&crc, by_address[i]);
    by_address[by_address.size() - 1] = static_cast<uint8_t>(crc >> 8);
    by_address[by_address.size() - 2] = static_cast<uint8_t>(crc);
}

uint8_t sim_ascii_crc8(const std::string &bytes) {
    // Bitwise, apart from the host's table.
    uint8_t crc = 0xFF;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C) : crc >> 1;
    }
    return crc;
}

uint16_t sim_ascii_crc16(const std::string &bytes) {
    uint16_t crc = 0xFFFF;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

std::string sim_ascii_request(const std::string &command, const std::string &data) {
    std::string line = command + data + ":";
    return line + hex(sim_ascii_crc8(line), 2) + "\r\n";
}

void SimAscii::SetFaults(const SimAsciiFaults &faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
}

void SimAscii::SetHighSpeed(bool high) {
    std::lock_guard<std::mutex> lock(mutex_);
    high_ = high;
}

bool SimAscii::HighSpeed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return high_;
}

std::vector<std::string> SimAscii::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

uint32_t SimAscii::Count(const std::string &command) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(command);
    return it == counts_.end() ? 0 : it->second;
}

void SimAscii::ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
    counts_.clear();
    ignored_ = 0;
}

uint32_t SimAscii::Ignored() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ignored_;
}

void SimAscii::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        char ch = static_cast<char>(data[i]);
        if (ch == '\n') {
            Line(line, rx_);
            rx_.clear();
        } else if (rx_.size() < 4096) {
            rx_.push_back(ch);
        }
    }
}

void SimAscii::Line(SimLine &line, const std::string &text) {
    uint32_t baud = line.Baud();
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ += static_cast<uint32_t>(ticks_.Elapsed());
    RunLog();
    // Two letters, ':', two CRC digits and CR at least.
    size_t colon = text.rfind(':');
    if (text.size() < 6 || colon == std::string::npos || colon < 2 || text.size() != colon + 4 ||
        text.back() != '\r' || text.substr(colon + 1, 2) != hex(sim_ascii_crc8(text.substr(0, colon + 1)), 2)) {
        ++ignored_;
        return;
    }
    std::string command = text.substr(0, 2);
    std::string request = text.substr(2, colon - 2);
    // The device hears only its own line speed: the switch at the low one,
    // everything else at the high one.
    bool heard = high_ ? baud == high_baud_ : (baud == low_baud_ && command == "BH");
    if (!heard) {
        ++ignored_;
        return;
    }
    requests_.push_back(text.substr(0, colon + 1));
    ++counts_[command];
    if (sim_take(faults_.ignore)) return;
    SimAsciiAnswer answer;
    if (command == "BH" && request.empty()) {
        high_ = true;
    } else if (!Answer(command, request, &answer)) {
        return;
    }
    std::string echo = command;
    if (sim_take(faults_.wrong_echo)) echo[1] = 'X';
    std::string out = "+" + echo;
    if (answer.binary) {
        uint16_t crc = sim_ascii_crc16(answer.data);
        out += answer.data;
        if (sim_take(faults_.bad_crc)) crc ^= 1;
        out.push_back(static_cast<char>(crc >> 8));
        out.push_back(static_cast<char>(crc & 0xFF));
    } else {
        out += answer.data;
        if (sim_take(faults_.extra_char)) out += "0";
        out += ":";
        int digits = answer.crc16 ? 4 : 2;
        unsigned crc = answer.crc16 ? sim_ascii_crc16(out) : sim_ascii_crc8(out);
        if (sim_take(faults_.bad_crc)) crc ^= 1;
        out += hex(crc, digits, sim_take(faults_.lower_crc));
        out += "\r\n";
    }
    std::string prefix = held_;
    held_.clear();
    if (sim_take(faults_.noise)) {
        for (uint32_t i = 0; i < faults_.noise_count; ++i) prefix.push_back(static_cast<char>("\r\n?#"[i % 4]));
    }
    if (sim_take(faults_.late_byte)) {
        // The line end is not read by the host: hold back the last byte it waits for.
        size_t keep = answer.binary ? out.size() - 1 : out.size() - 3;
        held_ = out.substr(keep);
        out.resize(keep);
    }
    out = prefix + out;
    line.Send(out.data(), out.size());
}

void SimAscii::SetClock(uint32_t time, uint8_t digit) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_.Elapsed();
    clock_ = time;
    digit_ = digit;
    LogClockWritten();
}

void SimAscii::FollowClock(std::function<int64_t()> source) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_.Follow(std::move(source));
}

uint32_t SimAscii::Clock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clock_;
}

uint8_t SimAscii::ClockDigit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return digit_;
}

void SimAscii::AdvanceClock(int64_t seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_.Advance(seconds);
}

void SimAscii::SetMemory(const std::vector<uint8_t> &image) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t size = memory_.size();
    memory_ = image;
    memory_.resize(size, 0xFF);
    log_cursor_ = false;
}

uint32_t SimAscii::MemoryFill() const {
    const uint32_t pages = Pages();
    uint32_t used = 0;
    for (uint32_t p = 0; p < pages; ++p) used += PageInUse(p) ? 1 : 0;
    return pages == 0 ? 0 : used * 1000 / pages;
}

void SimAscii::LogSettingsWritten() {
    const LogSettings s = ReadLogSettings();
    // A session goes on through a write that changes neither its interval
    // nor its group; else a new one begins at the next whole interval.
    const bool same = log_schedule_.Running() && s.interval == log_.interval && s.group == log_.group;
    log_ = s;
    if (!s.on || s.interval == 0) {
        log_schedule_.Stop();
        return;
    }
    if (same) return;
    const int64_t interval = s.interval;
    log_schedule_.Start((static_cast<int64_t>(clock_) + interval - 1) / interval * interval, interval);
    log_header_ = true;
}

void SimAscii::LogClockWritten() {
    if (!log_schedule_.Running()) return;
    // The log follows the clock set: on from its next whole interval, under
    // a new header, with nothing made up for the time it skipped.
    const int64_t interval = log_schedule_.Interval();
    log_schedule_.Start((static_cast<int64_t>(clock_) + interval - 1) / interval * interval, interval);
    log_header_ = true;
}

void SimAscii::RunLog() {
    if (!log_schedule_.Running() || log_schedule_.Next() > clock_) return;
    log_schedule_.Run(clock_, [this](int64_t t) { return TakeSample(t); });
    if (!log_schedule_.Running()) LogStopped();
    LogFillChanged(MemoryFill());
}

bool SimAscii::TakeSample(int64_t t) {
    if (Pages() == 0) return false;
    // A memory cleared or replaced since: on from where its log ends.
    if (!log_cursor_ || !PageInUse(log_page_)) {
        if (!Locate()) return false;
        log_header_ = true;
    }
    const std::vector<uint8_t> lead = LogLead(log_);
    const std::vector<uint8_t> sample = LogSample();
    const size_t header = lead.size() + 6;
    if (log_pos_ + sample.size() + (log_header_ ? header : 0) > log_page_size_) {
        if (!NextPage()) return false;
        log_header_ = true;
    }
    if (log_header_) {
        for (uint8_t b : lead) PutLog(b);
        const uint32_t since = static_cast<uint32_t>(t) - SIM_ASCII_EPOCH_2000;
        for (int shift : {24, 16, 8, 0}) PutLog(static_cast<uint8_t>(since >> shift));
        PutLog(static_cast<uint8_t>(log_.interval >> 8));
        PutLog(static_cast<uint8_t>(log_.interval));
        log_header_ = false;
    }
    for (uint8_t b : sample) PutLog(b);
    LogAlarms();
    return true;
}

bool SimAscii::Locate() {
    const uint32_t pages = Pages();
    const size_t at = 1 + LogLead(log_).size();
    int64_t newest = -1;
    uint32_t from = 0;
    bool any = false;
    for (uint32_t p = 0; p < pages; ++p) {
        if (!PageInUse(p)) continue;
        any = true;
        const uint8_t *b = PageAt(p);
        if ((b[1] & 0x80) == 0 || b[1] == 0xFF) continue;
        const int64_t time = static_cast<int64_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
        if (time > newest) {
            newest = time;
            from = p;
        }
    }
    log_cursor_ = true;
    if (!any) {
        log_page_ = 0;
        log_pos_ = 1;
        PageAt(0)[0] = 0x00;
        return true;
    }
    if (newest < 0) {
        // No block: on at the first free page (the last page wraps to 0).
        uint32_t free = 0;
        while (free < pages && PageInUse(free)) ++free;
        log_page_ = (free + pages - 1) % pages;
        return NextPage();
    }
    // The newest block's pages run on to the first page that is free or
    // opens a block of its own; the log goes on after them.
    log_page_ = from;
    for (uint32_t n = 1; n < pages; ++n) {
        const uint32_t p = (from + n) % pages;
        if (!PageInUse(p) || (PageAt(p)[1] & 0x80) != 0) break;
        log_page_ = p;
    }
    return NextPage();
}

bool SimAscii::NextPage() {
    const uint32_t next = (log_page_ + 1) % Pages();
    uint8_t *page = PageAt(next);
    if (page[0] != 0xFF) {
        if (!log_.overwrite) {
            log_.on = false;
            return false;
        }
        std::fill(page, page + log_page_size_, 0xFF);
        // The pages that went on with the block just overwritten lost its
        // header: emptied (kept in use), they read as nothing rather than
        // as samples of the newest block.
        for (uint32_t p = (next + 1) % Pages(); p != next && PageInUse(p) && PageAt(p)[1] < 0x80;
             p = (p + 1) % Pages())
            PageAt(p)[1] = 0xFF;
    }
    page[0] = 0x00;
    log_page_ = next;
    log_pos_ = 1;
    return true;
}

std::vector<uint8_t> SimAscii::Memory() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return memory_;
}

std::vector<uint32_t> SimAscii::PagesRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pages_read_;
}

void SimAscii::SetMemoryTest(char result) {
    std::lock_guard<std::mutex> lock(mutex_);
    memory_test_ = result;
}

std::string SimAscii::Register(const std::string &name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = registers_.find(name);
    return it == registers_.end() ? std::string() : it->second;
}

void SimAscii::SetRegister(const std::string &name, const std::string &value) {
    std::lock_guard<std::mutex> lock(mutex_);
    registers_[name] = value;
}
