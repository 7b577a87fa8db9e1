// The device windows of the TQ-237 and TQ-423: the shared property-sheet
// window over each model's values and tree tables; the state line shows
// the server's progress while it copies the memory.
#include "qvxcwin/devices/common/DeviceSheet.h"
#include "qvxcwin/devices/recorders/CDeviceTQ237.h"
#include "qvxcwin/devices/recorders/Tq237TreeRows.h"
#include "qvxcwin/devices/recorders/Tq237ValuePage.h"

namespace {

// A device of another class gives an empty optional, the same answer as a recorder with no status
// to copy, so callers have one case to handle.
std::optional<Tq237Status> copy_status(CDeviceGeneric &device) {
    auto *recorder = dynamic_cast<CDeviceTQ237 *>(&device);
    return recorder != nullptr ? recorder->CopyStatus() : std::nullopt;
}

// Hands out shared ownership, so a holder of the log keeps it alive by itself; null for a device
// of another class.
std::shared_ptr<CLogData> live_log(CDeviceGeneric &device) {
    auto *recorder = dynamic_cast<CDeviceTQ237 *>(&device);
    return recorder != nullptr ? recorder->Live().Shared() : nullptr;
}

const StatusValuesTable<Tq237Status> k_values{
    .copy = copy_status,
    .layout_key = Tq237LayoutKey,
    .has_channel = [](const Tq237Status &s, int ch) { return s.IsChannelPresent(ch); },
    .channel = Tq237ChannelValue,
    .row = Tq237StatusRow,
    .graph_log = live_log,
    .graph_key = [](const Tq237Status &s) { return int64_t{s.LastTime()}; },
    .graph_span = Tq237GraphTimeSpan,
    .graph_plan = Tq237GraphPlan,
};

// The pages must stay above the windows that take them: objects of one source file are initialised
// in the order of their definition.
const ValuePageTable k_tq237_page = Tq237PanelTable(k_tq237_model);
const ValuePageTable k_tq423_page = Tq237PanelTable(k_tq423_model);

const SheetWindow<Tq237Status> k_tq237_window{k_values, k_tq237_page, Tq237Tree(), copy_status, 658};
const SheetWindow<Tq237Status> k_tq423_window{k_values, k_tq423_page, Tq237Tree(), copy_status, 648};

// The read-out progress in place of the connection state.
template <auto &Window>
class Tq237View : public CViewDeviceDataPP {
public:
    // Delegates so that MakeSheetPages runs once and both of its pages can be moved into the base
    // class.
    Tq237View() : Tq237View(MakeSheetPages<Window>()) {}
    explicit Tq237View(SheetPages pages) : CViewDeviceDataPP(std::move(pages.values), std::move(pages.tree)) {}

    // The base class refreshes the window first, then the progress goes into the note, so the
    // progress has the last word. The base's result is returned unchanged.
    bool ShowDeviceData(bool communicating) override {
        const bool result = CViewDeviceDataPP::ShowDeviceData(communicating);
        const std::optional<Tq237Status> status =
            GetDevice() != nullptr ? copy_status(*GetDevice()) : std::nullopt;
        // No device, no status or no read-out running all come down to a text compared with the
        // present note. It is set only when different, which spares the window a redraw on each
        // refresh.
        const wxString progress = status ? status->GetReadProgressText() : wxString();
        if (progress != m_strNote) SetNoteText(progress);
        return result;
    }
};

}  // namespace

wxView *MakeTq237View() { return new Tq237View<k_tq237_window>; }
wxView *MakeTq423View() { return new Tq237View<k_tq423_window>; }
