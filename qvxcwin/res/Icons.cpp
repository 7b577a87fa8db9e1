#include "qvxcwin/res/Icons.h"

#include <map>

namespace {

// The device commands' icons, by what they show.
const std::map<unsigned, const char *> k_icons = {
    {213, "wxART_GO_FORWARD"},     // start mission
    {220, "wxART_CROSS_MARK"},     // stop mission
    {222, "wxART_WARNING"},        // alarms
    {224, "wxART_FILE_SAVE"},      // save data to a file
    {263, "wxART_REPORT_VIEW"},    // measurement history, memory
    {267, "wxART_HELP_SETTINGS"},  // settings
    {268, "wxART_INFORMATION"},    // status
    {269, "wxART_TIP"},            // clock
    {278, "wxART_EXECUTABLE_FILE"},// firmware update
    {317, "wxART_LIST_VIEW"},      // histogram
    {327, "wxART_GO_DOWN"},        // the remaining commands
    {328, "wxART_WARNING"},        // a parameter row's states: warning,
    {329, "wxART_TICK_MARK"},      // in order,
    {330, "wxART_ERROR"},          // fault
    {331, "wxART_HELP_PAGE"},      // display settings
    {332, "wxART_PRINT"},          // PDF report
};

}  // namespace

const char *IconArt(unsigned id) {
    auto it = k_icons.find(id);
    return it != k_icons.end() ? it->second : nullptr;
}
