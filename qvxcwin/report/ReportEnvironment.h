// What the report sheets, their dialogs and the PDF writer take from the
// program: the client options they format with, the client configuration
// that keeps the saved sheets, the folder of the logos, the graph drawing
// the error box and the desktop's viewer. The program sets its own at start; the default
// (defaults, a tree in memory, no logos, no graphs) serves tests.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "common/cfg_tree.h"
#include "qvxcwin/logdata/LogDataOptions.h"

class ReportGraphRenderer;

class ReportEnvironment {
public:
    ReportEnvironment();
    virtual ~ReportEnvironment();
    ReportEnvironment(const ReportEnvironment &) = delete;
    ReportEnvironment &operator=(const ReportEnvironment &) = delete;

    // Decimal separator and the constants of the mean kinetic temperature.
    virtual LogDataOptions Options() const;
    // The client configuration (saved sheets live under "sheet").
    virtual cfg_tree_t *ConfigTree();
    // Writes the configuration file; 0, or the code after the program's
    // own message.
    virtual int SaveConfig();
    // The folder of the logo pictures, without a closing '/'.
    virtual std::string ImagesFolder() const;
    // Draws the report's graphs; nullptr leaves them out.
    virtual ReportGraphRenderer *GraphRenderer();
    // The program's error box: the message, then the code's own text.
    virtual void ShowError(uint32_t code, const wxString &message);
    // Opens a finished report with the desktop's program for it.
    virtual bool OpenFile(const std::string &path);

private:
    cfg_tree_t m_tree;
};

ReportEnvironment &GetReportEnvironment();
// nullptr brings the default back.
void SetReportEnvironment(ReportEnvironment *environment);
