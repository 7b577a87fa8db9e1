// A model's property-sheet device window made of its tables only: the
// shared values page over its values table and the shared tree page over
// its row list.
#pragma once

#include <memory>
#include <optional>

#include "qvxcwin/devices/framework/CViewDeviceDataPP.h"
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

// The window's two pages, for a model view that adds to the window.
struct SheetPages {
    std::unique_ptr<CDialogDeviceValuesPP> values;
    std::unique_ptr<CDialogTreePP> tree;
};
template <auto &Window>
SheetPages MakeSheetPages() {
    using S = typename std::remove_cvref_t<decltype(Window.values)>::Status;
    return {std::make_unique<CDialogDeviceValuesPP>(Window.dialog, "Pomiary", Window.page,
                                                    std::make_unique<StatusValueSource<S>>(Window.values)),
            std::make_unique<CDialogStatusTreePP>(std::make_unique<StatusTreeSource<S>>(Window.tree, Window.copy))};
}

// The factory of the window, for the document templates.
template <auto &Window>
wxView *MakeSheetView() {
    SheetPages pages = MakeSheetPages<Window>();
    return new CViewDeviceDataPP(std::move(pages.values), std::move(pages.tree));
}
