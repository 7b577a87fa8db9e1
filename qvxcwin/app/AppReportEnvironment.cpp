#include "qvxcwin/app/AppReportEnvironment.h"

#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/app/UserFolders.h"
#include "qvxcwin/report/PainterGraphRenderer.h"

LogDataOptions AppReportEnvironment::Options() const {
    const ClientConfig &config = GetClientConfig();
    LogDataOptions options;
    options.decimal_separator = config.DecimalSeparator();
    if (config.m_mktActivationEnergy > 0) options.mkt_activation_energy = config.m_mktActivationEnergy;
    if (config.m_mktGasConstant > 0) options.mkt_gas_constant = config.m_mktGasConstant;
    return options;
}

cfg_tree_t *AppReportEnvironment::ConfigTree() { return GetClientConfig().tree(); }

int AppReportEnvironment::SaveConfig() { return GetClientConfig().Save(); }

std::string AppReportEnvironment::ImagesFolder() const { return ProgramFolder() + "/images"; }

void AppReportEnvironment::ShowError(uint32_t code, const wxString &message) { ShowErrorText(code, &message); }

ReportGraphRenderer *AppReportEnvironment::GraphRenderer() {
    static PainterGraphRenderer renderer;
    return &renderer;
}
