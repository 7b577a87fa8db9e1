/*
 * Plays a USB recorder that answers framed requests and logs missions by its own clock. OnReceive
 * cuts the bytes into frames, and Answer checks each one, calls Tick to take the samples due by
 * now, then serves the command and sends the reply as reports. A mission is set up by writing the
 * settings and then sending memory command 0; Sample fills the current page and FlushPage moves it
 * into the page memory. The head block is both what the program reads and the working state:
 * flags, alarms, channel values and write page live there. The helpers expect the mutex to be held
 * by their caller.
 */
#include "sim/sim_tq205.h"

#include <cstring>

#include "common/crc16.h"
#include "common/records/tq205_records.h"
#include "sim/sim_usb_report.h"

namespace {
// Bits of the flag word A23-24.
constexpr uint16_t kEmpty = 0x0002, kMission = 0x0004, kWrapped = 0x0010;
constexpr uint32_t kPages = 128, kPageEnd = 510;  // the CRC after the values

void put_le(uint8_t *p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get_le(const uint8_t *p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
uint32_t since_2018(int64_t t) { return static_cast<uint32_t>(t - TQ205_TIME_BASE); }
}  // namespace

SimTq205::SimTq205() {
    std::memset(head, 0, sizeof(head));
    std::memset(settings, 0, sizeof(settings));
    std::memset(pages, 0, sizeof(pages));
    std::memset(current, 0, sizeof(current));
    // Never set: the device's epoch.
    clock_.Set(TQ205_TIME_BASE);
}

// Clears the block first, so alarms, settings counter and mission times fall back to zero. A
// channel of type 0 counts as absent, and the values put here are what Sample logs.
void SimTq205::SetHead(const SimTq205Head &h) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::memset(head, 0, sizeof(head));
    auto put16 = [this](int at, uint16_t v) {
        head[at] = static_cast<uint8_t>(v);
        head[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(1, h.model);
    head[6] = h.protocol;
    put16(7, h.identity);
    for (int i = 0; i < 8; ++i) {
        head[11 + i] = h.type[i];
        put16(31 + 2 * i, static_cast<uint16_t>(h.value[i]));
    }
    put16(23, h.flags);
    head[29] = h.fault;
    put16(47, h.battery);
    put16(49, h.usb_supply);
    put16(55, h.write_page);
    head[57] = h.write_position;
}

void SimTq205::SetClock(int64_t t) {
    std::lock_guard<std::mutex> guard(mutex_);
    clock_.Set(t);
    clock = since_2018(t);
}

void SimTq205::FollowClock(std::function<int64_t()> source) {
    std::lock_guard<std::mutex> guard(mutex_);
    clock_.Follow(std::move(source));
}

// Takes no samples itself; those that fall due are taken at the next Tick.
void SimTq205::AdvanceClock(int64_t seconds) {
    std::lock_guard<std::mutex> guard(mutex_);
    clock_.Advance(seconds);
}

uint16_t SimTq205::Flags() const { return static_cast<uint16_t>(get_le(head + 23, 2)); }

void SimTq205::SetFlag(uint16_t bit, bool on) {
    put_le(head + 23, on ? (Flags() | bit) : (Flags() & ~bit), 2);
}

// Samples come before the clock fields, so the head a request reads already includes what was
// logged up to now.
void SimTq205::Tick() {
    const int64_t now = clock_.Now();
    schedule_.Run(now, [this](int64_t t) { return Sample(t); });
    clock = since_2018(now);
    put_le(head + 51, clock, 4);
}

void SimTq205::ClearMemory() {
    std::memset(pages, 0, sizeof(pages));
    std::memset(current, 0, sizeof(current));
    put_le(head + 55, 0, 2);
    head[57] = 0;
    SetFlag(kWrapped, false);
    SetFlag(kEmpty, true);
}

// A settings write with an interval starts their mission on a page of its
// own (the program clears the memory first), unless it waits for the key;
// its first sample at a whole minute after the start delay, so that sample
// times fit the pages' minutes.
void SimTq205::StartMission() {
    tq205_settings_t s;
    tq205_settings_decode(settings, &s);
    schedule_.Stop();
    SetFlag(kMission, false);
    if (s.interval_min == 0 || s.w0_bit1 != 0) return;
    // A page has one channel mask, one interval and one start minute, so samples left from an
    // earlier mission cannot share it with the new one.
    if (current[5] != 0) FlushPage();
    put_le(head + 21, 0, 2);  // the latched alarms of the last mission
    const int64_t first = SimSchedule::WholeMinute(clock_.Now() + 60 * static_cast<int64_t>(s.w6));
    schedule_.Start(first, 60 * static_cast<int64_t>(s.interval_min));
    // The stop time itself gets no sample. With w10 = 60 and an interval of 10 minutes, samples
    // fall at 0 to 50 minutes: at 50, the next one would reach stop_at_, and Sample ends the
    // mission.
    stop_at_ = s.w10 != 0 ? first + 60 * static_cast<int64_t>(s.w10) : 0;
    put_le(head + 59, since_2018(first), 4);
    put_le(head + 63, stop_at_ != 0 ? since_2018(stop_at_) : 0, 4);
    SetFlag(kMission, true);
}

// The page being written goes to flash at the write page; past the last
// page the memory wraps or, without rollover, is full.
void SimTq205::FlushPage() {
    // The write page indexes pages directly, so it must stay below kPages. Without rollover it
    // stays on the last page, and Sample ends the mission there.
    uint16_t page = static_cast<uint16_t>(get_le(head + 55, 2));
    std::memcpy(pages[page], current, 512);
    std::memset(current, 0, sizeof(current));
    head[57] = 0;
    tq205_settings_t s;
    tq205_settings_decode(settings, &s);
    if (page + 1u < kPages) {
        put_le(head + 55, page + 1u, 2);
    } else if (s.w0_bit2_clear != 0) {
        put_le(head + 55, 0, 2);
        SetFlag(kWrapped, true);
    }
}

// Returns false to end the mission. With no channel present nothing is logged, but the mission
// goes on.
bool SimTq205::Sample(int64_t t) {
    tq205_settings_t s;
    tq205_settings_decode(settings, &s);
    uint8_t absent = 0;
    uint32_t active = 0;
    for (int i = 0; i < 8; ++i) {
        if (head[11 + i] == 0) absent = static_cast<uint8_t>(absent | 1 << i);
        else ++active;
    }
    if (active == 0) return true;
    if (current[5] == 0) {
        std::memset(current, 0, sizeof(current));
        current[0] = absent;
        current[1] = s.interval_min;
        put_le(current + 2, since_2018(t) / 60, 3);
    }
    uint16_t now_alarms = 0, latched = static_cast<uint16_t>(get_le(head + 21, 2));
    // Samples lie one after another with absent channels left out: with two channels and three
    // samples stored, the next starts at 6 + 2 * 2 * 3 = 18.
    uint8_t *at = current + 6 + 2 * active * current[5];
    for (int i = 0; i < 8; ++i) {
        if (head[11 + i] == 0) continue;
        const int16_t v = static_cast<int16_t>(get_le(head + 31 + 2 * i, 2));
        put_le(at, static_cast<uint16_t>(v), 2);
        at += 2;
        // Each channel has two alarm bits, low then high, so channel 1 above its limit sets bit 3.
        // The word at 19 shows this sample alone; the one at 21 keeps bits until cleared.
        if (s.w2_low_bits[i] != 0 && v < static_cast<int16_t>(s.channel_w14[i])) now_alarms |= 1u << (2 * i);
        if (s.w2_high_bits[i] != 0 && v > static_cast<int16_t>(s.channel_w16[i])) now_alarms |= 1u << (2 * i + 1);
    }
    put_le(head + 19, now_alarms, 2);
    put_le(head + 21, latched | now_alarms, 2);
    ++current[5];
    head[57] = current[5];
    // Sealed after each sample, since the program may read the unfinished page at any time.
    crc16_ccitt_false_seal(current, 512);
    SetFlag(kEmpty, false);
    // Full means that one more sample would run into the CRC. With eight channels, 31 samples end
    // at 6 + 16 * 31 = 502 and a 32nd would need 518.
    const bool full_page = 6 + 2 * active * (current[5] + 1u) > kPageEnd;
    // Must be worked out before FlushPage moves the write page: after page 126 is flushed it reads
    // 127, and the mission would end a page early.
    const bool last_page = get_le(head + 55, 2) + 1u == kPages && s.w0_bit2_clear == 0;
    if (full_page) FlushPage();
    const bool ended = (full_page && last_page) || (stop_at_ != 0 && t + schedule_.Interval() >= stop_at_);
    if (ended) SetFlag(kMission, false);
    return !ended;
}

void SimTq205::MemoryCommand(uint8_t command) {
    switch (command) {
    case 0: StartMission(); break;
    case 1:
        // Stops a running mission; what it logged stays.
        schedule_.Stop();
        SetFlag(kMission, false);
        break;
    case 2: ClearMemory(); break;
    case 3: put_le(head + 21, 0, 2); break;
    default: break;
    }
}

void SimTq205::SetPage(int index, uint8_t absent, uint8_t interval, uint32_t minutes,
                       const std::vector<int16_t> &values, uint8_t samples, bool bad_crc) {
    std::lock_guard<std::mutex> guard(mutex_);
    // A negative index selects the page being written. The head's write page, position and flags
    // are not touched, and samples is stored as given, not counted from values.
    uint8_t *page = index < 0 ? current : pages[index];
    std::memset(page, 0, 512);
    page[0] = absent;
    page[1] = interval;
    page[2] = static_cast<uint8_t>(minutes);
    page[3] = static_cast<uint8_t>(minutes >> 8);
    page[4] = static_cast<uint8_t>(minutes >> 16);
    page[5] = samples;
    for (size_t i = 0; i < values.size() && 6 + 2 * i + 1 < 510; ++i) {
        page[6 + 2 * i] = static_cast<uint8_t>(values[i]);
        page[7 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(values[i]) >> 8);
    }
    crc16_ccitt_false_seal(page, 512);
    if (bad_crc) page[511] ^= 0x5A;
}

void SimTq205::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    frames_.Feed(
        data, size,
        [](const uint8_t *head, uint32_t length) {
            // Eight header bytes and the CRC make ten; Answer subtracts them unsigned, so a
            // shorter frame must not get through.
            return length >= 10 && head[0] == 'U' && head[1] == '1';
        },
        [&](const uint8_t *frame, uint32_t length) { Answer(line, frame, length); });
}

void SimTq205::Answer(SimLine &line, const uint8_t *frame, uint32_t length) {
    std::lock_guard<std::mutex> guard(mutex_);
    ++frames;
    // The CRC over a frame that ends in its own CRC is zero. Frames that fail here get no answer
    // but are already counted.
    if (crc16_ccitt_false(frame, length) != 0 || frame[6] != 'Q') return;
    Tick();
    // The request is dropped before its command runs, so a repeat takes effect just once; samples
    // due were still taken by Tick.
    if (silent > 0) {
        --silent;
        return;
    }
    const uint8_t *payload = frame + 8;
    uint32_t n = length - 10;
    std::vector<uint8_t> answer;
    switch (frame[7]) {
    case 'R':
        if (n < 1) return;
        // The head needs no part number in front: its first byte is left zero and serves as one.
        if (payload[0] == 0) answer.assign(head, head + sizeof(head));
        else if (payload[0] == 1) {
            answer.push_back(1);
            answer.insert(answer.end(), settings, settings + sizeof(settings));
        } else if (payload[0] == 2) {
            answer.push_back(2);
            answer.insert(answer.end(), current, current + sizeof(current));
        } else return;
        break;
    case 'W':
        if (n != 128) return;
        std::memcpy(settings, payload, 128);
        ++head[58];  // the settings counter tells the program to read them again
        answer.assign(settings, settings + 128);
        break;
    case 'M':
        if (n != 1) return;
        memory_commands.push_back(payload[0]);
        MemoryCommand(payload[0]);
        answer.push_back(payload[0]);
        break;
    case 'F': {
        if (n != 2) return;
        uint16_t page = static_cast<uint16_t>(payload[0] | (payload[1] << 8));
        if (page >= 128) return;
        answer.assign(payload, payload + 2);
        answer.insert(answer.end(), pages[page], pages[page] + 512);
        break;
    }
    case 'T':
        if (n != 4) return;
        clock = get_le(payload, 4);
        clock_.Set(TQ205_TIME_BASE + static_cast<int64_t>(clock));
        // Tick has already written the old time here, so the field is set again.
        put_le(head + 51, clock, 4);
        answer.assign(payload, payload + 4);
        break;
    case 'U':
        if (n != 27) return;
        ++upgrade_requests;
        upgrade_text.assign(reinterpret_cast<const char *>(payload), 27);
        // Runs with the mutex held and before the answer is sent, so the callback must not wait
        // for a thread that needs this object.
        if (on_upgrade) on_upgrade();
        answer.assign(payload, payload + 27);
        break;
    default:
        return;
    }
    uint32_t l = static_cast<uint32_t>(answer.size()) + 10;
    std::vector<uint8_t> out(l);
    out[0] = 'U';
    out[1] = '1';
    out[2] = static_cast<uint8_t>(l);
    out[3] = static_cast<uint8_t>(l >> 8);
    out[4] = frame[4];
    out[5] = frame[5];
    // The sequence is changed before sealing, so that answer has a good CRC and fails only on its
    // number; the bad_crc change comes after sealing, so the CRC no longer fits.
    if (wrong_sequence > 0) {
        --wrong_sequence;
        out[4] ^= 0x01;
    }
    out[6] = 'A';
    out[7] = frame[7];
    std::memcpy(out.data() + 8, answer.data(), answer.size());
    crc16_ccitt_false_seal(out.data(), l);
    if (bad_crc > 0) {
        --bad_crc;
        out[8] ^= 0xFF;
    }
    SimSendReports(line, out.data(), l);
}
