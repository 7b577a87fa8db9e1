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
};

}  // namespace

const std::vector<ToolbarButton> *LoadToolbar(unsigned id) {
    auto it = k_toolbars.find(id);
    return it != k_toolbars.end() ? &it->second : nullptr;
}
