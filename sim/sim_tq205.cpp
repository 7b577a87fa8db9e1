#include "sim/sim_tq205.h"

#include <cstring>

#include "common/crc16.h"
#include "sim/sim_usb_report.h"

SimTq205::SimTq205() {
    std::memset(head, 0, sizeof(head));
    std::memset(settings, 0, sizeof(settings));
    std::memset(pages, 0, sizeof(pages));
    std::memset(current, 0, sizeof(current));
}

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

void SimTq205::SetPage(int index, uint8_t absent, uint8_t interval, uint32_t minutes,
                       const std::vector<int16_t> &values, uint8_t samples, bool bad_crc) {
    std::lock_guard<std::mutex> guard(mutex_);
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
            return length >= 10 && head[0] == 'U' && head[1] == '1';
        },
        [&](const uint8_t *frame, uint32_t length) { Answer(line, frame, length); });
}

void SimTq205::Answer(SimLine &line, const uint8_t *frame, uint32_t length) {
    std::lock_guard<std::mutex> guard(mutex_);
    ++frames;
    if (crc16_ccitt_false(frame, length) != 0 || frame[6] != 'Q') return;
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
        answer.assign(settings, settings + 128);
        break;
    case 'M':
        if (n != 1) return;
        memory_commands.push_back(payload[0]);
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
        clock = static_cast<uint32_t>(payload[0] | (payload[1] << 8) | (payload[2] << 16) |
                                      (static_cast<uint32_t>(payload[3]) << 24));
        answer.assign(payload, payload + 4);
        break;
    case 'U':
        if (n != 27) return;
        ++upgrade_requests;
        upgrade_text.assign(reinterpret_cast<const char *>(payload), 27);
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
