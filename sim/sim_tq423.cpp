/*
 * Plays a logger of one of two models, picked by model, over USB report frames: it answers
 * commands, logs samples into 1024-byte pages and keeps alarms. OnReceive cuts out frames for
 * Answer, which runs Tick, checks the CRC, has Data carry out the command and sends the padded
 * result. Tick moves the clock and takes the samples due; Sample passes the measured values to
 * Alarms and then to Log, which fills current until FinishPage stores it in flash. StartLog,
 * LogSample, Held, FollowClock, AdvanceClock and Answer lock mutex_; the helpers they call expect
 * it held.
 */
#include "sim/sim_tq423.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/crc16.h"
#include "sim/sim_usb_report.h"

namespace {

constexpr uint32_t kPages = 2048;
constexpr uint32_t kPageSize = 1024;
constexpr uint32_t kItemEnd = 1022;  // the page's CRC follows

void put16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Widths of the channels of the device types the simulator knows (a part
// of the maker's table); other types have no channels.
std::vector<uint32_t> widths(uint8_t type) {
    // Each entry is one channel's size in bytes; the log, the measurement answer and the order of
    // Current all follow this table, and an unknown type takes up no room in them.
    switch (type) {
    case 1: return {2};
    case 2: return {3};
    case 4: return {1};
    case 10: return {2, 2};
    case 12: return {2, 3};
    case 76: case 77: return {2, 2, 3, 4, 2};
    case 109: return {4};
    default: return {};
    }
}

// The alarm kind (the value number of an alarm row) of each channel of
// the device types the simulator knows; -1: none.
std::vector<int> alarm_kinds(uint8_t type) {
    // The place in the list is the channel number within the input: kind 1 on type 12 is channel
    // 1. A type with no entry never alarms.
    switch (type) {
    case 1: return {9};
    case 2: return {10};
    case 4: return {11};
    case 10: case 12: return {0, 1};
    default: return {};
    }
}

int32_t get32(const uint8_t *p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// A value in tenths of what it was given in hundredths.
int32_t tenths(int32_t v) { return (v >= 0 ? v + 5 : v - 5) / 10; }

void put_value(std::vector<uint8_t> &out, int32_t v, uint32_t w) {
    for (uint32_t b = 0; b < w; ++b) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
}

// Answer frame lengths (M) by model.
uint32_t answer_length(uint16_t model, const std::string &c) {
    // M counts the whole answer, 9 bytes more than its data: T0's 14 leave 5, MM's 1035 leave a
    // page number and 1024 bytes. 0 means that the model does not know the command; Answer then
    // returns before Data, and nothing is carried out.
    bool t237 = model == 237;
    if (c == "VR") return t237 ? 42 : 38;
    if (c == "MR") return t237 ? 139 : 150;
    if (c == "CF") return 265;
    if (c == "T0" || c == "T1") return 14;
    if (c == "IW") return t237 ? 0 : 12;
    if (c == "AF") return 11;
    if (c == "RS") return t237 ? 10 : 0;
    if (c == "RW") return 79;
    if (c == "AW") return 137;
    if (c == "AM") return t237 ? 317 : 353;
    if (c == "AC") return 9;
    if (c == "MZ" || c == "DF") return 10;
    if (c == "MM") return 1035;
    if (c == "UP") return 24;
    return 0;
}

}  // namespace

SimTq423::SimTq423(uint16_t m) : model(m), flash(kPages * kPageSize, 0xFF), page_samples_(kPages) {
    std::memset(current, 0xFF, sizeof(current));
    // A charged battery: 85 % at 3.95 V; the TQ237's inside at 23.0 °C.
    words[0] = 85;
    words[1] = 395;
    if (model == 237) words[4] = 230;
}

uint32_t SimTq423::SampleSize() const {
    uint32_t size = 0;
    // Must follow the same layout as Log: two bytes per channel of the mask, three for channels 0
    // and 1 when bit 0x10 is set. Mask 0x1F gives 3 + 3 + 2 + 2 = 10.
    if (model == 237) {
        for (uint32_t ch = 0; ch < 4; ++ch)
            if (format_.mask & (1u << ch)) size += (format_.mask & 0x10) && ch < 2 ? 3 : 2;
        return size;
    }
    for (uint8_t t : format_.types)
        for (uint32_t w : widths(t)) size += w;
    return size;
}

// Leaves format_, next_time_, the schedule and the alarm memory alone. pos_ 0 makes the next Log
// open page 0 with a fresh time mark.
void SimTq423::ClearLog() {
    std::fill(flash.begin(), flash.end(), 0xFF);
    std::memset(current, 0xFF, sizeof(current));
    for (auto &p : page_samples_) p.clear();
    current_samples_.clear();
    write_page = 0;
    write_offset = 0;
    wrapped = 0;
    log_word = 0;
    pos_ = 0;
    block_ = 0;
}

void SimTq423::StartLog(const SimTq423LogFormat &format, uint32_t first_time) {
    std::lock_guard<std::mutex> guard(mutex_);
    ClearLog();
    format_ = format;
    next_time_ = first_time;
}

// A time mark item; its size.
uint32_t SimTq423::PutMark(uint8_t *m, uint32_t time) {
    // 128 tells a mark from a sample block, whose length byte is at most 127, and from erased
    // 0xFF. The size returned, 11 or 17, must agree with mark in Log.
    m[0] = 128;
    put32(m + 1, time);
    put16(m + 5, format_.interval);
    m[7] = format_.flags;
    if (model == 237) {
        m[8] = format_.mask;
        put16(m + 9, format_.word);
        return 11;
    }
    for (int k = 0; k < 3; ++k) {
        m[8 + k] = format_.types[k];
        put16(m + 11 + 2 * k, format_.words[k]);
    }
    return 17;
}

void SimTq423::StartPage(uint32_t time) {
    std::memset(current, 0xFF, sizeof(current));
    current[0] = 1;
    pos_ = 1 + PutMark(current + 1, time);
    // 0 stands for no open block, as offset 0 is the page's first byte and can hold none.
    block_ = 0;
}

void SimTq423::FinishPage() {
    crc16_ccitt_false_seal(current, kPageSize);
    std::memcpy(flash.data() + write_page * kPageSize, current, kPageSize);
    page_samples_[write_page] = std::move(current_samples_);
    current_samples_.clear();
    // Once wrapped is set, the page erased below holds the oldest data, and its sample list must
    // go with it.
    if (++write_page >= kPages) {
        write_page = 0;
        wrapped = 1;
    }
    // The page now being written is erased until it is full.
    std::memset(flash.data() + write_page * kPageSize, 0xFF, kPageSize);
    page_samples_[write_page].clear();
    pos_ = 0;
}

void SimTq423::LogSample(const std::vector<int32_t> &values) {
    std::lock_guard<std::mutex> guard(mutex_);
    Log(values, true);
}

// Appends one sample at next_time_. False means that the memory is full and overwriting is off; a
// sample that was left out for its size still gives true.
bool SimTq423::Log(const std::vector<int32_t> &values, bool ring) {
    std::vector<uint8_t> bytes;
    if (model == 237) {
        size_t i = 0;
        for (uint32_t ch = 0; ch < 4; ++ch) {
            if (!(format_.mask & (1u << ch))) continue;
            put_value(bytes, i < values.size() ? values[i] : 0, (format_.mask & 0x10) && ch < 2 ? 3 : 2);
            ++i;
        }
    } else {
        size_t i = 0;
        for (uint8_t t : format_.types)
            for (uint32_t w : widths(t)) {
                put_value(bytes, i < values.size() ? values[i] : 0, w);
                ++i;
            }
    }
    const uint32_t s = static_cast<uint32_t>(bytes.size());
    // A length byte counts itself and may reach 127, which leaves 126 for the sample.
    if (s == 0 || s > 126) return true;
    // Without overwrite the last page, once full, stays the page being
    // written: the memory is full.
    const bool last_page = !ring && write_page + 1u >= kPages;
    const uint32_t mark = model == 237 ? 11 : 17;
    // A new page already begins with a mark, which serves a due one as well.
    if (pos_ == 0) {
        StartPage(next_time_);
    } else if (mark_due_) {
        // The mark goes here only if a sample with its length byte fits behind it: with 11 + 1 + 8
        // bytes, up to offset 1002. Otherwise the next page's own mark does the job.
        if (pos_ + mark + 1 + s <= kItemEnd) {
            pos_ += PutMark(current + pos_, next_time_);
            block_ = 0;
        } else {
            if (last_page) return false;
            FinishPage();
            StartPage(next_time_);
        }
    }
    mark_due_ = false;
    // Samples share a block while its length byte stays within 127. With 8-byte samples fifteen
    // make 121; the sixteenth opens a block of its own.
    if (block_ != 0 && current[block_] - 1u + s <= 126 && pos_ + s <= kItemEnd) {
        current[block_] = static_cast<uint8_t>(current[block_] + s);
    } else if (pos_ + 1 + s <= kItemEnd) {
        block_ = pos_;
        current[block_] = static_cast<uint8_t>(1 + s);
        ++pos_;
    } else {
        if (last_page) return false;
        FinishPage();
        StartPage(next_time_);
        block_ = pos_;
        current[block_] = static_cast<uint8_t>(1 + s);
        ++pos_;
    }
    std::memcpy(current + pos_, bytes.data(), s);
    pos_ += s;
    current_samples_.push_back({next_time_, values});
    next_time_ += format_.interval;
    write_offset = static_cast<uint16_t>(pos_);
    // The memory's fill in tenths of a percent, at least 1 once it holds a
    // sample.
    const uint64_t used = static_cast<uint64_t>(write_page) * kPageSize + pos_;
    // Page 1024 is half the memory and gives 500; the first sample divides to 0 and is raised to
    // 1. Once the ring has wrapped it stays 1000.
    log_word = wrapped ? 1000 : static_cast<uint16_t>(std::max<uint64_t>(1, used * 1000 / (kPages * kPageSize)));
    return true;
}

// The values the device measures now, in the order of the wire: the
// TQ237's four channels, the TQ423's inputs' channels in turn.
std::vector<int32_t> SimTq423::Current() const {
    std::vector<int32_t> out;
    if (model == 237) {
        for (uint32_t ch = 0; ch < 4; ++ch) out.push_back(static_cast<int32_t>(group[2][ch]));
        return out;
    }
    for (int k = 0; k < 3; ++k)
        for (size_t j = 0; j < widths(input_type[k]).size(); ++j) out.push_back(value[k][j]);
    return out;
}

// The alarm flags of the measurements follow the active thresholds while
// alarming is on; the alarm memory keeps, per threshold that alarmed, its
// first and last time and the extreme value.
void SimTq423::Alarms(uint32_t t, const std::vector<int32_t> &values) {
    const bool t237 = model == 237;
    const uint32_t entries = t237 ? 15 : 18, size = t237 ? 5 : 6;
    uint8_t low[3] = {}, high[3] = {};
    // With alarming off the loop does not run, and the empty flags below clear the ones shown.
    for (uint32_t i = 0; i < entries && cf[128] != 0; ++i) {
        const uint8_t *e = &cf[129 + size * i];
        if (!(e[0] & 0x80)) continue;
        const bool upper = ((t237 ? e[0] : e[1]) & 0x10) != 0;
        const int32_t threshold = get32(e + size - 4);
        // The channel (within its input) the row watches, and its value.
        int input = 0, channel = -1;
        size_t first = 0;
        if (t237) {
            for (int ch = 0; ch < 4 && channel < 0; ++ch)
                if (e[0] & (1u << ch)) channel = ch;
        } else {
            // Inputs count from 1 in the row; 0 or more than 3 is skipped. first then moves past
            // the values of the inputs before it: after a type 10, input 2 starts at value 2.
            input = (e[1] & 0x0F) - 1;
            if (input < 0 || input > 2) continue;
            for (int k = 0; k < input; ++k) first += widths(input_type[k]).size();
            const std::vector<int> kinds = alarm_kinds(input_type[input]);
            for (size_t j = 0; j < kinds.size() && channel < 0; ++j)
                if (kinds[j] == (e[0] & 0x7F)) channel = static_cast<int>(j);
        }
        if (channel < 0 || first + static_cast<size_t>(channel) >= values.size()) continue;
        const int32_t v = values[first + static_cast<size_t>(channel)];
        if (upper ? v <= threshold : v >= threshold) continue;
        uint8_t *flags = upper ? high : low;
        flags[input] = static_cast<uint8_t>(flags[input] | 1u << channel);
        // The entry of this threshold, or a new one after the last.
        uint32_t n = 0;
        while (n < am[0] && std::memcmp(&am[1 + size * n], e, size) != 0) ++n;
        // Entries match on the whole row, so a changed threshold starts a new one. In am the count
        // is byte 0, rows follow from 1, and from 128 each has 12 bytes: first time, last time,
        // extreme.
        if (n == am[0]) {
            // With no room left the flag is still set, only the alarm memory misses it.
            if (n >= entries) continue;
            std::memcpy(&am[1 + size * n], e, size);
            put32(&am[128 + 12 * n], t);
            put32(&am[136 + 12 * n], static_cast<uint32_t>(v));
            am[0] = static_cast<uint8_t>(n + 1);
        }
        put32(&am[132 + 12 * n], t);
        const int32_t extreme = get32(&am[136 + 12 * n]);
        if (upper ? v > extreme : v < extreme) put32(&am[136 + 12 * n], static_cast<uint32_t>(v));
    }
    if (t237) {
        channel_flags[0] = low[0];
        channel_flags[1] = high[0];
    } else {
        std::memcpy(alarm_low_, low, sizeof(low));
        std::memcpy(alarm_high_, high, sizeof(high));
    }
}

// A sample of the running session: its alarms, then its values as the log
// keeps them (the TQ237's temperatures in tenths unless at its high
// resolution).
bool SimTq423::Sample(int64_t t) {
    const std::vector<int32_t> now = Current();
    Alarms(static_cast<uint32_t>(t), now);
    std::vector<int32_t> logged;
    // Rounding is half away from zero: 2345 is logged as 235 and -2345 as -235.
    if (model == 237) {
        for (uint32_t ch = 0; ch < 4; ++ch)
            if (format_.mask & (1u << ch))
                logged.push_back(ch < 2 && !(format_.mask & 0x10) ? tenths(now[ch]) : now[ch]);
    } else {
        logged = now;
    }
    // A page or mark begun by Log takes its time from next_time_, so it must be the sample's own
    // time.
    next_time_ = static_cast<uint32_t>(t);
    if (Log(logged, cf[12] != 0)) return true;
    // Full: logging switches itself off, which the settings then say.
    log_word = 1000;
    cf[8] = 0;
    ++change_counter;
    return false;
}

// The settings write switched logging on, or changed what a time mark
// says (interval, group, the TQ237's resolution) while it logs: a new
// session from the next whole minute after now, under its own time mark.
void SimTq423::Logging(bool was_on) {
    if (cf[8] == 0) {
        schedule_.Stop();
        return;
    }
    SimTq423LogFormat format;
    const uint16_t interval = static_cast<uint16_t>(cf[10] | cf[11] << 8);
    format.interval = interval != 0 ? interval : 60;
    format.flags = cf[13];
    if (model == 237) {
        format.mask = static_cast<uint8_t>((channel_flags[3] & 0x0F) | ((cf[0] & 1) ? 0x10 : 0));
    } else {
        for (int k = 0; k < 3; ++k) format.types[k] = input_type[k];
    }
    if (was_on && schedule_.Running() && format.interval == format_.interval && format.flags == format_.flags &&
        format.mask == format_.mask)
        return;
    format_ = format;
    // The pages stay; the new session goes on behind the old one, and Log puts the mark ahead of
    // its first sample.
    mark_due_ = true;
    schedule_.Start(SimSchedule::WholeMinute(clock + 1), format_.interval);
}

void SimTq423::Tick() {
    clock += static_cast<uint32_t>(ticks_.Elapsed());
    schedule_.Run(clock, [this](int64_t t) { return Sample(t); });
}

std::vector<SimTq423Sample> SimTq423::Held() {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<SimTq423Sample> out;
    // After a wrap the oldest page follows the one being written: with write_page 5 the order is 6
    // to 2047, 0 to 4, then the samples still in current.
    uint32_t start = wrapped ? write_page + 1u : 0;
    for (uint32_t i = 0; i < kPages; ++i) {
        uint32_t page = (start + i) % kPages;
        if (page == write_page) break;
        out.insert(out.end(), page_samples_[page].begin(), page_samples_[page].end());
    }
    out.insert(out.end(), current_samples_.begin(), current_samples_.end());
    return out;
}

void SimTq423::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    frames_.Feed(
        data, size,
        [](const uint8_t *, uint32_t length) { return length >= 8; },
        [&](const uint8_t *frame, uint32_t length) { Answer(line, frame, length); });
}

std::vector<uint8_t> SimTq423::MeasureData() {
    std::vector<uint8_t> d;
    if (model == 237) {
        d.assign(130, 0);
        put32(&d[0], flag_word);
        put16(&d[4], change_counter);
        for (int i = 0; i < 8; ++i) put16(&d[6 + 2 * i], words[i]);
        put16(&d[16], log_word);
        put16(&d[18], write_page);
        put16(&d[20], write_offset);
        d[22] = wrapped;
        // Each group takes 12 bytes, two 32-bit and two 16-bit numbers; the gap at 52 to 56 holds
        // channel_flags.
        static const uint32_t kGroupAt[6] = {28, 40, 57, 69, 81, 93};
        for (int g = 0; g < 6; ++g) {
            put32(&d[kGroupAt[g]], group[g][0]);
            put32(&d[kGroupAt[g] + 4], group[g][1]);
            put16(&d[kGroupAt[g] + 8], group[g][2]);
            put16(&d[kGroupAt[g] + 10], group[g][3]);
        }
        for (int i = 0; i < 5; ++i) d[52 + i] = channel_flags[i];
        put32(&d[105], device_value);
        return d;
    }
    d.assign(61, 0);
    put16(&d[0], static_cast<uint16_t>(flag_word));
    put16(&d[2], change_counter);
    for (int i = 0; i < 6; ++i) put16(&d[4 + 2 * i], words[i]);
    put16(&d[14], log_word);
    put16(&d[16], write_page);
    put16(&d[18], write_offset);
    d[20] = wrapped;
    for (int k = 0; k < 3; ++k) {
        d[39 + 4 * k] = alarm_low_[k];
        d[40 + 4 * k] = alarm_high_[k];
        d[51 + k] = input_type[k];
    }
    for (int k = 0; k < 3; ++k) {
        // Values follow each other without gaps by input. With type 1 in the first input, no
        // channels in the second and type 10 in the third, they lie at 61, 63 and 65.
        std::vector<uint32_t> w = widths(input_type[k]);
        for (size_t j = 0; j < w.size(); ++j) put_value(d, value[k][j], w[j]);
    }
    d.resize(141, 0);
    return d;
}

// Returns the answer's data, which Answer pads to length. A payload of a size other than the one a
// branch asks for ends in the last branch, and Answer stays silent.
std::vector<uint8_t> SimTq423::Data(const char letters[2], const uint8_t *p, uint32_t n, bool *ok) {
    const std::string c(letters, 2);
    *ok = true;
    std::vector<uint8_t> d;
    if (c == "VR") {
        d.assign(model == 237 ? 33 : 29, 0);
        put16(&d[0], model);
        d[2] = version_flags;
        put16(&d[3], identity);
        d[5] = month;
        d[6] = year;
        if (model == 237) {
            d[7] = month;
            d[8] = year;
            put16(&d[9], version);
            put16(&d[11], firmware);
            std::memcpy(&d[17], identity_block, 16);
        } else {
            put16(&d[7], version);
            put16(&d[9], firmware);
            std::memcpy(&d[13], identity_block, 16);
        }
    } else if (c == "MR") {
        d = MeasureData();
    } else if (c == "CF") {
        d.assign(cf, cf + sizeof(cf));
    } else if (c == "T0") {
        d.assign(5, 0);
        put32(&d[0], clock);
        d[4] = clock_flags;
    } else if (c == "T1" && n == 5) {
        clock = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        clock_flags = p[4];
        // A running session goes on from the new time, under a mark of its own.
        if (schedule_.Running()) {
            // Samples due on the old time were taken by Tick before this; without a restart the
            // schedule would still hold times of the old clock.
            schedule_.Start(SimSchedule::WholeMinute(clock + 1), schedule_.Interval());
            mark_due_ = true;
        }
        d.assign(p, p + 5);
    } else if (c == "IW" && n == 3 && model == 423) {
        for (int k = 0; k < 3; ++k) put16(&cf[2 * k], p[k]);
        ++change_counter;
        d.assign(p, p + 3);
    } else if (c == "AF" && n == 2) {
        cf[6] = p[0];
        cf[7] = p[1];
        ++change_counter;
        d.assign(p, p + 2);
    } else if (c == "RS" && n == 1 && model == 237) {
        // Only cf changes; the running session keeps its format until an RW lets Logging compare
        // it.
        cf[0] = static_cast<uint8_t>((cf[0] & ~1u) | (p[0] & 1));
        ++change_counter;
        d.assign(p, p + 1);
    } else if (c == "RW" && n == 70) {
        // Read before cf[8] is overwritten, as Logging needs to know whether this write switched
        // logging on.
        const bool was_on = cf[8] != 0;
        cf[8] = p[0];
        cf[9] = p[1];
        cf[10] = p[2];
        cf[11] = p[3];
        cf[12] = p[4];
        cf[13] = p[5];
        std::memcpy(&cf[24], p + 6, 64);
        ++change_counter;
        Logging(was_on);
        d.assign(p, p + 70);
    } else if (c == "AW" && n == 128) {
        // The payload lands unbroken in cf[128] to cf[255]: the alarm switch, the rows and a last
        // byte. Alarms reads them with the next sample.
        cf[128] = p[0];
        std::memcpy(&cf[129], p + 1, 126);
        cf[255] = p[127];
        ++change_counter;
        d.assign(p, p + 128);
    } else if (c == "AM") {
        d.assign(am, am + (model == 237 ? 308 : 344));
    } else if (c == "AC") {
        std::memset(am, 0, sizeof(am));
    } else if (c == "MZ") {
        ++mz_requests;
        if (mz_answer == 1) {
            format_.interval = format_.interval != 0 ? format_.interval : 60;
            ClearLog();
        }
        d.assign(1, mz_answer);
    } else if (c == "DF") {
        ++df_requests;
        d.assign(1, df_answer);
    } else if (c == "MM" && n == 2) {
        uint32_t page = p[0] | (p[1] << 8);
        if (page > kPages) {
            *ok = false;
            return d;
        }
        d.assign(2 + kPageSize, 0);
        put16(&d[0], page);
        // Number 2048, one past the last, reads the page being written; its place in flash reads
        // as erased.
        if (page == kPages) {
            std::memcpy(&d[2], current, kPageSize);
        } else {
            ++page_reads;
            if (page == 0) ++page0_reads;
            std::memcpy(&d[2], flash.data() + page * kPageSize, kPageSize);
        }
    } else if (c == "UP" && n == 16) {
        ++up_requests;
        // Called with mutex_ held, so the callback must not use a method that locks it.
        if (on_upgrade) on_upgrade();
        d.assign(15, 0);
    } else {
        *ok = false;
    }
    return d;
}

void SimTq423::FollowClock(std::function<int64_t()> source) {
    std::lock_guard<std::mutex> guard(mutex_);
    ticks_.Follow(std::move(source));
}

void SimTq423::AdvanceClock(int64_t seconds) {
    std::lock_guard<std::mutex> guard(mutex_);
    ticks_.Advance(seconds);
    // The samples of the time moved are taken now, not in the next answer,
    // which a long catch-up on a loaded machine would make late.
    Tick();
}

void SimTq423::Answer(SimLine &line, const uint8_t *frame, uint32_t length) {
    std::lock_guard<std::mutex> guard(mutex_);
    Tick();
    ++frames;
    if (crc16_ccitt_false(frame, length) != 0) return;
    const char letters[2] = {static_cast<char>(frame[0]), static_cast<char>(frame[1])};
    commands.emplace_back(letters, 2);
    last_payload.assign(frame + 6, frame + length - 2);
    if (silent > 0) {
        --silent;
        return;
    }
    uint32_t m = answer_length(model, std::string(letters, 2));
    if (m == 0) return;
    bool ok = false;
    std::vector<uint8_t> data = Data(letters, frame + 6, length - 8, &ok);
    if (!ok) return;
    data.resize(m - 9, 0);
    std::vector<uint8_t> out(m);
    out[0] = '+';
    out[1] = frame[0];
    out[2] = frame[1];
    // The faults up to the seal leave the CRC right, so only the field they touch is wrong; the
    // command has been carried out all the same.
    if (wrong_letters > 0) {
        --wrong_letters;
        out[2] = out[2] == 'Z' ? 'Y' : static_cast<uint8_t>(out[2] + 1);
    }
    uint32_t said = m;
    if (wrong_length > 0) {
        --wrong_length;
        ++said;
    }
    put16(&out[3], said);
    out[5] = frame[4];
    out[6] = frame[5];
    if (wrong_sequence > 0) {
        --wrong_sequence;
        out[5] ^= 0x01;
    }
    if (!data.empty()) std::memcpy(out.data() + 7, data.data(), data.size());
    crc16_ccitt_false_seal(out.data(), m);
    // Changed after sealing. When the answer has no data, as for AC, byte 7 is the CRC's own first
    // byte, and the check fails just as well.
    if (bad_crc > 0) {
        --bad_crc;
        out[7] ^= 0xFF;
    }
    SimSendReports(line, out.data(), m);
}
