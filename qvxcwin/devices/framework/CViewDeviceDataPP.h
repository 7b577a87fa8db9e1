// The device windows made of a property sheet: a values page and an
// advanced (tree) page, each refreshed under the device lock with the
// window. A model's window is this one over its two pages; the sheet takes
// them over when it is made.
#pragma once

#include <memory>
#include <type_traits>  // wx/weakref.h needs it first

#include <wx/weakref.h>

#include "qvxcwin/devices/framework/CViewDeviceData.h"
#include "qvxcwin/controls/CPropertySheet2.h"

class CDialogDeviceValuesPP;
class CDialogTreePP;

class CViewDeviceDataPP : public CViewDeviceData {
public:
    // The height a device window keeps: in its normal state, under a main
    // window more than 800 pixels high, 750; otherwise its own.
    static int FrameHeight(bool normal, int mainHeight, int height);

    CViewDeviceDataPP();
    // Either page may be null.
    CViewDeviceDataPP(std::unique_ptr<CDialogDeviceValuesPP> values, std::unique_ptr<CDialogTreePP> tree);
    ~CViewDeviceDataPP() override;

    // Refreshes both pages under the device lock; false, so that the
    // framework writes the state line. Before the sheet is there: nothing,
    // and true.
    bool ShowDeviceData(bool communicating) override;

    CPropertySheet2 *GetSheet() const { return m_pSheet; }
    CDialogTreePP *GetTreePage() const { return m_pTreePage; }
    CDialogDeviceValuesPP *GetValuesPage() const { return m_pValuesPage; }
    // The sheet over the form; the pages over the sheet's page area.
    void LayoutSheet();

protected:
    void OnInitialUpdate() override;

    // Gone with the form's window, which may go before the view.
    wxWeakRef<CPropertySheet2> m_pSheet;
    CDialogTreePP *m_pTreePage = nullptr;
    CDialogDeviceValuesPP *m_pValuesPage = nullptr;

private:
    bool m_bSheetReady = false;
    bool m_bPagesGiven = false;
};
