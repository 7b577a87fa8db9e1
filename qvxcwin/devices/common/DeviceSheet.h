// A model's property-sheet device window made of its tables only: the
// shared values page over its values table and the shared tree page over
// its row list.
#pragma once

#include <memory>
#include <optional>

#include "qvxcwin/app/CViewDeviceDataPP.h"
#include "qvxcwin/devices/common/CDialogStatusTreePP.h"
#include "qvxcwin/devices/common/StatusValues.h"

template <typename S>
struct SheetWindow {
    const StatusValuesTable<S> &values;
    const ValuePageTable &page;
    const StatusTreeTable<S> &tree;
    std::optional<S> (*copy)(CDeviceGeneric &device);
    unsigned dialog = 639;  // the values page's dialog resource
};

// The factory of the window, for the document templates.
template <auto &Window>
wxView *MakeSheetView() {
    using S = typename std::remove_cvref_t<decltype(Window.values)>::Status;
    return new CViewDeviceDataPP(
        std::make_unique<CDialogDeviceValuesPP>(Window.dialog, "Pomiary", Window.page,
                                                std::make_unique<StatusValueSource<S>>(Window.values)),
        std::make_unique<CDialogStatusTreePP>(std::make_unique<StatusTreeSource<S>>(Window.tree, Window.copy)));
}
