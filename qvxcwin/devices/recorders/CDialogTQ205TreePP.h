// The "Zaawansowane" page of the TQ-205 and TQ-226 device windows: the
// shared tree page over the models' row list (Tq205TreeRows); the record a
// device names its model.
#pragma once

#include "qvxcwin/devices/common/CDialogStatusTreePP.h"
#include "qvxcwin/devices/recorders/Tq205TreeRows.h"

class CDialogTQ205TreePP : public CDialogStatusTreePP {
public:
    CDialogTQ205TreePP();

    // One refresh with a record already read: the link state, whether the
    // device communicates and the caller's enable.
    void UpdateFrom(const Tq205Status &status, int linkState, bool communicating, bool enable);
    // The record the page showed last (zeros before the first).
    Tq205Record GetStatusCopy() const;
};

using CDialogTQ226TreePP = CDialogTQ205TreePP;
