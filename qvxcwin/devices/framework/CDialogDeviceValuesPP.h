// The values page of the property-sheet device windows: it owns the panel
// of value controls (the gauges, rows and graph of the device's selected
// and present windows), paints it double-buffered over the whole page,
// keeps it laid out to the page's size, and at every refresh fills it from
// the page's source: a copy of the device's status worked out into channel
// and row cells and the graph's series. A family gives its ValuePageTable
// and a ValuePageSource; the page needs nothing else.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <wx/dc.h>

#include "qvxcwin/devices/framework/ValuePanelPlan.h"
#include "qvxcwin/controls/CPropertyPage.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/graph/CControlLayout.h"

class CDeviceGeneric;
class CLogData;

// What a values page shows of its device, worked out from a copy of the
// device's status record.
class ValuePageSource {
public:
    virtual ~ValuePageSource();
    // A fresh copy of the device's record; false without one.
    virtual bool Copy(CDeviceGeneric &device) = 0;
    // The panel is built anew whenever this changes (the device's
    // configuration counter, its record turning valid).
    virtual uint32_t LayoutKey() const = 0;
    virtual bool HasChannel(int channel) const = 0;
    virtual ValueChannelCell Channel(int channel) const = 0;
    // One of the page's own rows; any other id has no value.
    virtual ValueRowCell Row(uint32_t id) const = 0;
    // The graph: the log it draws (null: none), kept alive by the page
    // while it draws it; a key that plans it anew when it changes; its span
    // at a moment; its series (taken: the window is selected and present).
    virtual std::shared_ptr<CLogData> GraphLog(CDeviceGeneric &device) const;
    virtual int64_t GraphKey() const { return 0; }
    virtual ValueGraphSpan GraphSpan(int64_t now) const { return {now - k_value_graph_default_s, now}; }
    virtual std::vector<ValueGraphSeries> GraphPlan(const std::function<bool(uint32_t)> &taken) const;
    // The window's state line while the device communicates, when the
    // record tells more than "Komunikacja: Ok" (empty: nothing more).
    virtual wxString Note() const { return wxString(); }
};

class CDialogDeviceValuesPP : public CPropertyPage {
public:
    // dialog 639 "Pomiary" unless a family page names its own (translated
    // here); without a source the page shows nothing.
    explicit CDialogDeviceValuesPP(unsigned dialog = 639, const wxString &caption = "Pomiary",
                                   const ValuePageTable &table = {}, std::unique_ptr<ValuePageSource> source = {});
    ~CDialogDeviceValuesPP() override;

    void SetDevice(CDeviceGeneric *device) { m_device = device; }
    CDeviceGeneric *GetDevice() const { return m_device; }
    CControlLayout &GetPanel() { return m_panel; }
    const ValuePageTable &Table() const { return m_table; }

    void RemoveAllControls();
    // The panel over the page's client area.
    void LayoutControls();
    // Every control without a value; the page repainted.
    void ClearValues();

    // At every refresh, with the device lock held by the view: without a
    // link every value goes; with one, the source's copy fills the panel,
    // built anew first when the layout key changed.
    virtual void UpdatePage(bool communicating);
    // After the device's value-window selection changed: emptied, and
    // built again when the device communicates.
    virtual void RebuildItems();

    bool OnInitDialog() override;
    void OnOK() override {}

    // The shared build: the panel emptied, then the gauges, rows with
    // their separators and the graph of the device's selected and present
    // windows, laid out and filled through UpdatePage with the last
    // communication flag. False when the panel lock was not taken.
    bool BuildControls(const ValuePageTable &table);
    void RebuildControls(const ValuePageTable &table);
    // The plan BuildControls follows for this device.
    std::vector<ValuePanelEntry> PlanControls(const ValuePageTable &table);
    bool LastCommunicating() const { return m_communicating; }
    // The source's note of the last record copied; empty without a link.
    const wxString &Note() const { return m_note; }

    // The page's picture: white, then the panel.
    void Paint(wxDC &dc);

protected:
    // What UpdatePage of the base and of a family page remembers.
    void SetCommunicating(bool communicating) { m_communicating = communicating; }
    // The window is selected and the device has it now.
    bool Taken(uint32_t id);

    CDeviceGeneric *m_device = nullptr;
    CControlLayout m_panel;

private:
    void UpdateChannel(int channel);
    void UpdateGraph();
    void OnPaint(wxPaintEvent &event);
    void OnControlPaint(wxPaintEvent &event);
    void OnSize(wxSizeEvent &event);

    ValuePageTable m_table;
    std::unique_ptr<ValuePageSource> m_source;
    bool m_communicating = false;
    // The layout key the panel was built for; none: the next record builds.
    std::optional<uint32_t> m_layoutKey;
    // What the graph was planned for, and the log it draws.
    std::optional<int64_t> m_graphKey;
    FormatChoice m_graphFormat;
    std::shared_ptr<CLogData> m_graphLog;
    wxString m_note;
};
