/*
 * Answers a serial line as a 1-Wire line master does and passes bus bytes on to simulated parts.
 * OnReceive offers each write to the reader first when one is present; what the reader leaves goes
 * byte by byte to Command or Data, as the mode says. Data bytes reach the parts through TouchBus,
 * which follows the ROM state, or fill a route for Search. A reset must come first: until then
 * bytes only come back as written. One mutex guards the state that the line's thread shares with
 * the setters and counters.
 */
#include "sim/sim_onewire.h"

#include <cstring>

#include "common/crc8.h"
#include "server/drivers/reader/reader_tables.h"

namespace rt = reader_tables;

// The running CRC after the seventh byte becomes the eighth ROM byte, which a ROM match compares
// as well. No lock is taken here, so set the ROM before the part joins a line in use.
void SimOneWirePart::SetRom(const uint8_t rom7[7]) {
    crc_state_t crc = {};
    crc8_init(&crc, 0);
    uint8_t sum = 0;
    for (int i = 0; i < 7; ++i) {
        rom_[i] = rom7[i];
        sum = crc8_1wire_update(&crc, rom7[i]);
    }
    rom_[7] = sum;
}

void SimOneWireMaster::AddPart(SimOneWirePart *part) {
    std::lock_guard<std::mutex> lock(mutex_);
    parts_.push_back(part);
}

void SimOneWireMaster::RemoveParts() {
    std::lock_guard<std::mutex> lock(mutex_);
    parts_.clear();
    // selected_ holds the same bare pointers as parts_; if it stayed filled, the next data byte
    // could call Touch on a part its owner has since destroyed.
    selected_.clear();
}

void SimOneWireMaster::SetReader(bool present, uint16_t id, int missed_probes) {
    std::lock_guard<std::mutex> lock(mutex_);
    reader_ = present;
    reader_id_ = id;
    missed_probes_ = missed_probes;
}

void SimOneWireMaster::SetReaderWrongAnswer(bool wrong) {
    std::lock_guard<std::mutex> lock(mutex_);
    wrong_answer_ = wrong;
}

uint32_t SimOneWireMaster::Resets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resets_;
}

uint32_t SimOneWireMaster::ReaderCommands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reader_commands_;
}

std::vector<uint8_t> SimOneWireMaster::LastChallenge() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return challenge_;
}

// Returns true when the write was the reader's, even if it gets no answer; false hands the same
// bytes to the line master, so nothing may be counted or appended before that. Needs at least one
// byte in data.
bool SimOneWireMaster::Reader(std::vector<uint8_t> &out, const uint8_t *data, size_t size) {
    // The reader takes whole writes of its own commands; anything else
    // passes through to the line master.
    uint8_t b = data[0];
    if (size == 3 && b == rt::kapsel_challenge) {
        ++reader_commands_;
        challenge_.assign(data + 1, data + 3);
        uint8_t answer[2];
        rt::expected(reader_id_, data[1], data[2], answer);
        if (wrong_answer_) answer[1] = static_cast<uint8_t>(answer[1] + 1);
        out.insert(out.end(), answer, answer + 2);
        return true;
    }
    if (size != 1) return false;
    switch (b) {
    case rt::kapsel_probe:
        ++reader_commands_;
        // A missed probe is still counted and used up; passed on, it would reach the line master
        // as one of its own bytes.
        if (missed_probes_ > 0) {
            --missed_probes_;
        } else {
            out.push_back(rt::kapsel_probe_ack);
        }
        return true;
    case rt::kapsel_second: out.push_back(rt::kapsel_second_ack); break;
    case rt::kapsel_third: out.push_back(0x01); break;
    case rt::kapsel_id:
        out.push_back(static_cast<uint8_t>(reader_id_ >> 8));
        out.push_back(static_cast<uint8_t>(reader_id_));
        break;
    case rt::kapsel_close: out.push_back(rt::kapsel_close_ack); break;
    default: return false;
    }
    ++reader_commands_;
    return true;
}

