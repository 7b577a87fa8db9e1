/*
 * Keeps the toolbar layouts in a constant map from resource number to button list and hands out
 * pointers into it.
 */
#include "qvxcwin/res/Toolbars.h"

#include <map>

namespace {

const std::map<unsigned, std::vector<ToolbarButton>> k_toolbars = {
    // The main window's.
    {128,
     {{57601, "wxART_FILE_OPEN"},
      {32869, "wxART_FILE_SAVE"},
      {57607, "wxART_PRINT"},
      {0, nullptr},
      {32818, "wxART_HELP_SETTINGS"},
      {32907, "wxART_HARDDISK"},
      {0, nullptr},
      {57664, "wxART_INFORMATION"}}},
    // The log-data view's.
    {129,
     {{32918, "wxART_INFORMATION"},
      {0, nullptr},
      {32882, "wxART_REPORT_VIEW"},
      {32881, "wxART_LIST_VIEW"},
      {32883, "wxART_HELP_SIDE_PANEL"},
      {0, nullptr},
      {32981, "wxART_PRINT"},
      {32884, "wxART_FILE_SAVE"},
      {0, nullptr},
      {32956, "wxART_EXECUTABLE_FILE"}}},
};

}  // namespace

// The pointer stays valid until the program exits, since the map never changes; the caller must
// not delete it and must expect nullptr for an unknown number.
const std::vector<ToolbarButton> *LoadToolbar(unsigned id) {
    auto it = k_toolbars.find(id);
    return it != k_toolbars.end() ? &it->second : nullptr;
}
