#include "sim/sim_ds1923.h"

SimDs1923::SimDs1923() : SimDs1922(0x20) {
    const uint8_t rom[7] = {0x41, 0x23, 0x19, 0x00, 0x00, 0x00, 0x23};
    SetRom(rom);
}
