// The device windows of the TQ-205 and TQ-226: a property sheet of the
// model's values page ("Pomiary") and tree page ("Zaawansowane"); all else
// is the property-sheet device window's.
#pragma once

#include <memory>

#include "qvxcwin/app/CViewDeviceDataPP.h"
#include "qvxcwin/devices/recorders/CDialogTQ205TreePP.h"
#include "qvxcwin/devices/recorders/CDialogTQ205ValuesPP.h"

// The two-page window over a model's page classes.
template <typename Values, typename Tree>
class CViewRecorderSheet : public CViewDeviceDataPP {
public:
    CViewRecorderSheet() {
        auto values = std::make_unique<Values>();
        // A tree page that cannot be made takes the values page with it.
        auto tree = std::make_unique<Tree>();
        m_pValuesPage = values.release();
        m_pTreePage = tree.release();
    }
};

class CViewTQ205DataPP : public CViewRecorderSheet<CDialogTQ205ValuesPP, CDialogTQ205TreePP> {};
class CViewTQ226DataPP : public CViewRecorderSheet<CDialogTQ226ValuesPP, CDialogTQ226TreePP> {};
