/*
 * Supplies the default surroundings of a report and the single pointer through which they are
 * reached. GetReportEnvironment returns the object last installed, or else a local one built at
 * the first such call. The pointer is not owned, so an installed object must stay alive until
 * another one or nullptr replaces it.
 */
#include "qvxcwin/report/ReportEnvironment.h"

#include <wx/utils.h>

#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/Prompt.h"

ReportEnvironment::ReportEnvironment() { cfg_init(&m_tree); }

ReportEnvironment::~ReportEnvironment() { cfg_free(&m_tree); }

LogDataOptions ReportEnvironment::Options() const {
    LogDataOptions options;
    options.decimal_separator = GetFormatOptions().DecimalSeparator();
    return options;
}

cfg_tree_t *ReportEnvironment::ConfigTree() { return &m_tree; }

// The default tree lives in memory alone, so there is nothing to write and 0 lets callers go on.
int ReportEnvironment::SaveConfig() { return 0; }

std::string ReportEnvironment::ImagesFolder() const { return std::string(); }

ReportGraphRenderer *ReportEnvironment::GraphRenderer() { return nullptr; }

void ReportEnvironment::ShowError(uint32_t code, const wxString &message) {
    MessageBox(wxString::Format("%s\n\n%u", message, code), wxOK | wxICON_ERROR);
}

bool ReportEnvironment::OpenFile(const std::string &path) {
    return wxLaunchDefaultApplication(wxString::FromUTF8(path));
}

namespace {

ReportEnvironment &fallback() {
    static ReportEnvironment environment;
    return environment;
}

ReportEnvironment *g_environment = nullptr;

}  // namespace

ReportEnvironment &GetReportEnvironment() { return g_environment != nullptr ? *g_environment : fallback(); }

void SetReportEnvironment(ReportEnvironment *environment) { g_environment = environment; }
