// The devices a TQ423 reads on its inputs: channels, value widths and
// quantity codes by type code.
#include "server/drivers/tq423/tq423_comm.h"

namespace {

struct Probe {
    uint32_t channels;
    uint8_t width[TQ423_CHANNELS];
    uint8_t quantity[TQ423_CHANNELS];
};

Probe probe(uint32_t type) {
    const uint8_t x = (type % 2 == 0) ? 7 : 9;  // the even type of a pair, the odd one
    if (type >= 16 && type <= 22) {
        Probe p{type - 14, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3}};
        return p;
    }
    if (type >= 24 && type <= 30) {
        Probe p{type - 22, {3, 3, 3, 3, 3, 3, 3, 3}, {6, 6, 6, 6, 6, 6, 6, 6}};
        return p;
    }
    if (type >= 51 && type <= 75) {
        static const uint8_t q[5] = {14, 15, 16, 12, 19};
        return {2, {2, 2}, {q[(type - 51) / 5], q[(type - 51) % 5]}};
    }
    switch (type) {
    case 1: return {1, {2}, {1}};
    case 2: return {1, {3}, {2}};
    case 3: case 11: case 13: case 15: return {1, {2}, {3}};
    case 4: return {1, {1}, {4}};
    case 10: return {2, {2, 2}, {5, 3}};
    case 12: return {2, {2, 3}, {5, 6}};
    case 14: case 23: return {1, {3}, {6}};
    case 99: return {1, {2}, {6}};
    case 112: return {2, {2, 2}, {3, 3}};
    case 113: return {2, {3, 3}, {6, 6}};
    case 31: return {3, {2, 2, 2}, {5, 3, 7}};
    case 32: return {2, {2, 2}, {10, 11}};
    case 33: case 49: return {1, {2}, {12}};
    case 34: return {1, {2}, {13}};
    case 35: case 46: return {1, {2}, {14}};
    case 36: case 47: return {1, {2}, {15}};
    case 37: return {1, {2}, {7}};
    case 106: return {1, {3}, {7}};
    case 38: case 107: return {1, {3}, {9}};
    case 39: return {1, {3}, {8}};
    case 40: return {2, {2, 3}, {7, 9}};
    case 41: return {2, {2, 3}, {7, 8}};
    case 42: return {1, {2}, {17}};
    case 43: return {2, {2, 2}, {17, 3}};
    case 44: return {1, {2}, {18}};
    case 45: return {2, {2, 2}, {18, 3}};
    case 48: return {1, {2}, {16}};
    case 50: return {1, {2}, {19}};
    case 76: case 77: return {5, {2, 2, 3, 4, 2}, {6, 5, x, 21, 20}};
    case 78: case 79: return {4, {2, 2, 3, 4}, {6, 5, x, 21}};
    case 80: case 81: return {4, {2, 2, 3, 2}, {6, 5, x, 20}};
    case 82: case 83: return {3, {2, 2, 3}, {6, 5, x}};
    case 84: return {4, {2, 2, 4, 2}, {6, 5, 21, 20}};
    case 85: return {3, {2, 2, 4}, {6, 5, 21}};
    case 86: return {3, {2, 2, 2}, {6, 5, 20}};
    case 87: return {2, {2, 2}, {6, 5}};
    case 88: case 89: return {4, {2, 3, 4, 2}, {6, x, 21, 20}};
    case 90: case 91: return {3, {2, 3, 4}, {6, x, 21}};
    case 92: case 93: return {3, {2, 3, 2}, {6, x, 20}};
    case 94: case 95: return {2, {2, 3}, {6, x}};
    case 96: return {3, {2, 4, 2}, {6, 21, 20}};
    case 97: return {2, {2, 4}, {6, 21}};
    case 98: return {2, {2, 2}, {6, 20}};
    case 100: case 101: return {3, {3, 4, 2}, {x, 21, 20}};
    case 102: case 103: return {2, {3, 4}, {x, 21}};
    case 104: case 105: return {2, {3, 2}, {x, 20}};
    case 108: return {2, {4, 2}, {21, 20}};
    case 109: return {1, {4}, {21}};
    case 110: return {1, {2}, {20}};
    case 111: return {3, {3, 3, 2}, {6, 6, 5}};
    case 114: return {4, {2, 2, 2, 2}, {22, 23, 24, 3}};
    default: return {0, {}, {}};
    }
}

}  // namespace

uint32_t tq423_probe_channels(uint32_t type) { return probe(type).channels; }

uint32_t tq423_probe_width(uint32_t type, uint32_t channel) {
    Probe p = probe(type);
    if (channel >= p.channels || channel >= TQ423_CHANNELS) return 0;
    return p.width[channel];
}

uint32_t tq423_quantity(uint32_t type, uint32_t channel) {
    Probe p = probe(type);
    if (channel >= p.channels || channel >= TQ423_CHANNELS) return 0;
    return p.quantity[channel];
}
