// The TQ-212's status form (the window of command 21201): its layout of
// groups, labels and value displays, and the cells a status record gives
// them.
#pragma once

#include <vector>

#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/recorders/Tq212Status.h"

extern const FormWindow k_tq212_form;

// The cells of a record; communicating false blanks and greys them.
std::vector<FormCell> Tq212FormCells(const Tq212Status &status, bool communicating);