void SimOneWireMaster::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    std::vector<uint8_t> out;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto now = std::chrono::steady_clock::now();
        bool quiet = now - last_ >= std::chrono::milliseconds(10);
        last_ = now;
        if (size == 0) return;
        if (reader_ && Reader(out, data, size)) {
            line.Send(out.data(), out.size());
            return;
        }
        size_t i = 0;
        // Matters in data mode, where 0xC1 would otherwise go to the parts. The byte is not
        // dropped: the loop below runs it as a reset command, answered and counted.
        if (quiet && data[0] == 0xC1 && (data_mode_ || pending_e3_)) {
            // The break before the timing byte.
            data_mode_ = false;
            pending_e3_ = false;
            accelerator_ = false;
        }
        for (; i < size; ++i) {
            // In data mode 0xE3 is an escape. E3 E3 puts a single 0xE3 on the bus, while E3 C1
            // returns to command mode and runs C1 as a reset. The pending flag is a member, so the
            // pair may be split over two writes.
            uint8_t b = data[i];
            if (!data_mode_) {
                Command(out, b);
            } else if (pending_e3_) {
                pending_e3_ = false;
                if (b == 0xE3) {
                    Data(out, b);
                } else {
                    data_mode_ = false;
                    Command(out, b);
                }
            } else if (b == 0xE3) {
                pending_e3_ = true;
            } else {
                Data(out, b);
            }
        }
    }
    if (!out.empty()) line.Send(out.data(), out.size());
}

void SimOneWireMaster::Command(std::vector<uint8_t> &out, uint8_t b) {
    if (b == 0xE1) {
        data_mode_ = true;
        return;
    }
    if (b == 0xE3) return;
    if ((b & 0xE3) == 0xC1) {  // reset
        ++resets_;
        strong_pullup_ = false;
        for (SimOneWirePart *p : parts_) p->Reset();
        rom_state_ = Rom::command;
        rom_index_ = 0;
        selected_.clear();
        out.push_back(parts_.empty() ? 0xCF : 0xCD);
        return;
    }
    if ((b & 0xE3) == 0xA1) {  // search accelerator on or off
        accelerator_ = (b & 0x10) != 0;
        route_.clear();
        return;
    }
    if (b == 0xF1) {  // end a strong pull-up or pulse
        if (strong_pullup_ || pulse_) out.push_back(0xEC);
        strong_pullup_ = false;
        pulse_ = false;
        return;
    }
    if ((b & 0xED) == 0xED) {  // pulse, ended by 0xF1
        pulse_ = true;
        return;
    }
    if ((b & 0xE1) == 0x81) {  // single bit
        // Bits gather lowest first, and the eighth hands the byte to the selected parts. What they
        // return is dropped: the answer repeats the written bit in its two low bits, so 0x91 gives
        // 0x93 and 0x81 gives 0x80.
        int value = (b >> 4) & 1;
        bits_ = static_cast<uint8_t>(bits_ | (value << bit_count_));
        if (++bit_count_ == 8) {
            uint8_t byte = bits_;
            bits_ = 0;
            bit_count_ = 0;
            if (rom_state_ == Rom::selected) TouchBus(byte);
        }
        if ((b & 0x02) != 0) strong_pullup_ = true;
        out.push_back(static_cast<uint8_t>((b & 0xFC) | (value ? 3 : 0)));
        if (b == 0x91) {  // the detection's lone bit
            bits_ = 0;
            bit_count_ = 0;
        }
        return;
    }
    if ((b & 0x81) == 0x01) {  // configuration
        // Parameter 0 means read. 0x39 stores 4 in parameter 3 and answers 0x38; 0x07 then reads
        // parameter 3 and answers 4 << 1, that is 0x08.
        uint32_t param = (b >> 4) & 7;
        if (param == 0) {
            uint32_t read = (b >> 1) & 7;
            out.push_back(static_cast<uint8_t>(read == 7 ? 0 : config_[read] << 1));
        } else {
            config_[param] = static_cast<uint8_t>((b >> 1) & 7);
            out.push_back(static_cast<uint8_t>(b & 0xFE));
        }
        return;
    }
}

