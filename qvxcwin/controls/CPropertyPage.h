// One page of a property sheet: a panel made in two steps (the object,
// then its window under the sheet), with the dialog's initialisation hook
// and a caption for its tab.
#pragma once

#include <wx/panel.h>

class CPropertyPage : public wxPanel {
public:
    // dialog: the page's layout number; caption: the tab's text.
    explicit CPropertyPage(unsigned dialog, const wxString &caption = wxString());

    // The window under the sheet, then OnInitDialog; false when the window
    // could not be made. A page made once is not made again.
    bool CreatePage(wxWindow *sheet);
    unsigned GetDialogId() const { return m_dialog; }
    const wxString &GetCaption() const { return m_caption; }
    void SetCaption(const wxString &caption) { m_caption = caption; }

    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() {}

protected:
    // The page's size in dialog units, when it has one.
    void SetDialogSize(const wxSize &units) { m_units = units; }

private:
    unsigned m_dialog;
    wxString m_caption;
    wxSize m_units = wxDefaultSize;
};
