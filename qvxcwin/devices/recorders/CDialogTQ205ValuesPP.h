// The "Pomiary" page of the TQ-205 and TQ-226 windows: the shared values
// page over the models' page rules (Tq205ValuePage) and the device's
// embedded log for its graph.
#pragma once

#include "qvxcwin/devices/framework/CDialogDeviceValuesPP.h"
#include "qvxcwin/devices/recorders/Tq205ValuePage.h"

class CDialogTQ205ValuesPP : public CDialogDeviceValuesPP {
public:
    explicit CDialogTQ205ValuesPP(const Tq205PageRules &rules = k_tq205_page_rules);

    const Tq205PageRules &Rules() const { return m_rules; }

private:
    const Tq205PageRules &m_rules;
};

using CDialogTQ226ValuesPP = CDialogTQ205ValuesPP;