void SimOneWireMaster::Data(std::vector<uint8_t> &out, uint8_t b) {
    if (accelerator_ && rom_state_ == Rom::search) {
        route_.push_back(b);
        if (route_.size() == 16) Search(out);
        return;
    }
    out.push_back(TouchBus(b));
}

// Parts can only pull the line low, so the result is the written byte ANDed with what each part
// shows; with no part selected it comes back unchanged. An unknown ROM command leaves the state
// idle until the next reset.
uint8_t SimOneWireMaster::TouchBus(uint8_t b) {
    switch (rom_state_) {
    case Rom::command:
        if (b == 0x55) {
            rom_state_ = Rom::match;
            rom_index_ = 0;
        } else if (b == 0xF0) {
            rom_state_ = Rom::search;
            route_.clear();
        } else if (b == 0x33) {
            rom_state_ = Rom::read_rom;
            rom_index_ = 0;
        } else if (b == 0xCC) {
            rom_state_ = Rom::selected;
            selected_ = parts_;
        } else {
            rom_state_ = Rom::idle;
        }
        return b;
    case Rom::match:
        match_[rom_index_++] = b;
        if (rom_index_ == 8) {
            rom_state_ = Rom::selected;
            selected_.clear();
            for (SimOneWirePart *p : parts_)
                if (memcmp(p->Rom(), match_, 8) == 0) selected_.push_back(p);
        }
        return b;
    case Rom::read_rom: {
        uint8_t v = b;
        for (SimOneWirePart *p : parts_) v &= p->Rom()[rom_index_];
        if (++rom_index_ == 8) {
            rom_state_ = Rom::selected;
            selected_ = parts_;
        }
        return v;
    }
    case Rom::selected: {
        uint8_t v = b;
        for (SimOneWirePart *p : selected_) v &= p->Touch(b);
        return v;
    }
    default: return b;
    }
}

// Each ROM bit takes two bits of route and answer: the even one flags a disagreement, the odd one
// is the direction taken. If two parts differ in bit 0 and the route starts with 0x02, the answer
// starts with 0x03 and the part with a 0 there drops out. The direction is a bit some remaining
// part has, so the list runs empty only when there were no parts; the answer is then all 0xFF.
void SimOneWireMaster::Search(std::vector<uint8_t> &out) {
    std::vector<SimOneWirePart *> in = parts_;
    uint8_t answer[16] = {};
    for (uint32_t j = 0; j < 64; ++j) {
        int all1 = 1, all0 = 1;
        for (SimOneWirePart *p : in) {
            int bit = (p->Rom()[j / 8] >> (j % 8)) & 1;
            if (bit) all0 = 0;
            else all1 = 0;
        }
        int route = (route_[(2 * j + 1) / 8] >> ((2 * j + 1) % 8)) & 1;
        int dir, flag;
        if (in.empty()) {
            dir = 1;
            flag = 1;
        } else if (all1 != all0) {
            dir = all1;
            flag = 0;
        } else {
            dir = route;
            flag = 1;
        }
        if (flag) answer[(2 * j) / 8] = static_cast<uint8_t>(answer[(2 * j) / 8] | 1 << ((2 * j) % 8));
        if (dir) {
            answer[(2 * j + 1) / 8] =
                static_cast<uint8_t>(answer[(2 * j + 1) / 8] | 1 << ((2 * j + 1) % 8));
        }
        std::vector<SimOneWirePart *> keep;
        for (SimOneWirePart *p : in)
            if (((p->Rom()[j / 8] >> (j % 8)) & 1) == dir) keep.push_back(p);
        in = keep;
    }
    out.insert(out.end(), answer, answer + 16);
    route_.clear();
    rom_state_ = Rom::selected;
    selected_ = in;
}
