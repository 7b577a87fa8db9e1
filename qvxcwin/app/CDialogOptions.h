// The options dialog: pages Wykres, Formaty and Inne ustawienia over an
// OptionsForm. Leaving a page or pressing OK runs that page's checks; a
// failing check keeps the page, shows its message and focuses its field.
#pragma once

#include <wx/propdlg.h>

#include "qvxcwin/app/OptionsForm.h"
#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/controls/FormBinder.h"

class wxBookCtrlEvent;
class wxRadioButton;
class CColorSelectButton;
class ClientConfig;

class CDialogOptions : public wxPropertySheetDialog {
public:
    CDialogOptions(wxWindow *parent, OptionsForm &form, int start_page);

    // What OK does: every page's checks, then the dialog ends with wxID_OK
    // (also when shown without a modal loop).
    void OnOK(wxCommandEvent &event);
    FormBinder &binder() { return m_binder; }
    wxWindow *Field(int field) const { return m_binder.ControlOf(field); }
    // Colour choosers are usable only with the chosen-colours scheme.
    void UpdateColourChoosers();

private:
    wxWindow *BuildGraphPage(wxWindow *book);
    wxWindow *BuildFormatsPage(wxWindow *book);
    wxWindow *BuildOtherPage(wxWindow *book);
    void OnPageChanging(wxBookCtrlEvent &event);

    FormBinder m_binder;
    std::vector<wxRadioButton *> m_scheme;
    CColorSelectButton *m_bk = nullptr;
    CColorSelectButton *m_fg = nullptr;
    std::vector<CWndAttr> m_bold;
};

// CApp::ShowOptions: the dialog over the options on the page; on OK the
// options take the form's values and are saved. True on OK.
bool RunOptionsDialog(wxWindow *parent, ClientConfig &config, int start_page);
