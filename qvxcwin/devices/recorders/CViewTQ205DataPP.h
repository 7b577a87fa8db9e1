// The device windows of the TQ-205 and TQ-226: a property sheet of the
// model's values page ("Pomiary") and tree page ("Zaawansowane"); all else
// is the property-sheet device window's.
#pragma once

#include <memory>

#include <wx/weakref.h>

#include "qvxcwin/app/CViewDeviceDataPP.h"
#include "qvxcwin/controls/CPropertySheet2.h"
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
        m_values = values.get();
        m_tree = tree.get();
        m_pValuesPage = values.release();
        m_pTreePage = tree.release();
    }
    ~CViewRecorderSheet() override {
        // The tree page goes before the values page: before the sheet
        // they are the view's, after it the sheet's, unless the window has
        // already taken them.
        if (!m_given) {
            delete m_pTreePage;
            delete m_pValuesPage;
        } else if (m_sheet) {
            for (wxWindow *page : {static_cast<wxWindow *>(m_tree.get()), static_cast<wxWindow *>(m_values.get())}) {
                const int index = page != nullptr ? m_sheet->FindPage(page) : wxNOT_FOUND;
                if (index != wxNOT_FOUND) m_sheet->DeletePage(static_cast<size_t>(index));
            }
        }
        m_pTreePage = nullptr;
        m_pValuesPage = nullptr;
    }

protected:
    void OnInitialUpdate() override {
        m_given = true;
        CViewDeviceDataPP::OnInitialUpdate();
        m_sheet = m_pSheet;
    }

private:
    bool m_given = false;
    wxWeakRef<CPropertySheet2> m_sheet;
    wxWeakRef<Values> m_values;
    wxWeakRef<Tree> m_tree;
};

class CViewTQ205DataPP : public CViewRecorderSheet<CDialogTQ205ValuesPP, CDialogTQ205TreePP> {};
class CViewTQ226DataPP : public CViewRecorderSheet<CDialogTQ226ValuesPP, CDialogTQ226TreePP> {};
