// The device windows of the TQ-205 and TQ-226: the property-sheet device
// window over the model's values page ("Pomiary") and tree page
// ("Zaawansowane").
#pragma once

#include "qvxcwin/devices/framework/CViewDeviceDataPP.h"
#include "qvxcwin/devices/recorders/CDialogTQ205TreePP.h"
#include "qvxcwin/devices/recorders/CDialogTQ205ValuesPP.h"

class CViewTQ205DataPP : public CViewDeviceDataPP {
public:
    explicit CViewTQ205DataPP(const Tq205PageRules &rules = k_tq205_page_rules)
        : CViewDeviceDataPP(std::make_unique<CDialogTQ205ValuesPP>(rules), std::make_unique<CDialogTQ205TreePP>()) {}
};

// The TQ-226's window: its own page rules.
class CViewTQ226DataPP : public CViewTQ205DataPP {
public:
    CViewTQ226DataPP() : CViewTQ205DataPP(k_tq226_page_rules) {}
};
