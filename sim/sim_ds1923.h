// Kapsel DS1923 temperature and humidity logger on the simulated 1-Wire
// line: the DS1922 part with configuration 0x20.
#pragma once

#include "sim/sim_ds1922.h"

class SimDs1923 : public SimDs1922 {
public:
    SimDs1923();
};
