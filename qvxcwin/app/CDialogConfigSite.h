// "Konfiguracja urządzeń": the devices of a site configuration tree, added,
// edited, removed, or replaced by an automatic device scan. Only the tree
// changes; the site sends it to its server after OK.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "common/cfg_tree.h"
#include "qvxcwin/app/SiteConfigForms.h"

class wxListCtrl;
class wxListEvent;
class CSite;

class CDialogConfigSite : public wxDialog {
public:
    enum Control {
        kList = 1000,
        kAdd = 1001,
        kEdit = 1002,
        kRemove = 1003,
        kAutoConfig = 2282,
        kListLabel = 1119,
    };

    // site: the site that scans and lists ports (may be null).
    CDialogConfigSite(wxWindow *parent, CSite *site, cfg_tree_t *tree);

    void FillList();
    // The section of the one selected row; empty without one.
    std::string GetSelectedSection() const;
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnAutoConfig();
    void OnOK();
    void OnListClick();

    wxListCtrl *GetList() const { return m_list; }

private:
    void OnListKeyDown(wxListEvent &event);

    CSite *m_pSite;
    cfg_tree_t *m_pTree;
    SiteConfigEditor m_editor;
    wxListCtrl *m_list = nullptr;
    std::vector<std::string> m_sections;  // of the rows
};
