// The loggers' user text: lines of at most 24 characters kept in reverse
// order in the Mazovia code page, 0xFF as filler; the PC keeps the lines in
// reading order in code page 1250.
#include <cstring>

#include "server/drivers/tq224/tq224_comm.h"

namespace {

const uint8_t kPairs[][2] = {
    {0x86, 0xB9}, {0x8D, 0xE6}, {0x8F, 0xA5}, {0x90, 0xCA}, {0x91, 0xEA}, {0x92, 0xB3},
    {0x95, 0xC6}, {0x98, 0x8C}, {0x9C, 0xA3}, {0x9E, 0x9C}, {0xA0, 0x8F}, {0xA1, 0xAF},
    {0xA2, 0xF3}, {0xA3, 0xD3}, {0xA4, 0xF1}, {0xA5, 0xD1}, {0xA6, 0x9F}, {0xA7, 0xBF},
    {0xFE, 0xB0}, {0xFF, 0x00},
};

constexpr uint32_t kLine = 24;

// Appends bytes to a 256-byte output, dropping what does not fit.
struct Out {
    uint8_t bytes[TQ224_TEXT_MAX];
    uint32_t pos = 0;
    void Put(uint8_t b) {
        if (pos < TQ224_TEXT_MAX) bytes[pos++] = b;
    }
    void Put(const uint8_t *p, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) Put(p[i]);
    }
};

// Walks text[0, len) from its end, handing each piece (a line, a line
// break, or a 24-character part of a long line) to emit(first, count) in
// the order found; emit returns how many bytes before the piece to skip.
template <typename Emit>
void walk(const uint8_t *text, uint32_t len, Emit emit) {
    uint32_t end = len;
    while (end > 0) {
        uint32_t i = end - 1;
        for (;;) {
            const uint32_t n = end - i;
            const bool line_start = i > 0 && text[i - 1] == '\n';
            const bool lone_lf = n == 1 && text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
            const bool crlf = n == 2 && text[i] == '\r' && text[i + 1] == '\n';
            if (i == 0 || line_start || lone_lf || crlf) break;
            --i;
        }
        uint32_t n = end - i;
        if (n > kLine) {
            const uint32_t k = (n - 25) / kLine + 1;
            const uint32_t m = n - kLine * k;
            emit(end - m, m);
            end -= m;
            continue;
        }
        uint32_t skip = emit(i, n);
        end = i >= skip ? i - skip : 0;
    }
}

}  // namespace

uint8_t tq224_mazovia_to_1250(uint8_t b) {
    for (const auto &p : kPairs)
        if (p[0] == b) return p[1];
    return b;
}

uint8_t tq224_1250_to_mazovia(uint8_t b) {
    for (const auto &p : kPairs)
        if (p[1] == b) return p[0];
    return b;
}

void tq224_comm_text_from_device(uint8_t *text) {
    uint8_t in[TQ224_TEXT_MAX];
    uint32_t len = 0;
    for (uint32_t i = 0; i < TQ224_TEXT_MAX; ++i) in[i] = text[i] == 0xFF ? 0 : text[i];
    while (len < TQ224_TEXT_MAX && in[len] != 0) ++len;
    Out out;
    memset(out.bytes, 0xFF, sizeof out.bytes);
    walk(in, len, [&](uint32_t first, uint32_t n) -> uint32_t {
        if (n == kLine) {
            uint32_t room = out.pos + 26 > TQ224_TEXT_MAX ? 254 - (out.pos < 254 ? out.pos : 254)
                                                          : kLine;
            out.Put('\r');
            out.Put('\n');
            out.Put(in + first, room < n ? room : n);
        } else {
            out.Put(in + first, n);
        }
        return 0;
    });
    if (out.pos > 0 && out.bytes[out.pos - 1] == '\r') out.bytes[out.pos - 1] = 0;
    for (uint32_t i = 0; i < TQ224_TEXT_MAX; ++i) text[i] = tq224_mazovia_to_1250(out.bytes[i]);
}

void tq224_comm_text_to_device(uint8_t *text) {
    uint8_t in[TQ224_TEXT_MAX];
    for (uint32_t i = 0; i < TQ224_TEXT_MAX; ++i) in[i] = text[i] == 0 ? 0xFF : text[i];
    in[TQ224_TEXT_MAX - 1] = 0xFF;
    uint32_t len = 0;
    while (in[len] != 0xFF) ++len;
    Out out;
    memset(out.bytes, 0xFF, sizeof out.bytes);
    walk(in, len, [&](uint32_t first, uint32_t n) -> uint32_t {
        out.Put(in + first, n);
        if (n < kLine) return 0;
        // The line break the PC form put before a full line.
        uint32_t skip = 0;
        if (first > skip && in[first - 1 - skip] == '\n') {
            ++skip;
            if (first > skip && in[first - 1 - skip] == '\r') ++skip;
        }
        return skip;
    });
    if (out.bytes[254] == '\r') out.bytes[254] = 0xFF;
    out.bytes[255] = 0xFF;
    for (uint32_t i = 0; i < TQ224_TEXT_MAX; ++i) text[i] = tq224_1250_to_mazovia(out.bytes[i]);
}
