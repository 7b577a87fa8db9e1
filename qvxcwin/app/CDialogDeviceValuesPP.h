// The base of the values page of the property-sheet device windows: it
// owns the panel of value controls, paints it double-buffered over the
// whole page, keeps it laid out to the page's size and holds the device it
// shows. A family's page derives from it, gives its ValuePageTable to
// BuildControls and fills the controls in UpdatePage.
#pragma once

#include <wx/dc.h>

#include "qvxcwin/app/ValuePanelPlan.h"
#include "qvxcwin/controls/CPropertyPage.h"
#include "qvxcwin/graph/CControlLayout.h"

class CDeviceGeneric;

class CDialogDeviceValuesPP : public CPropertyPage {
public:
    // dialog 639 "Pomiary" unless a family page names its own.
    explicit CDialogDeviceValuesPP(unsigned dialog = 639, const wxString &caption = "Pomiary");
    ~CDialogDeviceValuesPP() override;

    void SetDevice(CDeviceGeneric *device) { m_device = device; }
    CDeviceGeneric *GetDevice() const { return m_device; }
    CControlLayout &GetPanel() { return m_panel; }

    void RemoveAllControls();
    // The panel over the page's client area.
    void LayoutControls();
    // Every control without a value; the page repainted.
    void ClearValues();

    // At every refresh, with the device lock held by the view; the base
    // does nothing.
    virtual void UpdatePage(bool communicating);
    // After the device's value-window selection changed; the base does
    // nothing.
    virtual void RebuildItems();

    bool OnInitDialog() override;
    void OnOK() override {}

    // The shared build: the panel emptied, then the gauges, rows with
    // their separators and the graph of the device's selected and present
    // windows, laid out and filled through UpdatePage with the last
    // communication flag. False when the panel lock was not taken.
    bool BuildControls(const ValuePageTable &table);
    // RebuildItems of a family page: emptied, and built again when the
    // device communicates.
    void RebuildControls(const ValuePageTable &table);
    // The plan BuildControls follows for this device.
    std::vector<ValuePanelEntry> PlanControls(const ValuePageTable &table);
    bool LastCommunicating() const { return m_communicating; }

    // The page's picture: white, then the panel.
    void Paint(wxDC &dc);

protected:
    // What UpdatePage of the base and of a family page remembers.
    void SetCommunicating(bool communicating) { m_communicating = communicating; }

    CDeviceGeneric *m_device = nullptr;
    CControlLayout m_panel;

private:
    void OnPaint(wxPaintEvent &event);
    void OnControlPaint(wxPaintEvent &event);
    void OnSize(wxSizeEvent &event);

    bool m_communicating = false;
};
