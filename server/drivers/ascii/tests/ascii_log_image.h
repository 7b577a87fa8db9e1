// A text-page meter's log memory written by a test: the simulators' own
// writer of such memories.
#pragma once

#include "sim/sim_log_image.h"

using AsciiLogImage = SimAsciiLogImage;
