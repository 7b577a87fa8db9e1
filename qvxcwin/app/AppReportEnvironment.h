// What the PDF reports and their dialogs take from the program: the client
// options and configuration ("qvxc.cfg" keeps the saved sheets), the logo
// folder beside the program, the graph painter, the error box.
#pragma once

#include "qvxcwin/report/ReportEnvironment.h"

class AppReportEnvironment : public ReportEnvironment {
public:
    LogDataOptions Options() const override;
    cfg_tree_t *ConfigTree() override;
    int SaveConfig() override;
    // "images" in the program folder.
    std::string ImagesFolder() const override;
    void ShowError(uint32_t code, const wxString &message) override;
    // The graph painter.
    ReportGraphRenderer *GraphRenderer() override;
};
