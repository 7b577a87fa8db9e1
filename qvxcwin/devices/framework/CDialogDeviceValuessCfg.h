// The dialog in which the user chooses which value windows of a device
// (gauges, description rows, graph) its values pages show. It edits a
// copy of the site configuration; only OK changes it.
#pragma once

#include <memory>

#include <wx/dialog.h>

#include "common/cfg_tree.h"
#include "qvxcwin/app/WindowSelectionForm.h"

class CDeviceGeneric;
class CReportCtrl;
class CReportCtrlEvent;

class CDialogDeviceValuessCfg : public wxDialog {
public:
    enum { ID_LIST = 1700, ID_RESTORE_DEFAULTS = 2381 };

    CDialogDeviceValuessCfg(CDeviceGeneric *device, cfg_tree_t *config, wxWindow *parent);
    ~CDialogDeviceValuessCfg() override;

    // The list set up and filled from the configuration.
    bool OnInitDialog();
    void OnRestoreDefaults();
    // The checks stored; the dialog ends with OK.
    void OnOK();
    CReportCtrl *GetList() const { return m_list; }
    WindowSelectionForm &Form() { return *m_form; }

    // The device's window selection, as CDeviceGeneric asks for it.
    static bool Run(CDeviceGeneric *device, cfg_tree_t *config);

private:
    void SetupList();
    void OnNotify(CReportCtrlEvent &event);

    CDeviceGeneric *m_device;
    cfg_tree_t *m_config;
    CReportCtrl *m_list = nullptr;
    std::unique_ptr<WindowSelectionForm> m_form;
};
